// Small helpers shared by the robustness tests: temporary directories, raw file bytes and a
// readable form of a box's content for comparisons.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "storage/varn.h"
#include "support/temp_dir.h"

namespace varn {
// A value as text that tells apart any two values that differ (bytes by length and checksum),
// for comparisons that print readably when they fail.
[[nodiscard]] std::string describe(const Value& value);
}  // namespace varn

namespace varn::faults {

// The temporary directory of every engine test, by its short name here.
using varn_test::TempDir;

using Bytes = std::vector<std::uint8_t>;
// Without a box's reserved tail (support/reserved_tail.h).
[[nodiscard]] Bytes readBytes(const std::string& path);
void writeBytes(const std::string& path, const Bytes& bytes);

// A box's content as text: "i:3" or "t:name" mapped to a description of the value, so
// that a mismatch prints readably.
using Content = std::map<std::string, std::string>;
[[nodiscard]] std::string describeKey(const Key& key);
[[nodiscard]] Content contentOf(const BoxBase& box);

// A store on its own executor, with its diagnostic lines collected instead of printed.
struct TestStore {
    explicit TestStore(const std::string& home, std::shared_ptr<Env> env = defaultEnv(),
                       ManualExecutor::Background background = ManualExecutor::Background::Inline);
    ~TestStore();

    std::shared_ptr<BoxBase> open(const std::string& name);
    void closeAll();

    ManualExecutor executor;
    std::unique_ptr<BoxStore> store;
    std::vector<std::string> console;
};

// Opens the box with a fresh store on the platform's file system, reads it and closes it.
[[nodiscard]] Content reopenContent(const std::string& home, const std::string& name);

}  // namespace varn::faults
