// The plant database as the window (and run, monitor) sees it: which
// connection string is used, and what the forwarding says.
#include "app/MainForm.h"
#include "app/PlantForwarder.h"
#include "app/SerialSources.h"
#include "plant/PlantDatabase.h"

namespace app {

std::optional<std::string> MainForm::UsePlant(const std::string& conninfo) {
    std::optional<std::string> error;
    if (!conninfo.empty()) error = plant::CheckConninfo(conninfo);
    ChipRecords.SetPlant(error ? std::string() : conninfo);
    // Plant series lease their blocks over the same connection string.
    if (error || conninfo.empty())
        Serials.SetPlantLease({});
    else
        Serials.SetPlantLease(
            PlantSeriesLease(conninfo, static_cast<int>(env_.settings.Integer(kPlantSerialBlockKey)), Trace.Station));
    Warnings.Set(WarningSource::PlantWaiting, error ? "Plant database not used: " + *error : std::string());
    if (error) AppendInfo("Plant database not used: " + *error);
    return error;
}

void MainForm::PlantReport(const PlantLink::Status& status) {
    const int64_t waiting = status.Waiting.value_or(0);
    if (status.FirstFailure)
        AppendInfo("Plant database: " + *status.Error + " (" + std::to_string(waiting) +
                   " records wait; trying again)");
    if (status.Recovered) AppendInfo("Plant database reached again: " + std::to_string(status.Sent) + " records sent");
    std::string warning;
    if (waiting > 0) warning = "Plant database: " + std::to_string(waiting) + " records waiting";
    if (waiting > 0 && status.Error) warning += " (" + *status.Error + ")";
    // A serial number in two good chips of the line: said loudly, on top
    // of whatever waits.
    if (status.RepeatedSerials && *status.RepeatedSerials > 0) {
        const std::string repeated = RepeatedSerialsText(*status.RepeatedSerials);
        if (repeated != repeatedSerials_) AppendInfo("Warning: " + repeated);
        repeatedSerials_ = repeated;
        warning = warning.empty() ? repeated : repeated + "; " + warning;
    }
    Warnings.Set(WarningSource::PlantWaiting, warning);
}

}  // namespace app
