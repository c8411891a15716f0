// The engineer password's hash: the stored form, verifying, and stored
// hashes that cannot be used.
#include <gtest/gtest.h>

#include <regex>

#include "crypto/PasswordHash.h"

namespace {

TEST(PasswordHash, StoresASaltedHashInThePhcForm) {
    const std::string a = crypto::HashPassword("line 4 engineer", crypto::kTestCost);
    const std::string b = crypto::HashPassword("line 4 engineer", crypto::kTestCost);
    // 16 bytes of salt are 22 base64 characters, 32 of hash 43.
    const std::regex form(R"(\$argon2id\$v=19\$m=64,t=1,p=1\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43})");
    EXPECT_TRUE(std::regex_match(a, form)) << a;
    EXPECT_EQ(a.find("line 4 engineer"), std::string::npos);
    EXPECT_NE(a, b) << "each hash has a salt of its own";
    EXPECT_EQ(crypto::HashFormatError(a), "");
}

TEST(PasswordHash, VerifiesTheRightPasswordOnly) {
    const std::string stored = crypto::HashPassword("Sesame-42", crypto::kTestCost);
    EXPECT_TRUE(crypto::VerifyPassword("Sesame-42", stored));
    for (const char* wrong : {"sesame-42", "Sesame-4", "Sesame-42 ", ""})
        EXPECT_FALSE(crypto::VerifyPassword(wrong, stored)) << wrong;
}

// The cost travels in the stored hash: a hash verifies under the cost it
// was made with, and the same salt and hash under another cost do not.
TEST(PasswordHash, ReadsTheParametersFromTheStoredHash) {
    const std::string stored = crypto::HashPassword("x", crypto::Argon2Cost{128, 2, 2});
    EXPECT_EQ(stored.substr(0, 29), "$argon2id$v=19$m=128,t=2,p=2$");
    EXPECT_TRUE(crypto::VerifyPassword("x", stored));
    // The same salt and hash under another cost no longer match.
    std::string otherCost = stored;
    otherCost.replace(0, 29, "$argon2id$v=19$m=128,t=3,p=2$");
    EXPECT_EQ(crypto::HashFormatError(otherCost), "");
    EXPECT_FALSE(crypto::VerifyPassword("x", otherCost));
}

TEST(PasswordHash, RefusesStoredHashesThatCannotBeUsed) {
    const std::string good = crypto::HashPassword("pw", crypto::kTestCost);
    const std::string saltAndHash = good.substr(good.rfind('$', good.rfind('$') - 1));
    for (const std::string& bad : {
             std::string(""),
             std::string("pw"),
             "$argon2i$v=19$m=64,t=1,p=1" + saltAndHash,
             "$argon2id$v=16$m=64,t=1,p=1" + saltAndHash,
             "$argon2id$v=19$m=64,t=1" + saltAndHash,
             "$argon2id$v=19$m=0,t=1,p=1" + saltAndHash,
             "$argon2id$v=19$m=64,t=0,p=1" + saltAndHash,
             "$argon2id$v=19$m=64,t=1,p=9" + saltAndHash,                             // less than 8 KiB per lane
             "$argon2id$v=19$m=99999999,t=1,p=1" + saltAndHash,                       // beyond what a station sets
             "$argon2id$v=19$m=64,t=1,p=1$AAAA$" + good.substr(good.rfind('$') + 1),  // a 3-byte salt
             "$argon2id$v=19$m=64,t=1,p=1$!!!!!!!!!!!!!!!!!!!!!!$" + good.substr(good.rfind('$') + 1),
             "$argon2id$v=19$m=64,t=1,p=1" + saltAndHash + "$",
             "$argon2id$v=19$m=+64,t=1,p=1" + saltAndHash,
         }) {
        EXPECT_NE(crypto::HashFormatError(bad), "") << bad;
        EXPECT_FALSE(crypto::VerifyPassword("pw", bad)) << bad;
    }
}

}  // namespace
