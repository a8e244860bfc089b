// varn_bench: the box store against SQLite 3 and LevelDB, on the same machine in one run.
//
//   varn_bench [--quick] [--dir PATH] [--only fill|churn|reads|replay|crc] [--ours-only]
//
// Every figure is printed as a row; each comparison also as "ratio <workload> vs <peer>: <x>"
// (above 1: ours is better) and each goal as "goal <name>: met|MISSED (...)".
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engines.h"
#include "harness.h"
#include "storage/crc32.h"
#include "storage/file_check.h"

using namespace bench;

namespace {

constexpr std::size_t kValueBytes = 100;
constexpr double kKeyValueBytes = KeySet::kWidth + kValueBytes;  // 116
constexpr double kMemoryGoalFactor = 2.5;

struct Config {
    bool quick = false;
    bool oursOnly = false;
    std::string only;  // one section, or all
    std::string base;  // where scratch directories go
    std::size_t entries = 100000;
    std::size_t churnOps = 1000000;
    std::size_t getOps = 1000000;
    std::vector<std::size_t> replaySizes{100000, 1000000};
    std::size_t batch = 1000;
    int repeats = 3;
    std::size_t crcBytes = std::size_t(1) << 30;

    [[nodiscard]] bool runs(const char* section) const { return only.empty() || only == section; }
};

// Figures by "workload/engine", kept for the ratios and goals at the end.
std::map<std::string, double> g_figures;
std::vector<std::pair<std::string, double>> g_ratios;  // in print order

void record(const std::string& workload, const std::string& engine, double value) {
    g_figures[workload + "/" + engine] = value;
}
bool has(const std::string& workload, const std::string& engine) {
    return g_figures.count(workload + "/" + engine) > 0;
}
double figure(const std::string& workload, const std::string& engine) {
    return g_figures.at(workload + "/" + engine);
}

void row(const std::string& workload, const std::string& engine, double value, const char* unit,
         const std::string& extra = {}) {
    std::printf("  %-22s %-20s %14.0f %-7s %s\n", workload.c_str(), engine.c_str(), value, unit,
                extra.c_str());
    std::fflush(stdout);
}

std::string cpuNote(double cpuSeconds, std::size_t ops) {
    char text[64];
    std::snprintf(text, sizeof text, "cpu %.2f us/op", cpuSeconds * 1e6 / static_cast<double>(ops));
    return text;
}

// Ours over the peer where more is better (throughput). `label` names the workload in the
// ratio line; empty: the workload itself.
void ratioHigher(const std::string& workload, const std::string& ours, const std::string& peer,
                 const std::string& label = {}) {
    if (!has(workload, ours) || !has(workload, peer)) return;
    g_ratios.emplace_back("ratio " + (label.empty() ? workload : label) + " vs " + peer,
                          figure(workload, ours) / figure(workload, peer));
}
// The peer over ours where less is better (latency, bytes, seconds).
void ratioLower(const std::string& workload, const std::string& ours, const std::string& peer,
                const std::string& label = {}) {
    if (!has(workload, ours) || !has(workload, peer)) return;
    g_ratios.emplace_back("ratio " + (label.empty() ? workload : label) + " vs " + peer,
                          figure(workload, peer) / figure(workload, ours));
}

struct EngineKind {
    std::string name;
    bool ours;
    std::string reader;  // name under which its reads are reported; empty: reads not measured
    std::function<std::unique_ptr<Engine>(const std::string&)> make;
};

std::vector<EngineKind> engineKinds(const Config& config) {
    std::vector<EngineKind> kinds{
        {"ours", true, "ours",
         [](const std::string& d) { return std::make_unique<OursEngine>(d, true); }},
        {"ours-batch1000", true, "",
         [](const std::string& d) { return std::make_unique<OursEngine>(d, false); }},
    };
    if (!config.oursOnly) {
        kinds.push_back({"sqlite-autocommit", false, "sqlite", [](const std::string& d) {
                             return std::make_unique<SqliteEngine>(d, false);
                         }});
        kinds.push_back({"sqlite-txn1000", false, "", [](const std::string& d) {
                             return std::make_unique<SqliteEngine>(d, true);
                         }});
        kinds.push_back({"leveldb", false, "leveldb",
                         [](const std::string& d) { return std::make_unique<LevelDbEngine>(d); }});
    }
    return kinds;
}

void expect(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error("check failed: " + what);
}

// Puts key order[n] with value n for every n, ending a batch every `batch` puts.
void fillAll(Engine& e, const KeySet& keys, const ValuePool& values,
             const std::vector<std::uint32_t>& order, std::size_t batch) {
    for (std::size_t n = 0; n < order.size(); ++n) {
        e.put(keys[order[n]], values[n]);
        if ((n + 1) % batch == 0) e.endBatch();
    }
    e.endBatch();
}

// ---------------------------------------------------------------------------------------

void benchFill(const Config& config, const KeySet& keys, const ValuePool& values) {
    std::printf("\n[1] fill %zu entries (16-byte keys, 100-byte values)\n", config.entries);
    Rng rng(7);
    std::vector<std::uint32_t> sequential = identity(config.entries);
    std::vector<std::uint32_t> random = sequential;
    shuffle(random, rng);
    for (const auto& [workload, order] :
         {std::pair<std::string, const std::vector<std::uint32_t>*>{"fill-seq", &sequential},
          {"fill-random", &random}}) {
        for (const EngineKind& kind : engineKinds(config)) {
            ScratchDir dir(config.base, "fill");
            auto e = kind.make(dir.str());
            const double cpu0 = processCpuSeconds();
            const auto start = Clock::now();
            fillAll(*e, keys, values, *order, config.batch);
            const double secs = secondsSince(start);
            const double cpu = processCpuSeconds() - cpu0;
            for (std::size_t n = 0; n < order->size(); n += order->size() / 97 + 1) {
                std::size_t size = 0;
                expect(e->get(keys[(*order)[n]], &size) && size == kValueBytes,
                       workload + " content");
            }
            e->close();
            const double opsPerSec = static_cast<double>(config.entries) / secs;
            record(workload, kind.name, opsPerSec);
            record(workload + "-cpu", kind.name, static_cast<double>(config.entries) / cpu);
            row(workload, kind.name, opsPerSec, "ops/s", cpuNote(cpu, config.entries));
        }
    }
}

void benchReads(const Config& config, Engine& e, const std::string& reader, const KeySet& present,
                const KeySet& absent) {
    Rng rng(11);
    std::vector<std::uint32_t> picks(config.getOps);
    for (auto& p : picks) p = rng.below(present.size());
    for (const auto& [workload, keys, wantFound] :
         {std::tuple<std::string, const KeySet*, bool>{"get-present", &present, true},
          {"get-absent", &absent, false}}) {
        std::size_t found = 0, bytes = 0;
        const double cpu0 = processCpuSeconds();
        const auto start = Clock::now();
        for (std::uint32_t i : picks) {
            std::size_t size = 0;
            if (e.get((*keys)[i], &size)) {
                ++found;
                bytes += size;
            }
        }
        const double secs = secondsSince(start);
        const double cpu = processCpuSeconds() - cpu0;
        expect(found == (wantFound ? picks.size() : 0), workload + " found count");
        expect(bytes == found * kValueBytes, workload + " value sizes");
        const double opsPerSec = static_cast<double>(picks.size()) / secs;
        record(workload, reader, opsPerSec);
        record(workload + "-cpu", reader, static_cast<double>(picks.size()) / cpu);
        row(workload, reader, opsPerSec, "ops/s", cpuNote(cpu, picks.size()));
    }
    std::vector<double> times;
    for (int r = 0; r < 5; ++r) {
        std::size_t entries = 0;
        const auto start = Clock::now();
        const std::uint64_t sum = e.scan(&entries);
        times.push_back(secondsSince(start));
        expect(entries == present.size() && sum > 0, "scan entry count");
    }
    const double entriesPerSec = static_cast<double>(present.size()) / median(times);
    record("scan", reader, entriesPerSec);
    row("scan", reader, entriesPerSec, "ent/s", "(median of 5 full scans)");
}

void benchChurn(const Config& config, const KeySet& keys, const KeySet& absent,
                const ValuePool& values) {
    std::printf(
        "\n[2] churn: %zu random overwrites of %zu keys, compaction on"
        " (+ [3] reads on the churned data)\n",
        config.churnOps, config.entries);
    Rng rng(23);
    std::vector<std::uint32_t> preload = identity(config.entries);
    shuffle(preload, rng);
    std::vector<std::uint32_t> targets(config.churnOps);
    for (auto& t : targets) t = rng.below(config.entries);

    for (const EngineKind& kind : engineKinds(config)) {
        ScratchDir dir(config.base, "churn");
        auto e = kind.make(dir.str());
        fillAll(*e, keys, values, preload, config.batch);
        std::vector<std::size_t> expected(config.entries);  // value number per key
        for (std::size_t n = 0; n < preload.size(); ++n) expected[preload[n]] = n;

        Latencies latencies;
        latencies.reserve(targets.size());
        const double cpu0 = processCpuSeconds();
        const auto start = Clock::now();
        for (std::size_t n = 0; n < targets.size(); ++n) {
            const auto a = Clock::now();
            const std::size_t v = config.entries + n;
            e->put(keys[targets[n]], values[v]);
            if ((n + 1) % config.batch == 0) e->endBatch();
            latencies.add(nanosBetween(a, Clock::now()));
            expected[targets[n]] = v;
        }
        e->endBatch();
        const double secs = secondsSince(start);
        const double cpu = processCpuSeconds() - cpu0;
        const double opsPerSec = static_cast<double>(targets.size()) / secs;
        const double p99 = latencies.percentileMicros(99);
        char extra[200];
        std::snprintf(extra, sizeof extra, "p50 %.2f us, p99 %.2f us, p99.9 %.2f us, max %.0f us",
                      latencies.percentileMicros(50), p99, latencies.percentileMicros(99.9),
                      latencies.percentileMicros(100));
        std::string note = cpuNote(cpu, targets.size()) + ", " + extra;
        if (kind.ours) {
            const auto& ours = static_cast<OursEngine&>(*e);
            char text[120];
            std::snprintf(text, sizeof text, ", %d compactions taking %.2f s (%.0f%% of the run)",
                          ours.compactions(), ours.compactingSeconds(),
                          100.0 * ours.compactingSeconds() / secs);
            note += text;
        }
        record("churn", kind.name, opsPerSec);
        record("churn-cpu", kind.name, static_cast<double>(targets.size()) / cpu);
        record("churn-p99", kind.name, p99);
        record("churn-p99.9", kind.name, latencies.percentileMicros(99.9));
        record("churn-max", kind.name, latencies.percentileMicros(100));
        row("churn", kind.name, opsPerSec, "ops/s", note);

        if (!kind.reader.empty()) benchReads(config, *e, kind.reader, keys, absent);
        e->close();
        const auto bytes = static_cast<double>(directoryBytes(dir.str()));
        record("churn-disk", kind.name, bytes);
        row("churn-disk", kind.name, bytes / 1e6, "MB", "(files after close)");

        if (kind.ours) {
            // What reached the file is what the application wrote.
            OursEngine reopened(dir.str(), false);
            expect(reopened.box().length() == config.entries, "entries after reopen");
            for (std::size_t i = 0; i < config.entries; i += 101) {
                auto v = reopened.box().get(varn::Key(keys[i]));
                expect(v && v->asText() == values[expected[i]], "value after reopen");
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Replay

// Floor: read the file front to back in 1 MiB pieces (the replay's own window) and CRC it.
double readAndCrcSeconds(const std::string& path, std::uint32_t* crc) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    expect(fd >= 0, "open " + path);
    std::vector<std::uint8_t> buffer(1 << 20);
    const auto start = Clock::now();
    std::uint32_t c = 0;
    std::uint64_t offset = 0;
    ssize_t n;
    while ((n = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset))) > 0) {
        c = varn::crc32(c, buffer.data(), static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
    const double secs = secondsSince(start);
    ::close(fd);
    *crc = c;
    return secs;
}

struct ChildFigures {
    double seconds = 0;
    double hwmKb = 0;
    double rssKb = 0;
};

ChildFigures runChildren(const Config& config, const std::vector<std::string>& args,
                         std::size_t wantEntries) {
    std::vector<double> secs, hwm, rss;
    for (int r = 0; r < config.repeats; ++r) {
        const std::string out = runSelf(args);
        expect(static_cast<std::size_t>(field(out, "entries")) == wantEntries,
               "entries replayed: " + out);
        secs.push_back(field(out, "ns") / 1e9);
        hwm.push_back(field(out, "hwm_kb"));
        rss.push_back(field(out, "rss_kb"));
    }
    return {median(secs), median(hwm), median(rss)};
}

void benchReplay(const Config& config, const ValuePool& values) {
    std::printf("\n[4] open/replay (page cache warm; median of %d runs, each in a fresh process)\n",
                config.repeats);
    const double baselineKb = field(runSelf({"--child", "baseline"}), "hwm_kb");
    std::printf("  baseline process peak RSS: %.0f kB\n", baselineKb);
    for (std::size_t n : config.replaySizes) {
        const KeySet keys(n, 1, 0);
        for (int deadPercent : {0, 50}) {
            const std::string tag = (n >= 1000000 ? std::to_string(n / 1000000) + "m"
                                                  : std::to_string(n / 1000) + "k") +
                                    "-" + std::to_string(deadPercent) + "dead";
            const std::string workload = "replay-" + tag;
            ScratchDir dir(config.base, "replay");
            const std::string oursDir = dir.file("ours");
            const std::string levelDir = dir.file("level");
            const std::string sqliteDir = dir.file("sqlite");
            std::filesystem::create_directories(oursDir);
            std::filesystem::create_directories(levelDir);
            std::filesystem::create_directories(sqliteDir);

            // With 50 % dead frames every key is written twice, the copies interleaved; the
            // second write of each key is the live one.
            Rng rng(31 + n + static_cast<std::size_t>(deadPercent));
            std::vector<std::uint32_t> order = identity(n);
            if (deadPercent == 50) order.insert(order.end(), order.begin(), order.end());
            shuffle(order, rng);
            {
                OursEngine e(oursDir, false);
                e.box().setCompactionStrategy([](std::int64_t, std::int64_t) { return false; });
                fillAll(e, keys, values, order, config.batch);
            }
            if (!config.oursOnly) {
                leveldb::Options options;
                options.create_if_missing = true;
                leveldb::DB* raw = nullptr;
                LevelDbEngine::check(leveldb::DB::Open(options, levelDir + "/leveldb", &raw));
                std::unique_ptr<leveldb::DB> db(raw);
                leveldb::WriteBatch batch;
                for (std::size_t i = 0; i < order.size(); ++i) {
                    const auto k = keys[order[i]];
                    const auto v = values[i];
                    batch.Put(leveldb::Slice(k.data(), k.size()),
                              leveldb::Slice(v.data(), v.size()));
                    if ((i + 1) % config.batch == 0 || i + 1 == order.size()) {
                        LevelDbEngine::check(db->Write(leveldb::WriteOptions(), &batch));
                        batch.Clear();
                    }
                }
                db.reset();
                // One open first, so that the log left by the writes is recovered before the
                // measured opens (each of those would otherwise find a different layout).
                LevelDbEngine::check(leveldb::DB::Open(options, levelDir + "/leveldb", &raw));
                db.reset(raw);
                std::size_t entries = 0;
                LevelDbEngine::scanAll(*db, &entries);
                db.reset();
                expect(entries == n, "leveldb entries");
                // SQLite replaces a row in place: its file holds the live state only.
                SqliteEngine sqlite(sqliteDir, true);
                fillAll(sqlite, keys, values, order, config.batch);
                sqlite.close();
            }

            const std::string boxFile = oursDir + "/bench.varn";
            const auto fileBytes = static_cast<double>(std::filesystem::file_size(boxFile));
            std::uint32_t crc = 0;
            readAndCrcSeconds(boxFile, &crc);  // warms the page cache
            std::vector<double> floorTimes;
            for (int r = 0; r < config.repeats; ++r)
                floorTimes.push_back(readAndCrcSeconds(boxFile, &crc));
            const double floorSecs = median(floorTimes);

            const ChildFigures ours = runChildren(config, {"--child", "replay", oursDir}, n);
            // Where the replay's time goes: the frames read, checked and decoded, then dropped
            // at once (no index); the rest of the replay is building the index.
            const ChildFigures parse =
                runChildren(config, {"--child", "parse", oursDir}, order.size());
            const double oursMBps = fileBytes / 1e6 / ours.seconds;
            const double floorMBps = fileBytes / 1e6 / floorSecs;
            record(workload, "ours", oursMBps);
            record(workload, "read-crc-floor", floorMBps);
            record(workload + "-seconds", "ours", ours.seconds);
            char extra[200];
            std::snprintf(extra, sizeof extra, "%.1f MB file, %.3f s", fileBytes / 1e6,
                          ours.seconds);
            row(workload, "ours", oursMBps, "MB/s", extra);
            std::snprintf(extra, sizeof extra,
                          "%.3f s (keeps nothing: a measurement, no longer a goal)", floorSecs);
            row(workload, "read-crc-floor", floorMBps, "MB/s", extra);
            std::snprintf(extra, sizeof extra,
                          "%.3f s: read, CRC and decode every frame, build no index (%.0f%% of "
                          "the replay)",
                          parse.seconds, 100.0 * parse.seconds / ours.seconds);
            row(workload, "ours-decode-only", fileBytes / 1e6 / parse.seconds, "MB/s", extra);

            const double peakPerEntry = (ours.hwmKb - baselineKb) * 1024.0 / static_cast<double>(n);
            const double afterPerEntry =
                (ours.rssKb - baselineKb) * 1024.0 / static_cast<double>(n);
            record("memory-" + tag, "ours", peakPerEntry);
            std::snprintf(extra, sizeof extra,
                          "peak RSS delta per live entry (%.2fx key+value; %.0f B/entry resident "
                          "after open)",
                          peakPerEntry / kKeyValueBytes, afterPerEntry);
            row("memory-" + tag, "ours", peakPerEntry, "B", extra);

            if (!config.oursOnly) {
                // The peers holding what a box holds after it opens: every key and value
                // copied into memory. These are the goals.
                const std::string count = std::to_string(n);
                const std::pair<const char*, std::string> copies[] = {
                    {"leveldb-open-copy", levelDir}, {"sqlite-select-copy", sqliteDir}};
                for (const auto& [peer, peerDir] : copies) {
                    const ChildFigures copy =
                        runChildren(config, {"--child", peer, peerDir, count}, n);
                    record(workload + "-seconds", peer, copy.seconds);
                    const double copyPerEntry =
                        (copy.hwmKb - baselineKb) * 1024.0 / static_cast<double>(n);
                    std::snprintf(extra, sizeof extra,
                                  "%.3f s; peak RSS delta %.0f B/entry (ours %.0f B/entry)",
                                  copy.seconds, copyPerEntry, peakPerEntry);
                    row(workload, peer, fileBytes / 1e6 / copy.seconds, "MB/s", extra);
                    ratioLower(workload + "-seconds", "ours", peer, workload);
                    g_ratios.emplace_back("ratio memory-" + tag + " vs " + peer,
                                          copyPerEntry / peakPerEntry);
                }
                const ChildFigures level =
                    runChildren(config, {"--child", "leveldb-open-scan", levelDir}, n);
                record(workload + "-seconds", "leveldb-open-scan", level.seconds);
                const double levelBytes = static_cast<double>(directoryBytes(levelDir));
                std::snprintf(extra, sizeof extra,
                              "%.3f s, %.1f MB on disk; same data as ours (rate over our file "
                              "size); peak RSS delta %.0f B/entry",
                              level.seconds, levelBytes / 1e6,
                              (level.hwmKb - baselineKb) * 1024.0 / static_cast<double>(n));
                row(workload, "leveldb-open-scan", fileBytes / 1e6 / level.seconds, "MB/s",
                    extra + std::string(" (keeps nothing: a measurement, no longer a goal)"));
            }
            ratioLower(workload + "-seconds", "ours", "leveldb-open-scan", workload);
            ratioHigher(workload, "ours", "read-crc-floor");
            g_ratios.emplace_back("ratio memory-" + tag + " vs 2.5x-key-value",
                                  kMemoryGoalFactor * kKeyValueBytes / peakPerEntry);
        }
    }
}

// ---------------------------------------------------------------------------------------
// CRC-32

std::uint32_t referenceCrc32(const void* data, std::size_t size) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t b = 0; b < 256; ++b) {
            std::uint32_t c = b;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            t[b] = c;
        }
        return t;
    }();
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) c = (c >> 8) ^ table[(c ^ p[i]) & 0xFF];
    return ~c;
}

