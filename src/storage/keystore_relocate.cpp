#include "storage/internal/keystore.h"

namespace varn {

void Keystore::placesInFile(std::vector<std::int64_t*>& fields) {
    // Negative offsets are provisional places of frames not written yet; they stay.
    fields.reserve(fields.size() + m_entries.size() + m_resolved.size());
    m_entries.forEachFrame([&fields](Frame& f) {
        if (f.offset >= 0) fields.push_back(&f.offset);
    });
    for (auto& tx : m_pending)
        for (auto& [key, pre] : tx.preImages)
            if (pre.offset >= 0) fields.push_back(&pre.offset);
    for (auto& [id, span] : m_resolved)
        if (span.offset >= 0) fields.push_back(&span.offset);
}

}  // namespace varn
