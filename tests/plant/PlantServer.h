#pragma once
// The plant tests' PostgreSQL server (started for the ctest run by the
// plant_server fixture, tests/plant/plant-server.sh) and a fresh database
// on it for each test, dropped afterwards. Without a server the tests skip.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "plant/PlantDatabase.h"

namespace plant_test {

// How the fixture's server is reached; nothing when none runs.
inline std::optional<std::string> ServerConninfo() {
    std::ifstream in(std::string(ROMBEX_PLANT_STATE) + "/conninfo");
    std::string line;
    if (!std::getline(in, line) || line.empty()) return std::nullopt;
    return line;
}

// Stops or starts the server (the data stays).
inline bool Server(const char* command) {
    const std::string line = std::string(ROMBEX_PLANT_SCRIPT) + " " + command + " " + ROMBEX_PLANT_STATE;
    return std::system(line.c_str()) == 0;
}

// A database of its own, with the plant schema and roles (plant init).
class TestDatabase {
public:
    TestDatabase() {
        const auto server = ServerConninfo();
        if (!server) return;
        static std::atomic<int> count{0};
        name_ = "plant_test_" + std::to_string(::getpid()) + "_" + std::to_string(count++);
        admin_ = *server;
        plant::Database db;
        if (auto error = db.Connect(admin_)) {
            ADD_FAILURE() << *error;
            return;
        }
        if (auto error = db.Exec("CREATE DATABASE " + name_)) {
            ADD_FAILURE() << *error;
            return;
        }
        conninfo_ = admin_ + " dbname=" + name_;
        std::vector<std::string> notes;
        plant::Database fresh;
        if (auto error = fresh.Connect(conninfo_)) ADD_FAILURE() << *error;
        if (auto error = fresh.Init(notes)) ADD_FAILURE() << *error;
    }
    ~TestDatabase() {
        if (conninfo_.empty()) return;
        plant::Database db;
        if (!db.Connect(admin_)) db.Exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    }
    bool Ready() const { return !conninfo_.empty(); }
    // The superuser's connection string to this database.
    const std::string& Conninfo() const { return conninfo_; }
    // Another user's.
    std::string As(const std::string& user) const { return conninfo_ + " user=" + user; }
    // A number the database answers (count(*) and such); -1 on an error.
    int64_t Number(const std::string& sql) const {
        plant::Database db;
        if (db.Connect(conninfo_)) return -1;
        return db.Scalar(sql).value_or(-1);
    }

private:
    std::string admin_, name_, conninfo_;
};

}  // namespace plant_test

// Skips the test when no server runs.
#define PLANT_DATABASE(db)                                                                                   \
    plant_test::TestDatabase db;                                                                             \
    if (!plant_test::ServerConninfo())                                                                       \
        GTEST_SKIP() << "no PostgreSQL server for the plant tests (its programs are missing: scripts/setup " \
                        "installs postgresql)";                                                              \
    ASSERT_TRUE(db.Ready())
