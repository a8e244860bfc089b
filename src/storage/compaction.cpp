#include "storage/internal/compaction.h"

#include <algorithm>
#include <cstdint>

#include "storage/errors.h"
#include "storage/format.h"

namespace varn {

void copyFrames(Env& env, File& from, const std::string& to, const KeptFrames& kept) {
    using format::kCompactionBufferSize;
    std::unique_ptr<File> out = env.openFile(to, OpenMode::Truncate);
    try {
        // Reads in large chunks, as the frames to keep mostly lie close together, and writes
        // whenever the output buffer is full.
        std::vector<std::uint8_t> in(kCompactionBufferSize);
        std::uint64_t inStart = 0;
        std::size_t inLength = 0;
        std::vector<std::uint8_t> buffer;
        buffer.reserve(2 * kCompactionBufferSize);
        std::uint64_t written = 0;
        for (std::size_t i = 0; i < kept.size();) {
            // A run of frames that lie one after the other is copied as one piece.
            auto pos = static_cast<std::uint64_t>(kept[i].offset);
            std::uint64_t runEnd = pos + kept[i].length;
            for (++i; i < kept.size(); ++i) {
                if (kept[i].offset == kept[i - 1].offset) continue;  // named twice
                if (static_cast<std::uint64_t>(kept[i].offset) != runEnd) break;
                runEnd += kept[i].length;
            }
            auto left = static_cast<std::size_t>(runEnd - pos);
            while (left > 0) {
                if (pos < inStart || pos >= inStart + inLength) {
                    inStart = pos;
                    inLength = from.readAt(pos, in.data(), in.size());
                    if (inLength == 0) throw VarnError("Could not compact box: Unexpected EOF.");
                }
                const std::size_t n =
                    std::min<std::size_t>(left, static_cast<std::size_t>(inStart + inLength - pos));
                buffer.insert(buffer.end(), in.data() + (pos - inStart),
                              in.data() + (pos - inStart) + n);
                pos += n;
                left -= n;
                if (buffer.size() >= kCompactionBufferSize) {
                    out->writeAt(written, buffer.data(), buffer.size());
                    written += buffer.size();
                    buffer.clear();
                }
            }
        }
        if (!buffer.empty()) out->writeAt(written, buffer.data(), buffer.size());
        // The new log must be on the device before it replaces the old one.
        out->sync();
        out->close();
    } catch (...) {
        try {
            out->close();
        } catch (...) {
        }
        throw;
    }
}

}  // namespace varn
