// Fuzz target: the save store's reader, on any bytes a save file can hold.
#include "store_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tovrin_fuzz::CheckStoreText(data, size, false);
    return 0;
}
