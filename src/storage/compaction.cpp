#include "storage/compaction.h"

#include <algorithm>
#include <cstdint>

#include "storage/errors.h"
#include "storage/format.h"

namespace varn {

OffsetMoves copyFrames(Env& env, File& from, const std::string& to,
                       const std::vector<FileSpan>& spans) {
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
        for (const FileSpan& span : spans) {
            auto pos = static_cast<std::uint64_t>(span.offset);
            std::size_t left = span.length;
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
    // Every copied frame moves to the sum of the lengths copied before it.
    OffsetMoves moves;
    moves.reserve(spans.size());
    std::int64_t next = 0;
    for (const FileSpan& span : spans) {
        moves.emplace_back(span.offset, next);
        next += span.length;
    }
    return moves;
}

}  // namespace varn
