// The three key-value stores under measurement behind one small interface: ours (a box on a
// ManualExecutor, as an event-loop application drives it), SQLite 3 and LevelDB.
#pragma once

#include <leveldb/db.h>
#include <leveldb/options.h>
#include <leveldb/write_batch.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "storage/future.h"
#include "storage/varn.h"

namespace bench {

class Engine {
public:
    virtual ~Engine() = default;
    // One put as the application issues it.
    virtual void put(std::string_view key, std::string_view value) = 0;
    // Ends a batch of puts (every `batch` operations and at the end of a run).
    virtual void endBatch() {}
    // True if present; the value's size goes to `size`.
    virtual bool get(std::string_view key, std::size_t* size) = 0;
    // Reads every entry in key order; returns a checksum of what it touched.
    virtual std::uint64_t scan(std::size_t* entries) = 0;
    virtual void close() = 0;
};

// Ours. `drainEachOp`: the executor runs after every put, so each frame reaches the OS before
// the next call (an event loop that turns between user actions); otherwise once per batch.
class OursEngine final : public Engine {
public:
    OursEngine(const std::string& dir, bool drainEachOp)
        : m_store(m_ex), m_drainEachOp(drainEachOp) {
        m_store.init(dir);
        m_box = varn::waitFor(m_ex, m_store.openBox("bench"));
    }
    ~OursEngine() override { OursEngine::close(); }

    void put(std::string_view key, std::string_view value) override {
        (void)m_box->put(varn::Key(key), varn::Value(value));
        if (m_drainEachOp) drain();
    }
    void endBatch() override { drain(); }
    bool get(std::string_view key, std::size_t* size) override {
        auto v = m_box->get(varn::Key(key));
        if (!v) return false;
        *size = v->asText().size();
        return true;
    }
    std::uint64_t scan(std::size_t* entries) override {
        // Keys and values both, as the peers' scans read both.
        std::uint64_t sum = 0;
        std::size_t n = 0;
        m_box->forEachEntry([&](const varn::Key& key, const varn::Value& value) {
            const auto k = key.asText();
            const auto v = value.asText();
            sum += k.size() + static_cast<unsigned char>(k.back()) + v.size() +
                   static_cast<unsigned char>(v[0]);
            ++n;
        });
        *entries = n;
        return sum;
    }
    void close() override {
        if (!m_box) return;
        varn::waitFor(m_ex, m_box->close());
        m_box.reset();
    }