void benchCrc(const Config& config) {
    std::printf("\n[5] CRC-32: slicing-by-16 against a byte-at-a-time table\n");
    std::vector<std::uint8_t> buffer((1 << 20) + 64);
    Rng rng(99);
    for (auto& b : buffer) b = static_cast<std::uint8_t>(rng.next());

    expect(varn::crc32("123456789", 9) == 0xCBF43926u, "crc32 check value");
    expect(referenceCrc32("123456789", 9) == 0xCBF43926u, "reference check value");
    for (int i = 0; i < 2000; ++i) {
        const std::size_t offset = rng.below(64);
        const std::size_t size = i < 1000 ? rng.below(300) : rng.below(1 << 20);
        const std::uint8_t* p = buffer.data() + offset;
        const std::uint32_t want = referenceCrc32(p, size);
        expect(varn::crc32(p, size) == want, "crc32 equals the reference");
        const std::size_t cut = size ? rng.below(size) : 0;
        expect(varn::crc32(varn::crc32(p, cut), p + cut, size - cut) == want, "crc32 continues");
    }
    std::printf("  2000 random buffers (0 B to 1 MiB, unaligned): both give the same CRCs\n");

    volatile std::uint32_t sink = 0;
    auto throughput = [&](const char* name, std::size_t piece, std::size_t total,
                          std::uint32_t (*fn)(const void*, std::size_t)) {
        std::vector<double> rates;
        for (int r = 0; r < 3; ++r) {
            const std::size_t rounds = total / piece;
            const auto start = Clock::now();
            std::uint32_t acc = 0;
            for (std::size_t i = 0; i < rounds; ++i)
                acc ^= fn(buffer.data() + (i * 64) % ((1 << 20) - piece + 1), piece);
            rates.push_back(static_cast<double>(rounds * piece) / 1e6 / secondsSince(start));
            sink = sink ^ acc;
        }
        const double rate = median(rates);
        record(name, fn == referenceCrc32 ? "table-reference" : "ours", rate);
        row(name, fn == referenceCrc32 ? "table-reference" : "ours", rate, "MB/s");
    };
    auto ours = [](const void* p, std::size_t n) { return varn::crc32(p, n); };
    throughput("crc32-1MiB", 1 << 20, config.crcBytes, ours);
    throughput("crc32-1MiB", 1 << 20, config.crcBytes / 8, referenceCrc32);
    throughput("crc32-131B", 131, config.crcBytes / 4, ours);  // one frame of these tests
    throughput("crc32-131B", 131, config.crcBytes / 16, referenceCrc32);
    ratioHigher("crc32-1MiB", "ours", "table-reference");
    ratioHigher("crc32-131B", "ours", "table-reference");
}

