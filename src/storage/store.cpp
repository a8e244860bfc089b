#include "storage/store.h"

#include <cstdio>

#include "storage/builtin_adapters.h"
#include "storage/format.h"

namespace varn {

using namespace format;

std::string lowerBoxName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// ---------------------------------------------------------------------------------------
// BoxStore

BoxStore::BoxStore(Executor& executor, std::shared_ptr<Env> env)
    : m_executor(executor), m_env(std::move(env)) {
    registerResolved(makeDateTimeWithZoneAdapter(), kTagDateTimeWithZone);
    registerResolved(makeLocalDateTimeAdapter(), kTagDateTime);
    registerResolved(makeBigIntAdapter(), kTagBigInt);
}

BoxStore::~BoxStore() {
    // Boxes may outlive the store in their owners' hands; release their files and locks now,
    // while the environment they came from still exists. Changes already made in memory,
    // and closings already begun, still reach the files.
    std::vector<std::shared_ptr<BoxBase>> boxes = m_closingBoxes;
    for (auto& [name, box] : m_openBoxes) boxes.push_back(box);
    for (auto& box : boxes) box->shutdown();
}

void BoxStore::init(std::string homeDirectory) {
    while (homeDirectory.size() > 1 && homeDirectory.back() == m_env->separator())
        homeDirectory.pop_back();
    m_home = std::move(homeDirectory);
}

void BoxStore::print(const std::string& line) const {
    if (m_console) {
        m_console(line);
    } else {
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

void BoxStore::setUnobservedFailureHandler(FailureHandler handler) {
    m_failureHandler = std::move(handler);
}

namespace {
std::string errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

void printError(const std::string& line) {
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}
}  // namespace

// Only the box name and the error text: values are the user's data and stay out of logs.
void BoxStore::reportUnobserved(const std::string& boxName, const std::exception_ptr& error) const {
    printError("Varn: a change to box '" + boxName +
               "' failed and nobody was waiting for it: " + errorText(error));
    if (!m_failureHandler) return;
    try {
        m_failureHandler(boxName, error);
    } catch (...) {
        printError("Varn: the unobserved failure handler threw: " +
                   errorText(std::current_exception()));
    }
}

void BoxStore::reportCallbackFailure(const std::string& boxName,
                                     const std::exception_ptr& error) const {
    printError("Varn: a completion callback of box '" + boxName + "' threw: " + errorText(error));
}

void BoxStore::boxRecovered(const RecoveryReport& report) {
    print("Recovered damaged box '" + report.box + "': kept " +
          std::to_string(report.framesRecovered) + " of " + std::to_string(report.framesTotal()) +
          " frames, dropped " + std::to_string(report.bytesDropped) +
          " damaged bytes; the original file is kept as " + report.damagedCopy);
    if (!m_recoveryHandler) return;
    try {
        m_recoveryHandler(report);
    } catch (...) {
        printError("Varn: the recovery handler threw: " + errorText(std::current_exception()));
    }
}

void BoxStore::registerResolved(std::shared_ptr<const TypeAdapter> adapter, int tag) {
    m_adapters.push_back(ResolvedAdapter{std::move(adapter), tag});
}

void BoxStore::registerAdapter(std::shared_ptr<const TypeAdapter> adapter) {
    if (adapter->valueType() == typeid(Object))
        print(
            "Registering type adapters for dynamic type is must be avoided, otherwise all the "
            "write requests to Varn will be handled by given adapter. Please explicitly provide "
            "adapter type on registerAdapter method to avoid this kind of issues. For example if "
            "you want to register MyTypeAdapter for MyType class you can call like this: "
            "registerAdapter<MyType>(MyTypeAdapter())");
    const int id = adapter->typeId();
    if (id < 0 || id > kMaxTypeId)
        throw VarnError("TypeId " + std::to_string(id) + " not allowed.");
    if (findAdapterForTag(id + kCustomTagOffset))
        throw VarnError("There is already a TypeAdapter for typeId " + std::to_string(id) + ".");
    registerResolved(std::move(adapter), id + kCustomTagOffset);
}

const ResolvedAdapter* BoxStore::findAdapterForValue(const Object& record) const {
    const std::type_info& type = typeid(record);
    for (const auto& r : m_adapters)
        if (r.adapter->valueType() == type) return &r;
    for (const auto& r : m_adapters)
        if (r.adapter->accepts(record)) return &r;
    return nullptr;
}

const ResolvedAdapter* BoxStore::findAdapterForTag(int tag) const {
    for (const auto& r : m_adapters)
        if (r.tag == tag) return &r;
    return nullptr;
}

bool BoxStore::isBoxOpen(std::string_view name) const {
    return m_openBoxes.count(lowerBoxName(name)) > 0;
}

std::shared_ptr<BoxBase> BoxStore::box(std::string_view rawName, const ValueType& type) const {
    const std::string name = lowerBoxName(rawName);
    auto it = m_openBoxes.find(name);
    if (it == m_openBoxes.end())
        throw VarnError("Box not found. Did you forget to call Varn.openBox()?");
    if (!(it->second->valueType() == type))
        throw VarnError("The box \"" + name + "\" is already open and of type Box<" +
                        it->second->valueType().name + ">.");
    return it->second;
}

Future<std::shared_ptr<BoxBase>> BoxStore::openBox(std::string_view rawName, ValueType type) {
    using Result = Future<std::shared_ptr<BoxBase>>;
    const std::string name = lowerBoxName(rawName);
    if (m_openBoxes.count(name)) {
        try {
            return Result::ready(box(name, type));
        } catch (...) {
            return Result::failed(std::current_exception());
        }
    }
    Promise<std::shared_ptr<BoxBase>> result;
    for (const auto& closing : m_closingBoxes) {
        if (closing->name() != name) continue;
        // Its lock is still held until its files are closed; open once they are.
        closing->closed().then([this, name, type, result](const Future<void>&) mutable {
            openBox(name, type).then([result](const Result& f) mutable {
                if (f.hasError())
                    result.setError(f.error());
                else
                    result.setValue(f.get());
            });
        });
        return result.future();
    }
    if (auto it = m_openingBoxes.find(name); it != m_openingBoxes.end()) {
        it->second.then([this, name, type, result](const Future<void>& f) mutable {
            if (f.hasError()) {
                result.setError(f.error());
                return;
            }
            try {
                result.setValue(box(name, type));
            } catch (...) {
                result.setError(std::current_exception());
            }
        });
        return result.future();
    }
    Promise<void> opening;
    m_openingBoxes.emplace(name, opening.future());
    m_executor.post([this, name, type, result, opening]() mutable {
        std::shared_ptr<BoxBase> box;
        std::exception_ptr error;
        try {
            if (!m_home)
                throw VarnError("You need to initialize Varn or provide a path to store the box.");
            m_env->createDirectories(*m_home);
            box = std::make_shared<BoxBase>(static_cast<BoxHost&>(*this), name, type,
                                            defaultCompactionStrategy, *m_home);
            box->load();
            m_openBoxes[name] = box;
        } catch (...) {
            error = std::current_exception();
            if (box) {
                box->shutdown();
                box.reset();
            }
        }
        m_openingBoxes.erase(name);
        if (error) {
            opening.setError(error);
            result.setError(error);
        } else {
            opening.setValue();
            result.setValue(box);
        }
    });
    return result.future();
}

void BoxStore::boxClosing(const std::shared_ptr<BoxBase>& box) {
    m_openBoxes.erase(box->name());
    m_openingBoxes.erase(box->name());
    m_closingBoxes.push_back(box);
}

void BoxStore::boxClosed(const BoxBase& box) {
    std::erase_if(m_closingBoxes, [&box](const auto& b) { return b.get() == &box; });
}

Future<void> BoxStore::close() {
    std::vector<std::shared_ptr<BoxBase>> open;
    for (auto& [name, box] : m_openBoxes) open.push_back(box);
    for (auto& box : open) (void)box->close();
    // Every box now closing, also those their owners closed before, is waited for.
    std::vector<std::shared_ptr<BoxBase>> boxes = m_closingBoxes;
    if (boxes.empty()) return Future<void>::ready();
    struct Join {
        std::size_t left;
        std::exception_ptr error;
        Promise<void> promise;
    };
    auto join = std::make_shared<Join>(Join{boxes.size(), nullptr, Promise<void>()});
    for (auto& box : boxes) {
        box->close().then([join](const Future<void>& f) {
            if (f.hasError() && !join->error) join->error = f.error();
            if (--join->left == 0) {
                if (join->error)
                    join->promise.setError(join->error);
                else
                    join->promise.setValue();
            }
        });
    }
    return join->promise.future();
}

}  // namespace varn
