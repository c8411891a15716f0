/*
 * Builds the two callbacks SerialSupply runs on the ledger's thread. One leases a block of a plant
 * series from the plant database. The other asks the station's records database which good chip
 * already holds a number. Each callback captures its own database object through a shared_ptr, so
 * every copy of a callback shares one connection. That connection is opened on first use and
 * opened again whenever it is found closed.
 */
#include "app/SerialSources.h"

#include <memory>

#include "image/Checksum.h"
#include "plant/PlantDatabase.h"
#include "store/RecordsStore.h"

namespace app {

namespace {

// Why the plant's series cannot serve the job's scheme; empty when it can.
std::string Mismatch(const plant::SeriesDefinition& d, const ledger::Scheme& scheme) {
    // The checks run in a fixed order (address, then step, then byte order), and only the first
    // difference is reported. A series that differs in both step and byte order names only the
    // step.
    if (d.Address != scheme.Address)
        return "the plant writes it at " + image::Hex8(d.Address) + ", the job at " + image::Hex8(scheme.Address);
    if (d.Step != scheme.Step)
        return "the plant steps by " + std::to_string(d.Step) + ", the job by " + std::to_string(scheme.Step);
    if (d.BigEndian != scheme.BigEndian)
        return std::string("the plant's byte order is ") + (d.BigEndian ? "big" : "little") + "-endian, the job's " +
               (scheme.BigEndian ? "big" : "little") + "-endian";
    return {};
}

}  // namespace

// The database object is made once here and captured by the lambda, so it outlives each call and
// keeps its connection from one lease to the next.
SerialSupply::PlantLease PlantSeriesLease(std::string conninfo, int blockSize, std::string station) {
    auto db = std::make_shared<plant::Database>();
    return [db, conninfo = std::move(conninfo), blockSize, station = std::move(station)](const ledger::Scheme& scheme) {
        SerialSupply::Lease lease;
        if (conninfo.empty()) {
            lease.Error = "no plant database is set (plant/conninfo)";
            return lease;
        }
        // A failed connect returns its text as the lease's reason and leaves the database closed,
        // so the next lease tries to connect again.
        if (!db->IsOpen()) {
            if (auto error = db->Connect(conninfo)) {
                lease.Error = *error;
                return lease;
            }
        }
        std::vector<plant::SeriesState> series;
        if (auto error = db->ListSeries(series)) {
            lease.Error = "the plant database: " + *error;
            return lease;
        }
        const plant::SeriesState* found = nullptr;
        // The loop does not stop at a match, so if the plant lists a name twice, the last entry
        // with the job's series name is the one checked.
        for (const plant::SeriesState& s : series)
            if (s.Definition.Name == scheme.Series) found = &s;
        if (!found) {
            lease.Error = "the plant database has no such series";
            return lease;
        }
        if (const std::string why = Mismatch(found->Definition, scheme); !why.empty()) {
            lease.Error = "not the job's series: " + why;
            return lease;
        }
        // A block is leased only after the name and the layout match. A refusal's reason is passed
        // on unchanged.
        const plant::LeaseAnswer answer = db->LeaseBlock(scheme.Series, blockSize, station);
        if (!answer.Leased) {
            lease.Error = answer.Why;
            return lease;
        }
        lease.First = answer.Leased->First;
        lease.Last = answer.Leased->Last;
        return lease;
    };
}

SerialSupply::GoodChipLookup StoreGoodChipLookup(std::string folder) {
    auto db = std::make_shared<store::RecordsStore>();
    return [db, folder = std::move(folder)](const std::string& series, uint32_t number) -> std::optional<std::string> {
        // A records database that cannot be opened answers "not held", so the ledger's own record
        // is then the only check. The open is tried again on the next call.
        if (!db->IsOpen()) {
            std::vector<std::string> notes;
            if (db->Open(folder, notes)) return std::nullopt;
        }
        const auto holder = db->FindGoodHolder(series, number);
        if (!holder) return std::nullopt;
        // Every field the caller sees comes from the record found: its time, station, channel and
        // UUID.
        return "time " + holder->Time + ", station " + holder->Station + ", channel " +
               std::to_string(holder->Channel) + ", record " + holder->Uuid;
    };
}

}  // namespace app
