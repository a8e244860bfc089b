// Hunspell's answers kept between runs, so that a start whose products were all seen before
// makes their keys without loading the dictionary (a few hundred milliseconds of CPU and
// 30 MB). Only the raw answers are kept: what the catalog makes of them (the exceptions, the
// ending rule, the choice among stems) stays in code. A file is good only for the very
// dictionary files it was made from; anything else about it is ignored, never trusted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace pantrelo::products {

// Word -> the stems hunspell gave for it (possibly none).
using StemAnswers = std::unordered_map<std::string, std::vector<std::string>>;

// The dictionary on disk as far as a cache of its answers cares.
struct DictionaryIdentity {
    struct File {
        std::string path;
        std::uint64_t size = 0;
        std::int64_t modified = 0;  // the file system's time, in its own units
        bool operator==(const File&) const = default;
    };
    File aff;
    File dic;
    bool operator==(const DictionaryIdentity&) const = default;

    // Nothing when either file is missing or cannot be looked at.
    [[nodiscard]] static std::optional<DictionaryIdentity> of(const std::string& affPath,
                                                              const std::string& dicPath);
};

// Raised whenever what the file holds, or how, changes meaning.
constexpr int kWordFormCacheVersion = 1;

// The answers in the file at `path`, if it is whole and was made from `dictionary`.
[[nodiscard]] std::optional<StemAnswers> readWordFormCache(const std::string& path,
                                                           const DictionaryIdentity& dictionary);

// Writes the whole file beside `path` and renames it over; the folder is made if missing.
// False, with the reason in `error` (paths and causes, never words), when it cannot.
[[nodiscard]] bool writeWordFormCache(const std::string& path, const DictionaryIdentity& dictionary,
                                      const StemAnswers& answers, std::string* error);

}  // namespace pantrelo::products
