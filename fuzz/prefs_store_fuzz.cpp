// Fuzz target: the preferences store's reader (integers only), on any bytes a preferences file can hold.
#include "store_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tovrin_fuzz::CheckStoreText(data, size, true);
    return 0;
}
