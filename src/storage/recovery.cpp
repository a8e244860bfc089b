#include "storage/internal/recovery.h"

#include <algorithm>
#include <new>
#include <vector>

#include "storage/binary_reader.h"
#include "storage/crc32.h"
#include "storage/errors.h"
#include "storage/format.h"
#include "storage/internal/frame_helper.h"
#include "storage/little_endian.h"

namespace varn {

using namespace format;

namespace {

constexpr std::size_t kCopyChunk = std::size_t(64) << 10;

class Walker {
public:
    Walker(File& file, std::uint64_t size, const TypeRegistry* registry)
        : m_file(file), m_size(size), m_window(file, size), m_registry(registry) {}

    // Why no sound frame starts at `offset`; empty when one does (its length in `length`).
    const char* damageAt(std::uint64_t offset, std::uint32_t& length) {
        const std::uint64_t left = m_size - offset;
        if (left < kLengthSize) return "fewer than 4 bytes left for the frame length";
        length = le::load32(m_window.ensure(offset, kLengthSize));
        if (length < kMinFrameLength) return "frame length below 8";
        if (left < length) return "frame runs past the end of the file";
        const std::uint8_t* p = m_window.ensure(offset, length);
        if (crc32(p, length - kCrcSize) != le::load32(p + length - kCrcSize)) return "CRC mismatch";
        return nullptr;
    }

    // The first offset after `from` where a sound frame starts, or the file's end. Cheap
    // checks of the length and the key type come first, so that most offsets cost no CRC;
    // a length is never taken past the file's end.
    std::uint64_t nextSound(std::uint64_t from) {
        for (std::uint64_t at = from; m_size - at >= kMinFrameLength; ++at) {
            const std::uint32_t length = le::load32(m_window.ensure(at, kLengthSize));
            if (length < kMinFrameLength || length > m_size - at) continue;
            // A frame with a key starts with a key type the reader knows; one without would
            // be unreadable and dropped all the same.
            if (length == kMinFrameLength) continue;
            if (m_window.ensure(at, kLengthSize + 1)[kLengthSize] > kTextKey) continue;
            std::uint32_t sound = 0;
            if (!damageAt(at, sound)) return at;
        }
        return m_size;
    }

    // Whether the key and value of the sound frame at `offset` can be read; `why` if not.
    bool readable(std::uint64_t offset, std::uint32_t length, std::string& why) {
        const std::uint8_t* p = m_window.ensure(offset, length);
        try {
            BinaryReader reader(p + kLengthSize, length - kLengthSize - kCrcSize, m_registry);
            (void)reader.readKey();
            if (reader.remaining() != 0) (void)reader.readValue();
            return true;
        } catch (const IoError&) {
            throw;
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            why = e.what();
            return false;
        }
    }

    // How many frames the damaged stretch [from, to) held, as far as its length fields tell.
    std::uint64_t framesIn(std::uint64_t from, std::uint64_t to) {
        if (to == m_size && onlyZeros(from, to)) return 0;  // space reserved past the log
        std::uint64_t at = from;
        std::uint64_t steps = 0;
        while (to - at >= kLengthSize) {
            const std::uint32_t length = le::load32(m_window.ensure(at, kLengthSize));
            if (length < kMinFrameLength || length > to - at) break;
            at += length;
            ++steps;
        }
        return at == to && steps > 0 ? steps : 1;
    }

private:
    bool onlyZeros(std::uint64_t from, std::uint64_t to) {
        std::vector<std::uint8_t> buffer(kCopyChunk);
        while (from < to) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, to - from));
            if (m_file.readAt(from, buffer.data(), n) != n)
                throw IoError("Read failed: the box file shrank while it was read", 0);
            if (std::any_of(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n),
                            [](std::uint8_t b) { return b != 0; }))
                return false;
            from += n;
        }
        return true;
    }

    File& m_file;
    std::uint64_t m_size;
    FileWindow m_window;
    const TypeRegistry* m_registry;
};

}  // namespace

Survey surveyBoxFile(File& file, std::uint64_t size, const TypeRegistry* registry) {
    Survey survey;
    Walker walker(file, size, registry);
    bool damaged = false;
    std::uint64_t stretches = 0;  // damaged stretches between sound frames
    bool tailStretch = false;     // the last one runs to the file's end
    auto noteDamage = [&](std::uint64_t offset, const std::string& why) {
        if (damaged) return;
        damaged = true;
        survey.firstDamage = offset;
        survey.reason = why;
    };
    std::uint64_t offset = 0;
    while (offset < size) {
        std::uint32_t length = 0;
        if (const char* why = walker.damageAt(offset, length)) {
            noteDamage(offset, why);
            const std::uint64_t next = walker.nextSound(offset + 1);
            survey.framesLost += walker.framesIn(offset, next);
            survey.bytesDropped += next - offset;
            ++stretches;
            tailStretch = next == size;
            offset = next;
            continue;
        }
        std::string why;
        if (walker.readable(offset, length, why)) {
            survey.frames.push_back({static_cast<std::int64_t>(offset), length, nullptr});
            ++survey.framesRecovered;
        } else {
            noteDamage(offset, "sound frame that cannot be read: " + why);
            ++survey.unreadableFrames;
            ++survey.framesLost;
            survey.bytesDropped += length;
        }
        offset += length;
    }
    if (!damaged)
        survey.kind = DamageKind::None;
    else if (survey.unreadableFrames == 0 && stretches == 1 && tailStretch)
        survey.kind = DamageKind::TornTail;
    else
        survey.kind = DamageKind::Middle;
    return survey;
}

bool soundFrameAfter(File& file, std::uint64_t size, std::uint64_t damaged) {
    Walker walker(file, size, nullptr);
    return walker.nextSound(damaged + 1) < size;
}

std::string damagedCopyPath(Env& env, const std::string& boxPath) {
    const std::string base = boxPath + kDamagedCopySuffix;
    if (!env.fileExists(base)) return base;
    for (unsigned n = 1;; ++n) {
        std::string numbered = base + "." + std::to_string(n);
        if (!env.fileExists(numbered)) return numbered;
    }
}

void copyFile(Env& env, File& from, std::uint64_t size, const std::string& to) {
    std::unique_ptr<File> out = env.openFile(to, OpenMode::Truncate);
    try {
        std::vector<std::uint8_t> buffer(kCopyChunk);
        for (std::uint64_t at = 0; at < size;) {
            const auto want =
                static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, size - at));
            const std::size_t got = from.readAt(at, buffer.data(), want);
            if (got != want)
                throw IoError("Read failed: the box file shrank while it was copied", 0);
            out->writeAt(at, buffer.data(), got);
            at += got;
        }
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
