// The writes of the crash test's journal writer, a function of their sequence number, so that
// the test can rebuild what each one did.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace varn::windows_test {

inline constexpr const char* kJournalBox = "dziennik";

struct JournalWrite {
    std::int64_t key;
    std::optional<std::string> value;  // nullopt: the key is deleted
};

// Thirteen keys overwritten again and again, so that compactions (and kills during them)
// come often; values of varying length, up to a few kilobytes.
inline JournalWrite journalWrite(std::int64_t seq) {
    JournalWrite w;
    w.key = seq % 13;
    if (seq % 7 == 3) return w;
    w.value = "zapis " + std::to_string(seq) + " " +
              std::string(static_cast<std::size_t>((seq * 131) % 3000),
                          static_cast<char>('a' + seq % 26));
    return w;
}

using JournalState = std::map<std::int64_t, std::string>;

inline void apply(JournalState& state, std::int64_t seq) {
    const JournalWrite w = journalWrite(seq);
    if (w.value)
        state[w.key] = *w.value;
    else
        state.erase(w.key);
}

}  // namespace varn::windows_test
