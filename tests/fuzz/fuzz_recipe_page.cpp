// libFuzzer target: any bytes as a recipe page.
#include <cstddef>
#include <cstdint>

#include "recipe_page_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)pantrelo::recipe_import::fuzz::readPageBytes(data, size);
    return 0;
}
