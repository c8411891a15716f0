// The read-address form.
#include <gtest/gtest.h>

#include "app/ReadAddressForm.h"
#include "kit/IntText.h"

namespace {

using app::TSetAddressForm;
using readback::ReadBackRange;

// Before FormShow, the edit has a leading space and the length is 1024. FormShow replaces both
// with the stored range, clamping the length up to the minimum of 16.
TEST(ReadAddressDialog, FirstShowingOffersAddressZeroAndTheMinimumLength) {
    ReadBackRange range;
    TSetAddressForm form(range);
    EXPECT_EQ(std::string(TSetAddressForm::kCaption), "Specify Read Address");
    EXPECT_EQ(form.dialogName(), "TSetAddressForm");
    EXPECT_EQ(form.EditAddr.text(), " 0x00000000");
    EXPECT_EQ(form.SpinEditRD.value(), 1024);
    EXPECT_EQ(form.SpinEditRD.minValue(), 16);
    EXPECT_EQ(form.SpinEditRD.maxValue(), 4096);
    EXPECT_EQ(form.SpinEditRD.increment(), 16);
    EXPECT_EQ(form.SpinEditRD.maxLength(), 4);

    form.FormShow();
    EXPECT_EQ(form.Label1.caption(), "设置需要读取的首地址： ");
    EXPECT_EQ(form.Label2.caption(), "设置需要读取的数据长度：  ");
    EXPECT_EQ(form.EditAddr.text(), "0x00000000");
    EXPECT_EQ(form.SpinEditRD.value(), 16);
    EXPECT_EQ(form.ModalResult, kit::ModalResult::None);
}

TEST(ReadAddressDialog, OkStoresAnAlignedAddressAndABoundedLength) {
    struct Case {
        const char* address;
        const char* length;
        uint32_t storedAddress;
        uint16_t storedLength;
    };
    // Addresses are rounded down to a multiple of 16 and lengths are clamped to 16..4096. "0x1234"
    // and decimal 4660 both give 0x1230, "$10" is read as hex 0x10, and "-1" wraps to 0xFFFFFFFF,
    // then 0xFFFFFFF0. Lengths of 5000 and 8 become 4096 and 16.
    const Case cases[] = {
        {"0x1234", "5000", 0x1230, 4096},          {"  $10", "8", 0x10, 16},       {"4660", "100", 0x1230, 100},
        {"0xFFFFFFFF", "4096", 0xFFFFFFF0u, 4096}, {"-1", "abc", 0xFFFFFFF0u, 16},  // a length that is no number reads
                                                                                    // as the minimum
    };
    for (const Case& c : cases) {
        ReadBackRange range;
        TSetAddressForm form(range);
        form.FormShow();
        form.EditAddr.setText(c.address);
        form.SpinEditRD.setText(c.length);
        form.BitBtnOK.click();
        EXPECT_EQ(range.ReadBackAddress, c.storedAddress) << c.address;
        EXPECT_EQ(range.ReadBackLength, c.storedLength) << c.length;
        EXPECT_EQ(form.ModalResult, kit::ModalResult::Ok);

        form.FormShow();  // shows what was stored
        char text[16];
        // The expected text is "0x" followed by eight upper-case hex digits.
        std::snprintf(text, sizeof text, "0x%08X", c.storedAddress);
        EXPECT_EQ(form.EditAddr.text(), text);
        EXPECT_EQ(form.SpinEditRD.value(), c.storedLength);
    }
}

TEST(ReadAddressDialog, AddressThatIsNoNumberKeepsBothValues) {
    ReadBackRange range{0x2000, 64};
    TSetAddressForm form(range);
    form.FormShow();
    form.EditAddr.setText("0x12G4");
    form.SpinEditRD.setValue(2048);
    // "G" is not a hex digit, so the click throws ConvertError before either field of the range is
    // written.
    EXPECT_THROW(form.BitBtnOKClick(), kit::ConvertError);
    EXPECT_EQ(range.ReadBackAddress, 0x2000u);
    EXPECT_EQ(range.ReadBackLength, 64);
}

}  // namespace
