#pragma once
// The project commands: the whole set-up saved as a project file and loaded
// back, the file's settings shown in the controls they belong to.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/ChipSelection.h"
#include "app/HexGridView.h"
#include "app/JobSteps.h"
#include "app/JobWarnings.h"
#include "app/MainWindowControls.h"
#include "image/InfoLog.h"
#include "kit/Clock.h"
#include "kit/Ui.h"
#include "protocol/Channel.h"
#include "protocol/ConfigRecords.h"
#include "protocol/SharedState.h"
#include "records/ConfigBlock.h"

namespace app {

class ProjectCommands {
public:
    struct Parts {
        kit::Ui& ui;
        protocol::SharedState& state;
        protocol::Channels& channels;
        const kit::Clock& clock;
        ChipGroupControls& chip;
        SerialNumberControls& serialNumbers;
        LimitControls& limits;
        OutputControls& outputs;
        StatusControls& status;
        ViewControls& views;
        JobWarnings& warnings;
        HexGridView& flashGrid;
        HexGridView& dataGrid;
        image::InfoLog log;
        ChipSelection& chips;
        // The filler bytes of the configuration block (tests fix them).
        const protocol::RandomByteSource& randomByte;
        // Project fields kept between a load and the next save.
        uint8_t& serialDisplayFlags;
        uint32_t& reservedWord;
        JobSteps& steps;
    };
    explicit ProjectCommands(Parts parts) : p_(std::move(parts)) {}
    ProjectCommands(const ProjectCommands&) = delete;
    ProjectCommands& operator=(const ProjectCommands&) = delete;

    void SavetoProjectFile1Click();
    void SpdBtnLdPrjClick();
    uint8_t LoadProjectFile(const std::string& path);
    bool SaveProjectFile(const std::string& path);
    void ApplyProjectConfig(const records::ConfigBlock& block);
    void ApplyProjectBuffers(const records::ConfigBlock& block, std::span<const uint8_t> data);
    void ShowProjectSettings();
    std::vector<uint8_t> StageDataMemory() const;

private:
    protocol::Channel& Channel(protocol::ChannelNumber n) { return p_.channels[n]; }

    Parts p_;
};

}  // namespace app
