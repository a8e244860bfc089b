// Any bytes as a recipe page, through the whole reader: the character set, the JSON-LD and
// microdata, the texts' cleaning and the editor's draft. Shared by the fuzz target and the
// corpus test of every build.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pantrelo::recipe_import::fuzz {

// Reads the page; returns whether it held a recipe. Crashes, hangs and sanitizer reports
// are the failures the fuzzer looks for.
bool readPageBytes(const std::uint8_t* data, std::size_t size);

}  // namespace pantrelo::recipe_import::fuzz
