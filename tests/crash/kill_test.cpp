// A writer process killed with SIGKILL at a random moment must lose nothing it has seen
// confirmed: after a reopen the box holds the state after some prefix of the writes it
// issued, at least every write whose result had succeeded.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "storage/varn.h"
#include "support/box_test_support.h"

namespace varn::faults {
namespace {

namespace fs = std::filesystem;

const std::string kBox = "journal";

// One line of the writer's report. A write is reported as issued before it is made and as
// done once its result has succeeded; both fit one atomic pipe write.
struct Report {
    // The types are letters, so a zeroed or shifted report, whose type byte is 0, matches none of
    // them and counts as garbled.
    enum Type : std::uint8_t { Issued = 'I', Done = 'D', Failed = 'F', WrongKey = 'K' };
    enum Op : std::uint8_t { Put = 0, Delete = 1 };
    std::uint8_t type = 0;
    std::uint8_t op = 0;
    std::uint8_t keyIsText = 0;
    // Fills bytes 3 to 7, so that seq starts at offset 8 with no implicit padding: 3 + 5 + 3 * 8 =
    // 32. The struct is sent as raw bytes.
    std::uint8_t unused[5] = {};
    std::int64_t seq = 0;
    std::int64_t key = 0;
    std::int64_t valueId = 0;
};
// POSIX keeps pipe writes of up to at least 512 bytes whole, so a report of 32 bytes is in the
// pipe entirely or not at all when the kill comes.
static_assert(sizeof(Report) == 32);

// Text key 7 becomes "k7" and integer key 7 stays 7, so the two are separate entries. The delete
// branch of runWriter relies on the one-letter prefix to get the number back.
Key keyOf(const Report& r) {
    return r.keyIsText ? Key("k" + std::to_string(r.key)) : Key(r.key);
}

// Values of several kinds and sizes, a function of their id so that the checker can
// rebuild them.
Value valueFor(std::int64_t id) {
    // Ids are positive, so the remainder is 0 to 4. Id 20000003 gives remainder 3 and the list
    // {20000003, -20000003, 10000001}.
    switch (id % 5) {
        case 0:
            return Value(id);
        case 1:
            return Value("v" + std::to_string(id) + std::string(id % 23, 'x'));
        case 2: {
            // With id % 5 == 2 the size is one of 2, 7, 12 up to 37, so these buffers are not
            // empty.
            Bytes b(static_cast<std::size_t>(id % 40));
            for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(id + i);
            return Value::bytes(b);
        }
        case 3:
            return Value::intList({id, -id, id / 2});
        default:
            return Value(std::string(1500 + id % 700, static_cast<char>('a' + id % 26)));
    }
}

void sendReport(int fd, const Report& r) {
    const char* p = reinterpret_cast<const char*>(&r);
    std::size_t left = sizeof r;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        // _exit skips the exit handlers and the buffered output that the child inherited from the
        // test process through fork.
        if (n <= 0) ::_exit(5);  // the checker is gone
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

// The child: writes until it is killed. Small keys spaces and many overwrites keep the
// compaction busy; the executor is drained at random points so that appends carry one or
// several writes.
[[noreturn]] void runWriter(const std::string& home, std::uint64_t seed, std::int64_t firstId,
                            int fd) {
    // An exception must not unwind into the test framework's frames copied by fork. Leaving with a
    // status instead makes the parent's check for death by SIGKILL fail.
    try {
        ManualExecutor ex;
        BoxStore store(ex);
        store.init(home);
        store.setConsole([](const std::string&) {});
        auto box = waitFor(ex, store.openBox(kBox));
        std::mt19937_64 rng(seed);
        for (std::int64_t seq = 1;; ++seq) {
            Report r;
            r.type = Report::Issued;
            r.seq = seq;
            // The id is unique across rounds as long as a round issues fewer than 10 million
            // writes, so a value left from an earlier write is told apart from the expected one.
            r.valueId = firstId + seq;
            // Out of 100 throws, 60 put, 8 add and 32 delete.
            const auto dice = rng() % 100;
            Future<void> result;
            if (dice < 60) {
                r.op = Report::Put;
                r.keyIsText = rng() % 3 == 0;
                r.key = static_cast<std::int64_t>(rng() % (r.keyIsText ? 15 : 30));
                // The report goes out before the write. In the other order a kill between the two
                // could leave a write in the file that the checker has not heard of.
                sendReport(fd, r);
                result = box->put(keyOf(r), valueFor(r.valueId));
            } else if (dice < 68) {
                r.op = Report::Put;
                // The checker needs the key before the add has returned one, so it is predicted
                // here and compared with the real one when the result arrives.
                r.key = box->lastIntKey() + 1;
                sendReport(fd, r);
                auto added = box->add(valueFor(r.valueId));
                // Turns the add's key result into a plain success or error, so that the Done
                // report below is sent the same way for all three operations. The callback can run
                // after this iteration ends, hence the captures by value.
                Promise<void> p;
                added.then([p, fd, r](const Future<std::int64_t>& f) mutable {
                    if (!f.hasError() && f.get() != r.key) {
                        Report wrong = r;
                        wrong.type = Report::WrongKey;
                        sendReport(fd, wrong);
                    }
                    if (f.hasError())
                        p.setError(f.error());
                    else
                        p.setValue();
                });
                result = p.future();
            } else if (box->length() > 0) {
                r.op = Report::Delete;
                // The length check above also keeps this remainder from dividing by zero.
                const Key key = box->keyAt(rng() % box->length());
                r.keyIsText = key.isText();
                r.key =
                    key.isText() ? std::stoll(std::string(key.asText().substr(1))) : key.asInt();
                sendReport(fd, r);
                result = box->deleteKey(key);
            } else {
                // A delete drawn on an empty box issues nothing but still uses up its seq, so the
                // reported numbers may have gaps. The checker requires only that they increase.
                continue;
            }
            result.then([fd, r](const Future<void>& f) mutable {
                r.type = f.hasError() ? Report::Failed : Report::Done;
                sendReport(fd, r);
            });
            if (rng() % 4 == 0) ex.drain();
        }
    } catch (...) {
        ::_exit(6);
    }
}

struct RoundResult {
    std::vector<Report> issued;
    std::int64_t lastDone = 0;
    std::vector<std::string> problems;
};

// Reads the child's reports until its end of the pipe closes.
void collect(int fd, RoundResult& out, std::string& pending,
             std::chrono::steady_clock::time_point until) {
    char buffer[4096];
    for (;;) {
        int timeoutMs = -1;
        // A default time point means no deadline: the timeout stays -1 and poll waits until there
        // is data or the pipe closes.
        if (until != std::chrono::steady_clock::time_point{}) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return;
            timeoutMs = static_cast<int>(left.count());
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // Zero means that no write end is open any more. The parent has to close its own copy
        // after the fork, or this would not be reached.
        if (n <= 0) return;  // the child is gone
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t used = 0;
        // A read may end in the middle of a report. Of 100 pending bytes, three reports (96 bytes)
        // are taken and 4 stay in pending, which the caller passes on to the next call.
        while (pending.size() - used >= sizeof(Report)) {
            Report r;
            // Copied out because the string's bytes at this offset need not be aligned for a
            // Report.
            std::memcpy(&r, pending.data() + used, sizeof r);
            used += sizeof r;
            switch (r.type) {
                case Report::Issued:
                    if (!out.issued.empty() && r.seq <= out.issued.back().seq)
                        out.problems.push_back("issue reports out of order");
                    out.issued.push_back(r);
                    break;
                case Report::Done:
                    // A write that started a compaction completes after it, so later
                    // writes may be confirmed first; appends still follow issue order.
                    out.lastDone = std::max(out.lastDone, r.seq);
                    break;
                case Report::Failed:
                    out.problems.push_back("write " + std::to_string(r.seq) + " failed");
                    break;
                case Report::WrongKey:
                    out.problems.push_back("add " + std::to_string(r.seq) + " got another key");
                    break;
                default:
                    out.problems.push_back("garbled report");
                    break;
            }
        }
        pending.erase(0, used);
    }
}

// Replays one issued write on the model. An add arrives as a Put with its predicted key, and
// deleting an absent key changes nothing.
void applyReport(Content& state, const Report& r) {
    const std::string key = describeKey(keyOf(r));
    if (r.op == Report::Put)
        state[key] = describe(valueFor(r.valueId));
    else
        state.erase(key);
}

// Each round forks a writer on the same directory, kills it after a random delay, reopens the box
// and looks for a prefix of the issued writes that explains its content. That content is the
// starting point of the next round.
TEST(KillTest, ConfirmedWritesSurviveSigkill) {
    constexpr int kRounds = 30;
    TempDir dir("varn_kill");
    // The fixed seed repeats the writers' seeds and the delays, but how far a writer gets before
    // the kill still depends on the machine.
    std::mt19937_64 rng(20240611);
    Content state;  // what the box held at the start of the round
    // These counters are only printed at the end, since whether a kill hits a compaction or an
    // append is a matter of chance.
    int compactionLeftovers = 0, tornTails = 0, beyondConfirmed = 0;
    std::int64_t totalDone = 0;

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::uint64_t seed = rng();
        const auto delay = std::chrono::milliseconds(5 + rng() % 250);
        // Round 3 starts at 30000000, so its write 7 carries id 30000007.
        const std::int64_t firstId = static_cast<std::int64_t>(round) * 10'000'000;

        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            // Does not return, so the child cannot fall through into the parent's part of the
            // loop.
            runWriter(dir.str(), seed, firstId, fds[1]);
        }
        ::close(fds[1]);
        RoundResult result;
        std::string pending;
        // Reading while the writer runs keeps the pipe from filling up, which would block the
        // writer in sendReport.
        collect(fds[0], result, pending, std::chrono::steady_clock::now() + delay);
        ::kill(child, SIGKILL);
        // Reports already in the pipe outlive the writer. They must be read to the end, or
        // confirmed writes would be treated as ones that may be missing.
        collect(fds[0], result, pending, {});
        ::close(fds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A writer that left through _exit, with status 5 or 6, was not stopped by the signal and
        // fails here.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer ended by itself, status " << status;
        for (const auto& p : result.problems) ADD_FAILURE() << p;

        // Looked at before the reopen, because opening the box removes a leftover compaction file.
        if (fs::exists(dir.file(kBox + ".varnc"))) ++compactionLeftovers;
        TestStore s(dir.str());
        std::shared_ptr<BoxBase> box;
        ASSERT_NO_THROW(box = s.open(kBox)) << "the box does not open after the kill";
        for (const auto& line : s.console)
            if (line == "Recovering corrupted box.") ++tornTails;
        // After the open, the file must end exactly where the next append will go, with no torn
        // bytes behind that point.
        EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(dir.file(kBox + ".varn"))),
                  box->writeOffset());
        const Content actual = contentOf(*box);
        s.closeAll();

