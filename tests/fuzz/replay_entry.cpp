#include "replay_entry.h"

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
    VarnImpl store;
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
            if (auto problem = classify(opening.error()); !problem.empty()) return problem;
            if (readAll(boxPath) != input) return "a failed open changed the file";
            if (s.store.isBoxOpen(kBox)) return "a failed open left the box registered";
            return {};
        }
        auto box = opening.get();
        const bool cut = sound < size;
        const bool reported =
            !s.console.empty() && s.console.front() == "Recovering corrupted box.";
        if (cut != reported) return "the repair message does not match the damage";
        if (box->writeOffset() != static_cast<std::int64_t>(sound))
            return "the append position is not the end of the sound frames";
        if (readAll(boxPath) != std::vector<std::uint8_t>(data, data + sound))
            return "the repaired file is not the sound prefix of the input";

        // The recovered box must take writes and compact without losing anything.
        auto put = box->put("fuzz probe", Value::intList({1, 2, 3}));
        s.executor.drain();
        if (!put.isReady() || put.hasError()) return "a write to the recovered box failed";
        content = box->toMap();
        auto compacted = box->compact();
        s.executor.drain();
        if (!compacted.isReady() || compacted.hasError()) return "compacting the box failed";
        if (box->toMap() != content) return "compaction changed the content in memory";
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
        if (reopening.get()->toMap() != content) return "the reopened box lost content";
    }
    return {};
}

}  // namespace varn::fuzz
