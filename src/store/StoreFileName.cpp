/*
 * Names a folder's store files by a zero-based index.
 */
#include "store/RecordsStore.h"

namespace store {

std::string StoreFileName(unsigned part) {
    // Part 1 gives "records-2.sqlite"; there is no "records-1".
    return part == 0 ? "records.sqlite" : "records-" + std::to_string(part + 1) + ".sqlite";
}

}  // namespace store
