// The varn command line: dump, verify, compact and stat of one box file.
#pragma once

#include <string>
#include <vector>

namespace varntool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the command failed, or verify found a fault
inline constexpr int kExitUsage = 2;

// Runs the command in `args` (without the program name); output goes to standard output,
// errors and the store's diagnostic lines to standard error. Returns the exit status.
int runTool(const std::vector<std::string>& args);

}  // namespace varntool
