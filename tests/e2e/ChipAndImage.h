#pragma once
// Choosing a chip through the window's own selection handler, and a real
// Intel HEX file loaded into the image, for end-to-end jobs.
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/ChipSelectionForm.h"
#include "app/MainForm.h"
#include "chips/ChipSelection.h"
#include "image/IntelHex.h"
#include "support/ScriptedUi.h"

namespace testing_support {

// DevButtonClick with the dialog answered as an operator typing name would.
inline bool ChooseChip(app::MainForm& form, ScriptedUi& ui, const std::string& name) {
    const auto typed = chips::SelectTypedName(name);
    if (!typed) return false;
    ui.modalScript.push_back([&form, name, series = typed->seriesIndex](kit::DialogModel&) {
        app::CommitTypedName(form.ChipSelFm(), name, series);
        return kit::ModalResult::Ok;
    });
    form.DevButtonClick();
    return form.State.Image.ChipSelected && form.Controls.Chip.MCUNameEdit.text() == name;
}

// Writes an Intel HEX file of `bytes` pseudo-random bytes from the chip's
// FlashStart and returns them.
inline std::vector<uint8_t> WriteHexFile(const std::string& path, uint32_t flashStart, size_t bytes,
                                         uint32_t seed = 7) {
    std::vector<uint8_t> data(bytes);
    std::mt19937 random(seed);
    for (uint8_t& b : data) b = static_cast<uint8_t>(random());
    std::ofstream(path, std::ios::binary) << image::WriteIntelHex(data, flashStart, flashStart, flashStart + bytes - 1);
    return data;
}

// The window's load command with its file dialog answered with path.
inline bool LoadObjectFile(app::MainForm& form, ScriptedUi& ui, const std::string& path) {
    ui.fileAnswers.push_back({true, path, 1});
    form.FileOpenBtnClick();
    return form.State.Image.ImageLoaded && !form.LastFileError;
}

}  // namespace testing_support
