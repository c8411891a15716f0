#pragma once
// The warning line: the most important warning about the job that stands
// now. Each source of warnings owns one slot and sets or clears its text;
// the line shows the text of the most important slot that holds one, and
// is empty when none does. Listeners hear every change of the shown text
// (the window's label, the command line's "warning" lines).
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace app {

// The sources, most important first. A new source goes in at the place of
// its importance, before Count.
enum class WarningSource {
    RecordsWaiting,     // chip records cannot be written and wait in memory
    ImageOutsideChip,   // the image holds data outside the chosen chip's Flash
    ImageFromChip,      // the image was read back from a chip, not loaded from a file
    UnitsHoldOtherJob,  // the units were given another image than the one loaded
    SerialNumbers,      // serial numbers cannot be had (a series used up, a number in a good chip)
    PlantWaiting,       // records wait for the plant database (or it is refused)
    Count
};

class JobWarnings {
public:
    using Listener = std::function<void(const std::string& shown)>;

    // Sets the source's text; an empty text clears it.
    void Set(WarningSource source, std::string text);
    void Clear(WarningSource source) { Set(source, {}); }
    const std::string& Text(WarningSource source) const { return texts_[Index(source)]; }
    // The text of the most important source that holds one; empty when none.
    const std::string& Shown() const;
    // Called after every change of Shown(), with the new text.
    void Listen(Listener listener) { listeners_.push_back(std::move(listener)); }

private:
    static size_t Index(WarningSource source) { return static_cast<size_t>(source); }

    std::array<std::string, static_cast<size_t>(WarningSource::Count)> texts_;
    std::vector<Listener> listeners_;
};

}  // namespace app
