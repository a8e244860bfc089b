// A writer process killed with TerminateProcess at a random moment, again and again on one
// box: after each kill the box opens with every write the writer saw confirmed, plus at most
// the one it was making. The kills land during appends and during compactions' swaps.

#include <filesystem>
#include <iostream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "child_process.h"
#include "journal.h"
#include "storage/varn.h"
#include "support/box_test_support.h"

namespace varn::windows_test {
namespace {

namespace fs = std::filesystem;

faults::Content contentOf(const JournalState& state) {
    faults::Content content;
    for (const auto& [key, value] : state)
        content[faults::describeKey(Key(key))] = describe(Value(value));
    return content;
}

TEST(Win32Crash, ConfirmedWritesSurviveTerminateProcess) {
    constexpr int kRounds = 8;
    varn_test::TempDir dir("varn_terminate");
    std::mt19937 rng(20261216);
    JournalState state;  // the box's content after the writes confirmed so far
    std::int64_t nextSeq = 1;
    std::int64_t confirmedTotal = 0;
    int inFlightLanded = 0;
    int duringCompaction = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ChildProcess writer({"--write-journal", dir.str(), std::to_string(nextSeq)});
        // Kill after a random number of confirmations; the writer goes on meanwhile, so the
        // kill lands at no particular step.
        const int waitFor = 20 + static_cast<int>(rng() % 300);
        std::int64_t lastConfirmed = nextSeq - 1;
        for (int i = 0; i < waitFor; ++i) {
            std::int64_t seq = 0;
            ASSERT_TRUE(writer.read(&seq, sizeof seq)) << "the writer stopped after " << i;
            ASSERT_EQ(seq, lastConfirmed + 1);
            lastConfirmed = seq;
        }
        writer.terminate();
        // Confirmations already in the pipe count as well.
        for (std::int64_t seq = 0; writer.read(&seq, sizeof seq);) {
            ASSERT_EQ(seq, lastConfirmed + 1);
            lastConfirmed = seq;
        }
        for (std::int64_t seq = nextSeq; seq <= lastConfirmed; ++seq) apply(state, seq);
        confirmedTotal += lastConfirmed - nextSeq + 1;

        if (fs::exists(dir.path() / (std::string(kJournalBox) + ".varnc"))) ++duringCompaction;
        // The next write may or may not have reached the file; nothing else may differ.
        JournalState withNext = state;
        apply(withNext, lastConfirmed + 1);
        const faults::Content found = faults::reopenContent(dir.str(), kJournalBox);
        if (found == contentOf(withNext)) {
            state = withNext;
            ++inFlightLanded;
        } else {
            ASSERT_EQ(found, contentOf(state)) << "confirmed writes were lost";
        }
        EXPECT_FALSE(fs::exists(dir.path() / (std::string(kJournalBox) + ".varnc")))
            << "the reopen left the compaction file";
        nextSeq = lastConfirmed + 2;  // the unconfirmed write's number is not reused
    }
    std::cout << "[ stats    ] " << kRounds << " kills, " << confirmedTotal << " confirmed writes, "
              << inFlightLanded << " unconfirmed writes landed, " << duringCompaction
              << " kills left a compaction file\n";
}

}  // namespace
}  // namespace varn::windows_test
