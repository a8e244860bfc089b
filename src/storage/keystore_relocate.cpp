#include "storage/keystore.h"

namespace varn {

void Keystore::relocateOffsets(const std::function<std::int64_t(std::int64_t)>& moved) {
    // Negative offsets are provisional places of frames not written yet; they stay.
    m_entries.forEachFrame([&moved](Frame& f) {
        if (f.offset >= 0) f.offset = moved(f.offset);
    });
    for (auto& tx : m_pending)
        for (auto& [key, pre] : tx.preImages)
            if (pre.offset >= 0) pre.offset = moved(pre.offset);
    for (auto& [id, span] : m_resolved)
        if (span.offset >= 0) span.offset = moved(span.offset);
}

}  // namespace varn