// ---------------------------------------------------------------------------------------

void goal(const std::string& name, const std::vector<std::string>& ratioNames, double atLeast,
          bool isGoal = true) {
    double worst = 0;
    std::string worstName;
    bool any = false;
    for (const auto& [n, v] : g_ratios) {
        for (const auto& want : ratioNames) {
            if (n == "ratio " + want && (!any || v < worst)) {
                worst = v;
                worstName = want;
                any = true;
            }
        }
    }
    if (!any) return;
    if (!isGoal) {
        std::printf("measurement %s (no longer a goal): worst %s = %.2f, old goal %.2f\n",
                    name.c_str(), worstName.c_str(), worst, atLeast);
        return;
    }
    std::printf("goal %s: %s (worst %s = %.2f, goal %.2f)\n", name.c_str(),
                worst >= atLeast ? "met" : "MISSED", worstName.c_str(), worst, atLeast);
}
void measurement(const std::string& name, const std::vector<std::string>& ratioNames,
                 double oldGoal) {
    goal(name, ratioNames, oldGoal, false);
}

void printRatiosAndGoals(const Config& config) {
    // Puts and reads first, then replay and CRC (recorded as they ran), then the CPU ratios.
    auto recordedEarlier = std::move(g_ratios);
    g_ratios.clear();
    // Headline: ours with the executor drained after every operation.
    for (const char* w : {"fill-seq", "fill-random", "churn"}) {
        for (const char* peer : {"leveldb", "sqlite-autocommit", "sqlite-txn1000"})
            ratioHigher(w, "ours", peer);
        // The same with one drain per 1000 operations.
        for (const char* peer : {"leveldb", "sqlite-autocommit", "sqlite-txn1000"})
            ratioHigher(w, "ours-batch1000", peer, std::string(w) + "-batched");
    }
    ratioLower("churn-p99", "ours", "leveldb");
    ratioLower("churn-p99", "ours", "sqlite-autocommit");
    ratioLower("churn-p99", "ours-batch1000", "sqlite-txn1000", "churn-p99-batched");
    // Batched, the slowest operations are the drains of 1000 writes: not a tail to compare.
    for (const char* tail : {"churn-p99.9", "churn-max"}) ratioLower(tail, "ours", "leveldb");
    ratioLower("churn-disk", "ours", "leveldb");
    ratioLower("churn-disk", "ours", "sqlite-autocommit");
    for (const char* w : {"get-present", "get-absent", "scan"})
        for (const char* peer : {"leveldb", "sqlite"}) ratioHigher(w, "ours", peer);
    g_ratios.insert(g_ratios.end(), recordedEarlier.begin(), recordedEarlier.end());
    // The same comparisons by CPU time of the whole process, steadier on a shared machine.
    for (const char* w : {"fill-seq-cpu", "fill-random-cpu", "churn-cpu"})
        for (const char* peer : {"leveldb", "sqlite-autocommit", "sqlite-txn1000"})
            ratioHigher(w, "ours", peer);
    for (const char* w : {"get-present-cpu", "get-absent-cpu"})
        for (const char* peer : {"leveldb", "sqlite"}) ratioHigher(w, "ours", peer);

    std::printf("\nRatios (above 1: ours is better; \"ours\" drains after every operation)\n");
    for (const auto& [name, value] : g_ratios) std::printf("%s: %.2f\n", name.c_str(), value);

    std::printf("\nGoals\n");
    // Puts one at a time (the executor drained after each) and drained once per 1000.
    goal("puts-1.5x-leveldb", {"fill-seq vs leveldb", "fill-random vs leveldb"}, 1.5);
    goal("puts-batched-3x-leveldb",
         {"fill-seq-batched vs leveldb", "fill-random-batched vs leveldb"}, 3);
    goal("churn-1x-leveldb", {"churn vs leveldb"}, 1);
    goal("churn-p99-1x-leveldb", {"churn-p99 vs leveldb"}, 1);
    // The slowest operations may take at most twice LevelDB's.
    goal("churn-tail-half-leveldb", {"churn-p99.9 vs leveldb", "churn-max vs leveldb"}, 0.5);
    goal("churn-disk-1x-leveldb", {"churn-disk vs leveldb"}, 1);
    goal("gets-1x-leveldb", {"get-present vs leveldb", "get-absent vs leveldb"}, 1);
    goal("scans-1x-leveldb", {"scan vs leveldb"}, 1);
    std::vector<std::string> vsLevelCopy, vsSqliteCopy, vsLevel, vsFloor, memory;
    for (std::size_t n : config.replaySizes) {
        for (const char* dead : {"0dead", "50dead"}) {
            const std::string tag = (n >= 1000000 ? std::to_string(n / 1000000) + "m"
                                                  : std::to_string(n / 1000) + "k") +
                                    "-" + dead;
            vsLevelCopy.push_back("replay-" + tag + " vs leveldb-open-copy");
            vsSqliteCopy.push_back("replay-" + tag + " vs sqlite-select-copy");
            vsLevel.push_back("replay-" + tag + " vs leveldb-open-scan");
            vsFloor.push_back("replay-" + tag + " vs read-crc-floor");
            memory.push_back("memory-" + tag + " vs 2.5x-key-value");
        }
    }
    goal("replay-1x-leveldb-open-copy", vsLevelCopy, 1);
    goal("replay-1x-sqlite-select-copy", vsSqliteCopy, 1);
    // Peers that keep nothing in memory: shown, no longer goals.
    measurement("replay-1x-leveldb-open-scan", vsLevel, 1);
    measurement("replay-third-of-read-crc-floor", vsFloor, 1.0 / 3.0);
    goal("crc32-4x-table", {"crc32-1MiB vs table-reference"}, 4);
    goal("memory-2.5x-key-value", memory, 1);
}

