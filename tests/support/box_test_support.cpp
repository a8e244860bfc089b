/*
 * Reads and writes raw file bytes, turns a box's entries into comparable text, and runs a store on
 * an executor that the caller drives. TestStore opens boxes through waitFor and closes them by
 * draining the executor; reopenContent strings these steps together to show what a box holds on
 * disk.
 */
#include "support/box_test_support.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "support/reserved_tail.h"

namespace varn::faults {

Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return varn_test::withoutReservedTail(
        Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string describeKey(const Key& key) {
    return key.isInt() ? "i:" + std::to_string(key.asInt()) : "t:" + std::string(key.asText());
}

Content contentOf(const BoxBase& box) {
    Content content;
    for (const auto& [key, value] : box.entries()) content[describeKey(key)] = describe(value);
    return content;
}

TestStore::TestStore(const std::string& home, std::shared_ptr<Env> env,
                     ManualExecutor::Background background)
    : executor(background), store(std::make_unique<BoxStore>(executor, std::move(env))) {
    store->init(home);
    store->setConsole([this](const std::string& line) { console.push_back(line); });
}

TestStore::~TestStore() {
    // An exception leaving a destructor would end the test program, so a failed close is dropped
    // here; call closeAll() directly to see it.
    try {
        closeAll();
    } catch (...) {
    }
}

std::shared_ptr<BoxBase> TestStore::open(const std::string& name) {
    return waitFor(executor, store->openBox(name));
}

void TestStore::closeAll() {
    if (!store) return;  // destroyed by the test
    auto done = store->close();
    // close() only hands back a future; draining runs the work it queued, after which a stored
    // error can be rethrown to the caller.
    executor.drain();
    if (done.hasError()) std::rethrow_exception(done.error());
}

Content reopenContent(const std::string& home, const std::string& name) {
    TestStore s(home);
    Content content = contentOf(*s.open(name));
    s.closeAll();
    return content;
}

}  // namespace varn::faults