        // Every confirmed write is in; of the later ones, a prefix may be in as well.
        Content expected = state;
        // With writes 1, 2, 3 and 5 issued and 3 the last confirmed, three are applied
        // unconditionally and 5 is tried only if the content does not match yet.
        std::size_t next = 0;
        while (next < result.issued.size() && result.issued[next].seq <= result.lastDone)
            applyReport(expected, result.issued[next++]);
        totalDone += static_cast<std::int64_t>(next);
        bool matched = expected == actual;
        // Adds one unconfirmed write at a time in issue order, so a later write found without an
        // earlier one leaves no match.
        while (!matched && next < result.issued.size()) {
            applyReport(expected, result.issued[next++]);
            matched = expected == actual;
            ++beyondConfirmed;
        }
        if (!matched) {
            std::ostringstream why;
            why << "the reopened box matches no prefix of the writes; issued "
                << result.issued.size() << ", confirmed up to " << result.lastDone << "\n";
            // By now expected holds all issued writes, so the confirmed state is rebuilt from the
            // start of the round to show which confirmed entries are missing or differ.
            Content confirmed = state;
            for (const auto& r : result.issued)
                if (r.seq <= result.lastDone) applyReport(confirmed, r);
            for (const auto& [k, v] : confirmed) {
                auto it = actual.find(k);
                if (it == actual.end())
                    why << "  missing " << k << " = " << v << "\n";
                else if (it->second != v)
                    why << "  " << k << ": " << it->second << " != " << v << "\n";
            }
            FAIL() << why.str();
        }
        // The next writer continues from what really reached the file, including unconfirmed
        // writes.
        state = actual;
    }
    // Guards against a run that passes because no write was ever confirmed.
    EXPECT_GT(totalDone, 0);
    std::cout << "[ stats    ] " << kRounds << " kills, " << totalDone << " confirmed writes, "
              << compactionLeftovers << " kills during a compaction, " << tornTails
              << " torn tails, " << beyondConfirmed << " unconfirmed writes found in the file\n";
}

}  // namespace
}  // namespace varn::faults