// ---------------------------------------------------------------------------------------
// Child processes: one replay each, so that peak memory is that of the replay alone.

int childMain(int argc, char** argv) {
    const std::string what = argv[2];
    if (what == "baseline") {
        varn::ManualExecutor ex;
        varn::BoxStore store(ex);
        store.init("/nonexistent");
        std::printf("hwm_kb=%ld rss_kb=%ld\n", procStatusKb("VmHWM"), procStatusKb("VmRSS"));
        return 0;
    }
    if (argc < 4) return 2;
    const std::string dir = argv[3];
    if (what == "replay") {
        varn::ManualExecutor ex;
        varn::BoxStore store(ex);
        store.init(dir);
        const auto start = Clock::now();
        auto box = varn::waitFor(ex, store.openBox("bench"));
        const auto end = Clock::now();
        std::printf("ns=%" PRIu64 " entries=%zu hwm_kb=%ld rss_kb=%ld\n", nanosBetween(start, end),
                    box->length(), procStatusKb("VmHWM"), procStatusKb("VmRSS"));
        varn::waitFor(ex, box->close());
        return 0;
    }
    if (what == "parse") {
        varn::ManualExecutor ex;
        varn::BoxStore store(ex);
        auto file = store.env().openFile(dir + "/bench.varn", varn::OpenMode::Read);
        const auto start = Clock::now();
        const varn::ScanResult result =
            varn::scanFrames(*file, file->size(), &store, [](varn::Frame&&) {});
        const auto end = Clock::now();
        std::printf("ns=%" PRIu64 " entries=%" PRIu64 " hwm_kb=%ld rss_kb=%ld\n",
                    nanosBetween(start, end), result.frames, procStatusKb("VmHWM"),
                    procStatusKb("VmRSS"));
        return 0;
    }
    if (what == "leveldb-open-copy" || what == "sqlite-select-copy") {
        // What a box holds after it opens: every key and value, in memory.
        const std::size_t expected = argc > 4 ? std::stoul(argv[4]) : 0;
        const auto start = Clock::now();
        std::vector<std::pair<std::string, std::string>> copy;
        copy.reserve(expected);
        if (what == "leveldb-open-copy") {
            leveldb::Options options;
            leveldb::DB* raw = nullptr;
            LevelDbEngine::check(leveldb::DB::Open(options, dir + "/leveldb", &raw));
            std::unique_ptr<leveldb::DB> db(raw);
            std::unique_ptr<leveldb::Iterator> it(db->NewIterator(leveldb::ReadOptions()));
            for (it->SeekToFirst(); it->Valid(); it->Next())
                copy.emplace_back(it->key().ToString(), it->value().ToString());
            LevelDbEngine::check(it->status());
        } else {
            sqlite3* db = nullptr;
            sqlite3_stmt* select = nullptr;
            if (sqlite3_open_v2((dir + "/bench.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
                    SQLITE_OK ||
                sqlite3_prepare_v2(db, "SELECT k, v FROM kv", -1, &select, nullptr) != SQLITE_OK)
                throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db));
            int rc;
            while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
                const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
                const auto kn = static_cast<std::size_t>(sqlite3_column_bytes(select, 0));
                const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
                const auto vn = static_cast<std::size_t>(sqlite3_column_bytes(select, 1));
                copy.emplace_back(std::string(k, kn), std::string(v, vn));
            }
            if (rc != SQLITE_DONE)
                throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db));
            sqlite3_finalize(select);
            sqlite3_close(db);
        }
        const auto end = Clock::now();
        std::printf("ns=%" PRIu64 " entries=%zu hwm_kb=%ld rss_kb=%ld\n", nanosBetween(start, end),
                    copy.size(), procStatusKb("VmHWM"), procStatusKb("VmRSS"));
        return 0;
    }
    if (what == "leveldb-open-scan") {
        const auto start = Clock::now();
        leveldb::Options options;
        leveldb::DB* raw = nullptr;
        LevelDbEngine::check(leveldb::DB::Open(options, dir + "/leveldb", &raw));
        std::unique_ptr<leveldb::DB> db(raw);
        std::size_t entries = 0;
        LevelDbEngine::scanAll(*db, &entries);
        const auto end = Clock::now();
        std::printf("ns=%" PRIu64 " entries=%zu hwm_kb=%ld rss_kb=%ld\n", nanosBetween(start, end),
                    entries, procStatusKb("VmHWM"), procStatusKb("VmRSS"));
        return 0;
    }
    return 2;
}

