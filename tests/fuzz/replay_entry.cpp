#include "replay_entry.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "storage/crc32.h"
#include "storage/errors.h"
#include "storage/varn.h"
#include "support/temp_dir.h"

namespace varn::fuzz {

namespace {

const std::string kBox = "fuzz";

std::vector<std::uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t load32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// Where the run of frames with a sound length and CRC ends, worked out apart from the store.
std::size_t soundPrefix(const std::uint8_t* data, std::size_t size) {
    std::size_t offset = 0;
    while (size - offset >= 4) {
        const std::uint32_t length = load32(data + offset);
        if (length < 8 || length > size - offset) break;
        if (crc32(data + offset, length - 4) != load32(data + offset + length - 4)) break;
        offset += length;
    }
    return offset;
}

// Whether a frame with a sound length and CRC, with a key, starts at `at`: what the store
// looks for after damage to tell damage in the middle from a torn tail.
bool soundFrameAt(const std::uint8_t* data, std::size_t size, std::size_t at) {
    if (size - at < 9) return false;
    const std::uint32_t length = load32(data + at);
    if (length < 9 || length > size - at || data[at + 4] > 1) return false;
    return crc32(data + at, length - 4) == load32(data + at + length - 4);
}

bool soundFrameAfter(const std::uint8_t* data, std::size_t size, std::size_t damaged) {
    for (std::size_t at = damaged + 1; at < size; ++at)
        if (soundFrameAt(data, size, at)) return true;
    return false;
}

// Whether `rewritten` is made of whole frames of `input`, in their order.
bool framesTakenInOrder(const std::vector<std::uint8_t>& rewritten,
                        const std::vector<std::uint8_t>& input, std::uint64_t& frames) {
    frames = 0;
    std::size_t from = 0;
    for (std::size_t at = 0; at < rewritten.size();) {
        if (rewritten.size() - at < 4) return false;
        const std::uint32_t length = load32(rewritten.data() + at);
        if (length < 8 || length > rewritten.size() - at) return false;
        const auto found = std::search(input.begin() + static_cast<long>(from), input.end(),
                                       rewritten.begin() + static_cast<long>(at),
                                       rewritten.begin() + static_cast<long>(at + length));
        if (found == input.end()) return false;
        from = static_cast<std::size_t>(found - input.begin()) + length;
        at += length;
        ++frames;
    }
    return true;
}

// Whether the failure is one the store may raise for a damaged or foreign frame.
std::string classify(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const VarnError&) {
        return {};
    } catch (const RangeError&) {
        return {};
    } catch (const FormatError&) {
        return {};
    } catch (const TypeError&) {
        return {};
    } catch (const std::exception& e) {
        return std::string("unexpected error type: ") + e.what();
    } catch (...) {
        return "unexpected non-standard exception";
    }
}

struct Session {
    explicit Session(const varn_test::TempDir& home) : store(executor) {
        store.init(home.str());
        store.setConsole([this](const std::string& line) { console.push_back(line); });
    }
    ~Session() {
        (void)store.close();
        executor.drain();
    }
    ManualExecutor executor;
    BoxStore store;
    std::vector<std::string> console;
};

}  // namespace

std::string replayBoxFile(const std::uint8_t* data, std::size_t size) {
    // On a RAM disk when there is one: compaction flushes, and a flush to a real disk would
    // dominate every run. Made afresh for every input, so that nothing is left behind however
    // the fuzzer ends.
    const varn_test::TempDir home("varn_fuzz", varn_test::memoryBackedBase());
    const std::string boxPath = home.file(kBox + ".varn");
    {
        std::ofstream out(boxPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) return "cannot write the input file";
    }
    const std::vector<std::uint8_t> input(data, data + size);
    const std::size_t sound = soundPrefix(data, size);

    std::vector<std::pair<Key, Value>> content;
    {
        Session s(home);
        auto opening = s.store.openBox(kBox);
        s.executor.drain();
        if (!opening.isReady()) return "the opening never ended";
        if (opening.hasError()) {
            // Damage never fails an open any more; only the file system may.
            if (auto problem = classify(opening.error()); !problem.empty()) return problem;
            return "the open failed on damaged bytes instead of mending them";
        }
        auto box = opening.get();
        const bool torn = !s.console.empty() && s.console.front() == "Recovering corrupted box.";
        const bool mended = box->recovery().has_value();
        if (torn && mended) return "a box was both cut and mended";
        if (torn) {
            if (sound == size) return "a sound file was cut";
            if (soundFrameAfter(data, size, sound)) return "damage in the middle was cut";
            if (readAll(boxPath) != std::vector<std::uint8_t>(data, data + sound))
                return "the repaired file is not the sound prefix of the input";
        } else if (mended) {
            const auto& report = *box->recovery();
            if (readAll(report.damagedCopy) != input) return "the damaged copy differs";
            std::uint64_t frames = 0;
            const auto rewritten = readAll(boxPath);
            if (soundPrefix(rewritten.data(), rewritten.size()) != rewritten.size())
                return "the mended file is not sound";
            if (!framesTakenInOrder(rewritten, input, frames))
                return "the mended file holds bytes that were not a frame of the input";
            if (frames != report.framesRecovered) return "the report miscounts the frames";
            if (report.framesLost == 0) return "a mended box reports no loss";
            std::filesystem::remove(report.damagedCopy);
        } else {
            if (!s.console.empty()) return "an unexpected console line: " + s.console.front();
            if (sound != size) return "damage went unnoticed";
            if (readAll(boxPath) != input) return "a sound file was changed";
        }
        if (box->writeOffset() != static_cast<std::int64_t>(readAll(boxPath).size()))
            return "the append position is not the end of the file";

        // The recovered box must take writes and compact without losing anything.
        auto put = box->put("fuzz probe", Value::intList({1, 2, 3}));
        s.executor.drain();
        if (!put.isReady() || put.hasError()) return "a write to the recovered box failed";
        content = box->entries();
        auto compacted = box->compact();
        s.executor.drain();
        if (!compacted.isReady() || compacted.hasError()) return "compacting the box failed";
        if (box->entries() != content) return "compaction changed the content in memory";
        auto closed = box->close();
        s.executor.drain();
        if (!closed.isReady() || closed.hasError()) return "closing the box failed";
    }
    {
        Session s(home);
        auto reopening = s.store.openBox(kBox);
        s.executor.drain();
        if (!reopening.isReady() || reopening.hasError())
            return "the compacted box does not open again";
        if (!s.console.empty()) return "the compacted box needed a repair";
        if (reopening.get()->entries() != content) return "the reopened box lost content";
    }
    return {};
}

}  // namespace varn::fuzz