    [[nodiscard]] int compactions() const { return m_compactions; }
    // Wall time of the drains that ran a compaction (their writes included).
    [[nodiscard]] double compactingSeconds() const { return m_compactingSeconds; }
    [[nodiscard]] std::uint64_t fileBytes() const {
        return static_cast<std::uint64_t>(m_box->writeOffset());
    }
    [[nodiscard]] varn::BoxBase& box() { return *m_box; }

private:
    void drain() {
        const auto start = std::chrono::steady_clock::now();
        m_ex.drain();
        // A compaction is the only thing that moves the end of the file back.
        const std::int64_t end = m_box->writeOffset();
        if (end < m_lastEnd) {
            ++m_compactions;
            m_compactingSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        m_lastEnd = end;
    }

    // A compaction's copy runs on its own thread, as it does under the app's event loop.
    varn::ManualExecutor m_ex{varn::ManualExecutor::Background::Threads};
    varn::BoxStore m_store;
    std::shared_ptr<varn::BoxBase> m_box;
    bool m_drainEachOp;
    std::int64_t m_lastEnd = 0;
    int m_compactions = 0;
    double m_compactingSeconds = 0;
};

// SQLite 3 in WAL mode with synchronous=OFF, one prepared statement per kind of operation.
// `transactionPerBatch`: puts between two endBatch calls share one transaction; otherwise
// each put is its own autocommit transaction.
class SqliteEngine final : public Engine {
public:
    SqliteEngine(const std::string& dir, bool transactionPerBatch) : m_txn(transactionPerBatch) {
        if (sqlite3_open_v2((dir + "/bench.db").c_str(), &m_db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            fail("open");
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=OFF");
        exec("CREATE TABLE IF NOT EXISTS kv (k TEXT PRIMARY KEY, v TEXT NOT NULL) WITHOUT ROWID");
        prepare("INSERT OR REPLACE INTO kv (k, v) VALUES (?1, ?2)", &m_put);
        prepare("SELECT v FROM kv WHERE k = ?1", &m_get);
        prepare("SELECT k, v FROM kv ORDER BY k", &m_scan);
    }
    ~SqliteEngine() override { SqliteEngine::close(); }

    void put(std::string_view key, std::string_view value) override {
        if (m_txn && !m_inTxn) {
            exec("BEGIN");
            m_inTxn = true;
        }
        sqlite3_bind_text(m_put, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_text(m_put, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
        if (sqlite3_step(m_put) != SQLITE_DONE) fail("insert");
        sqlite3_reset(m_put);
    }
    void endBatch() override {
        if (m_inTxn) {
            exec("COMMIT");
            m_inTxn = false;
        }
    }
    bool get(std::string_view key, std::size_t* size) override {
        sqlite3_bind_text(m_get, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(m_get);
        bool found = false;
        if (rc == SQLITE_ROW) {
            (void)sqlite3_column_text(m_get, 0);
            *size = static_cast<std::size_t>(sqlite3_column_bytes(m_get, 0));
            found = true;
        } else if (rc != SQLITE_DONE) {
            fail("select");
        }
        sqlite3_reset(m_get);
        return found;
    }
    std::uint64_t scan(std::size_t* entries) override {
        std::uint64_t sum = 0;
        std::size_t n = 0;
        int rc;
        while ((rc = sqlite3_step(m_scan)) == SQLITE_ROW) {
            const auto* k = sqlite3_column_text(m_scan, 0);
            const int kn = sqlite3_column_bytes(m_scan, 0);
            const auto* v = sqlite3_column_text(m_scan, 1);
            const int vn = sqlite3_column_bytes(m_scan, 1);
            sum +=
                static_cast<std::uint64_t>(kn) + k[kn - 1] + static_cast<std::uint64_t>(vn) + v[0];
            ++n;
        }
        if (rc != SQLITE_DONE) fail("scan");
        sqlite3_reset(m_scan);
        *entries = n;
        return sum;
    }
    void close() override {
        if (!m_db) return;
        endBatch();
        for (sqlite3_stmt* s : {m_put, m_get, m_scan}) sqlite3_finalize(s);
        sqlite3_close(m_db);
        m_db = nullptr;
    }

private:
    void exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::string what = std::string(sql) + ": " + (error ? error : "?");
            sqlite3_free(error);
            throw std::runtime_error("sqlite: " + what);
        }
    }
    void prepare(const char* sql, sqlite3_stmt** stmt) {
        if (sqlite3_prepare_v2(m_db, sql, -1, stmt, nullptr) != SQLITE_OK) fail(sql);
    }
    [[noreturn]] void fail(const char* what) {
        throw std::runtime_error(std::string("sqlite ") + what + ": " + sqlite3_errmsg(m_db));
    }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_put = nullptr;
    sqlite3_stmt* m_get = nullptr;
    sqlite3_stmt* m_scan = nullptr;
    bool m_txn;
    bool m_inTxn = false;
};

// LevelDB with its default options (snappy compression, 4 MB write buffer, 8 MB block cache)
// and sync=false writes.
class LevelDbEngine final : public Engine {
public:
    explicit LevelDbEngine(const std::string& dir) {
        leveldb::Options options;
        options.create_if_missing = true;
        leveldb::DB* db = nullptr;
        check(leveldb::DB::Open(options, dir + "/leveldb", &db));
        m_db.reset(db);
    }
    void put(std::string_view key, std::string_view value) override {
        check(m_db->Put(m_write, leveldb::Slice(key.data(), key.size()),
                        leveldb::Slice(value.data(), value.size())));
    }
    bool get(std::string_view key, std::size_t* size) override {
        const leveldb::Status s =
            m_db->Get(leveldb::ReadOptions(), leveldb::Slice(key.data(), key.size()), &m_value);
        if (s.IsNotFound()) return false;
        check(s);
        *size = m_value.size();
        return true;
    }
    std::uint64_t scan(std::size_t* entries) override { return scanAll(*m_db, entries); }
    void close() override { m_db.reset(); }

    static std::uint64_t scanAll(leveldb::DB& db, std::size_t* entries) {
        std::unique_ptr<leveldb::Iterator> it(db.NewIterator(leveldb::ReadOptions()));
        std::uint64_t sum = 0;
        std::size_t n = 0;
        for (it->SeekToFirst(); it->Valid(); it->Next()) {
            const leveldb::Slice k = it->key();
            const leveldb::Slice v = it->value();
            sum += k.size() + static_cast<unsigned char>(k[k.size() - 1]) + v.size() +
                   static_cast<unsigned char>(v[0]);
            ++n;
        }
        check(it->status());
        *entries = n;
        return sum;
    }
    static void check(const leveldb::Status& s) {
        if (!s.ok()) throw std::runtime_error("leveldb: " + s.ToString());
    }

private:
    std::unique_ptr<leveldb::DB> m_db;
    leveldb::WriteOptions m_write;  // sync = false
    std::string m_value;
};

}  // namespace bench