int usage() {
    std::fprintf(stderr,
                 "usage: varn_bench [--quick] [--dir PATH] [--only fill|churn|reads|replay|crc]"
                 " [--ours-only]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--child") return childMain(argc, argv);

    Config config;
    config.base = std::filesystem::temp_directory_path().string();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick")
            config.quick = true;
        else if (arg == "--ours-only")
            config.oursOnly = true;
        else if (arg == "--dir" && i + 1 < argc)
            config.base = argv[++i];
        else if (arg == "--only" && i + 1 < argc)
            config.only = argv[++i];
        else
            return usage();
    }
    if (config.quick) {
        config.entries /= 10;
        config.churnOps /= 10;
        config.getOps /= 10;
        for (auto& n : config.replaySizes) n /= 10;
        config.crcBytes /= 10;
    }

    std::printf("varn_bench%s: SQLite %s, LevelDB %d.%d, %ld cores, scratch in %s\n",
                config.quick ? " --quick" : "", sqlite3_libversion(), leveldb::kMajorVersion,
                leveldb::kMinorVersion, sysconf(_SC_NPROCESSORS_ONLN), config.base.c_str());
    std::printf(
        "\"ours\" drains the executor after every operation (each frame reaches the OS "
        "before the next call);\n\"ours-batch1000\" drains once per 1000 operations.\n");

    try {
        const KeySet present(config.entries, 2, 0);  // even numbers
        const KeySet absent(config.entries, 2, 1);   // odd numbers, between the present keys
        const ValuePool values(4099, kValueBytes, 5);
        const auto start = Clock::now();
        if (config.runs("fill")) benchFill(config, present, values);
        if (config.runs("churn") || config.runs("reads"))
            benchChurn(config, present, absent, values);
        if (config.runs("replay")) benchReplay(config, values);
        if (config.runs("crc")) benchCrc(config);
        printRatiosAndGoals(config);
        std::printf("\ntotal %.1f s\n", secondsSince(start));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varn_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
