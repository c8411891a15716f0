#pragma once
// What the serial supply asks the databases, on the ledger's thread: a
// plant series' next block, leased from the plant database, and the good
// chip of a series that holds a number, from the station's records
// database. MainForm gives them to SerialSupply (SetPlantLease,
// SetGoodChipLookup).
#include <string>

#include "app/SerialSupply.h"

namespace app {

// Leases blockSize numbers of the scheme's series for the station. The
// plant's series must be the job's: the same address, step and byte order
// (else nothing is leased and the reason says which differs). The
// connection is kept between leases and made again after a failure.
SerialSupply::PlantLease PlantSeriesLease(std::string conninfo, int blockSize, std::string station);

// The earliest good chip of the series holding the number in the records
// database of the folder (with its trailing separator), as "time T,
// station S, channel C, record UUID"; nothing when none does or the
// database cannot be read (the ledger is the first line).
SerialSupply::GoodChipLookup StoreGoodChipLookup(std::string folder);

}  // namespace app
