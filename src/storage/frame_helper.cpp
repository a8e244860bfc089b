/*
 * Walks a box file from its first byte, checks a frame's length and CRC before parsing anything
 * inside it, and hands the frames to a callback in file order. scanFrames takes its bytes from a
 * FileWindow, whose buffer slides forward with the offset, so a pointer from ensure holds only
 * until the next ensure. A deferred text travels as an integer packed in scanFrames and unpacked
 * in deferredText, so the two must change together.
 */
#include "storage/internal/frame_helper.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "storage/binary_reader.h"
#include "storage/crc32.h"
#include "storage/errors.h"
#include "storage/format.h"
#include "storage/little_endian.h"

namespace varn {

using namespace format;

FileWindow::FileWindow(File& file, std::uint64_t fileSize) : m_file(file), m_fileSize(fileSize) {
    auto bytes = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kReplayChunkSize));
    // A buffer of more than a few pages takes a whole page block: on a virtual machine each
    // fresh 4 KiB page costs microseconds when first touched, a huge page about as much.
    if (bytes > kFewPages) bytes = std::max(bytes, kPageBlockMinimum);
    grow(bytes, 0);
}

void FileWindow::grow(std::size_t bytes, std::size_t keep) {
    PageArray<std::uint8_t> bigger;
    bigger.reserve(bytes);
    if (keep) std::memcpy(bigger.data(), m_buffer.data(), keep);
    m_buffer = std::move(bigger);
    m_capacity = bytes;
}

const std::uint8_t* FileWindow::ensure(std::uint64_t offset, std::size_t n) {
    if (offset >= m_start && offset + n <= m_start + m_length)
        return m_buffer.data() + (offset - m_start);
    // Bytes already read from `offset` on move to the front and are not read again. With a window
    // over 0 to 1048576 and a request for 200 bytes at 1048500, the last 76 bytes are kept and
    // reading goes on at 1048576.
    std::size_t keep = 0;
    if (offset >= m_start && offset < m_start + m_length) {
        keep = static_cast<std::size_t>(m_start + m_length - offset);
        std::memmove(m_buffer.data(), m_buffer.data() + (offset - m_start), keep);
    }
    if (m_capacity < n) grow(n, keep);
    m_start = offset;
    // Asks for as much as the buffer still takes, not just n, so that the frames that follow are
    // served from memory.
    const std::uint64_t want =
        std::min<std::uint64_t>(m_capacity - keep, m_fileSize - (offset + keep));
    const std::size_t got =
        m_file.readAt(offset + keep, m_buffer.data() + keep, static_cast<std::size_t>(want));
    m_length = keep + got;
    if (m_length < n) throw IoError("Read failed: the box file shrank while it was read", 0);
    return m_buffer.data();
}

// A lazy frame's value is a placeholder: an int packing the size, the start and the tag.
DeferredText deferredText(const Frame& frame) noexcept {
    const auto packed = static_cast<std::uint64_t>(frame.value.asInt());
    return {(packed & 0xFF) == kTagText ? Kind::Text : Kind::Bytes,
            static_cast<std::size_t>((packed >> 8) & 0xFFFF),
            static_cast<std::size_t>(packed >> 24)};
}

ScanResult scanFrames(File& file, std::uint64_t fileSize, const TypeRegistry* registry,
                      const std::function<void(Frame&&)>& apply, bool deferTexts) {
    ScanResult result;
    FileWindow window(file, fileSize);
    std::uint64_t offset = 0;
    // `offset` moves on only after a frame was applied, so here it is still the start of the
    // failing frame, which is the end of the last sound one.
    auto bad = [&](const char* reason) {
        result.damaged = true;
        result.reason = reason;
        result.goodEnd = offset;
        return result;
    };
    while (offset < fileSize) {
        const std::uint64_t left = fileSize - offset;
        if (left < kLengthSize) return bad("fewer than 4 bytes left for the frame length");
        const std::uint32_t length = le::load32(window.ensure(offset, kLengthSize));
        // Must come before the CRC check: a length below 4 would wrap round in `length -
        // kCrcSize`.
        if (length < kMinFrameLength) return bad("frame length below 8");
        if (left < length) return bad("frame runs past the end of the file");
        const std::uint8_t* p = window.ensure(offset, length);
        if (crc32(p, length - kCrcSize) != le::load32(p + length - kCrcSize))
            return bad("CRC mismatch");

        BinaryReader reader(p + kLengthSize, length - kLengthSize - kCrcSize, registry);
        Frame frame;
        frame.key = reader.readKey();
        if (reader.remaining() == 0) {
            frame.deleted = true;
        } else if (const std::uint8_t tag = p[kLengthSize + reader.position()];
                   deferTexts && (tag == kTagText || tag == kTagBytes)) {
            // The same checks as reading the value, without making it.
            reader.readByte();
            const std::uint32_t n = reader.readUint32();
            const std::size_t start = kLengthSize + reader.position();
            if (tag == kTagText)
                reader.readTextBytes(n);
            else
                reader.skip(n);
            frame.lazy = true;
            // A 5-byte text under an integer key starts at byte 14 (length 4, key 5, tag 1, text
            // length 4) and packs to 5 << 24 | 14 << 8 | 4. The start fits its 16 bits because a
            // key takes at most 257 bytes.
            frame.value =
                Value(static_cast<std::int64_t>(std::uint64_t{n} << 24 | start << 8 | tag));
        } else {
            frame.value = reader.readValue();
        }
        frame.length = length;
        frame.offset = static_cast<std::int64_t>(offset);
        apply(std::move(frame));
        ++result.frames;
        offset += length;
    }
    result.goodEnd = offset;
    return result;
}

}  // namespace varn
