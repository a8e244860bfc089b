// The process's box store: opens boxes by name, keeps the codecs of record types, and
// closes every box at the end.
#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/box.h"
#include "storage/env.h"
#include "storage/future.h"
#include "storage/type_adapter.h"

namespace varn {

// The process's box store.
class BoxStore : public TypeRegistry, private BoxHost {
public:
    using Console = std::function<void(const std::string&)>;

    explicit BoxStore(Executor& executor, std::shared_ptr<Env> env = defaultEnv());
    ~BoxStore() override;
    BoxStore(const BoxStore&) = delete;
    BoxStore& operator=(const BoxStore&) = delete;

    void init(std::string homeDirectory);
    [[nodiscard]] const std::optional<std::string>& homeDirectory() const { return m_home; }
    void registerAdapter(std::shared_ptr<const TypeAdapter> adapter);
    [[nodiscard]] bool isBoxOpen(std::string_view name) const;
    Future<std::shared_ptr<BoxBase>> openBox(std::string_view name,
                                             ValueType type = ValueType::dynamic());
    [[nodiscard]] std::shared_ptr<BoxBase> box(std::string_view name,
                                               const ValueType& type = ValueType::dynamic()) const;
    template <class T>
    Future<Box<T>> openBox(std::string_view name) {
        Promise<Box<T>> promise;
        openBox(name, ValueType::of<T>()).then([promise](const auto& f) mutable {
            if (f.hasError())
                promise.setError(f.error());
            else
                promise.setValue(Box<T>(f.get()));
        });
        return promise.future();
    }
    template <class T>
    [[nodiscard]] Box<T> box(std::string_view name) const {
        return Box<T>(box(name, ValueType::of<T>()));
    }
    // Closes every open box; completes when all are closed.
    Future<void> close();

    // Diagnostic lines ("Recovering corrupted box." ...); standard output by default.
    void setConsole(Console console) { m_console = std::move(console); }
    void print(const std::string& line) const override;

    // Called for every failed result of a box change that nobody observes (no then() was
    // attached when the failure became known), after it is logged on standard error.
    using FailureHandler =
        std::function<void(const std::string& boxName, std::exception_ptr error)>;
    void setUnobservedFailureHandler(FailureHandler handler);

    // Called once for every box whose file was mended at open (damage with sound frames
    // after it), after the console line; on the executor, before the open completes.
    using RecoveryHandler = std::function<void(const RecoveryReport& report)>;
    void setRecoveryHandler(RecoveryHandler handler) { m_recoveryHandler = std::move(handler); }

    [[nodiscard]] const ResolvedAdapter* findAdapterForValue(const Object& record) const override;
    [[nodiscard]] const ResolvedAdapter* findAdapterForTag(int tag) const override;

    [[nodiscard]] Executor& executor() const override { return m_executor; }
    [[nodiscard]] Env& env() const override { return *m_env; }

private:
    // BoxHost
    [[nodiscard]] const TypeRegistry& registry() const override { return *this; }
    void boxClosing(const std::shared_ptr<BoxBase>& box) override;
    void boxClosed(const BoxBase& box) override;
    void reportUnobserved(const std::string& boxName,
                          const std::exception_ptr& error) const override;
    void reportCallbackFailure(const std::string& boxName,
                               const std::exception_ptr& error) const override;
    void boxRecovered(const RecoveryReport& report) override;

    void registerResolved(std::shared_ptr<const TypeAdapter> adapter, int tag);

    Executor& m_executor;
    std::shared_ptr<Env> m_env;
    std::vector<ResolvedAdapter> m_adapters;  // registration order
    std::map<std::string, std::shared_ptr<BoxBase>> m_openBoxes;
    std::map<std::string, Future<void>> m_openingBoxes;
    // Boxes whose closing has begun and whose files are not closed yet: close() waits for
    // them too, and opening the same name again waits until their lock is released.
    std::vector<std::shared_ptr<BoxBase>> m_closingBoxes;
    std::optional<std::string> m_home;
    Console m_console;
    FailureHandler m_failureHandler;
    RecoveryHandler m_recoveryHandler;
};

// Box names are case-insensitive; files and maps use the lower-case form.
[[nodiscard]] std::string lowerBoxName(std::string_view name);

}  // namespace varn
