// Asynchronous results of the store. Everything runs on the owning thread: the store posts
// its file tasks to an Executor and completes futures from those tasks.
#pragma once

#include <cassert>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace varn {

// Runs tasks later on the owning thread, one at a time, in the order posted.
class Executor {
public:
    virtual ~Executor() = default;
    virtual void post(std::function<void()> task) = 0;
};

// An executor that runs nothing until asked: tests drain it, command-line tools run it to
// completion.
class ManualExecutor : public Executor {
public:
    void post(std::function<void()> task) override { m_tasks.push_back(std::move(task)); }
    // Runs one task; false if there was none.
    bool runOne() {
        if (m_tasks.empty()) return false;
        auto task = std::move(m_tasks.front());
        m_tasks.pop_front();
        task();
        return true;
    }
    // Runs tasks until none is left, including those posted meanwhile; returns how many ran.
    std::size_t drain() {
        std::size_t n = 0;
        while (runOne()) ++n;
        return n;
    }
    [[nodiscard]] std::size_t pending() const { return m_tasks.size(); }

private:
    std::deque<std::function<void()>> m_tasks;
};

template <class T>
class Promise;

template <class T>
class Future {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

public:
    Future() = default;

    [[nodiscard]] bool valid() const { return static_cast<bool>(m_state); }
    [[nodiscard]] bool isReady() const { return m_state && m_state->done; }
    [[nodiscard]] bool hasError() const { return isReady() && m_state->error; }
    [[nodiscard]] std::exception_ptr error() const { return isReady() ? m_state->error : nullptr; }
    // The result; rethrows the failure. Only for a ready future.
    decltype(auto) get() const {
        assert(isReady());
        if (m_state->error) std::rethrow_exception(m_state->error);
        if constexpr (!std::is_void_v<T>) return static_cast<const T&>(*m_state->value);
    }
    // Calls `callback` with this future once it is ready (at once if it is).
    void then(std::function<void(const Future&)> callback) const {
        if (m_state->done)
            callback(*this);
        else
            m_state->callbacks.push_back(std::move(callback));
    }

    [[nodiscard]] static Future ready(Stored value = Stored{}) {
        Promise<T> p;
        p.setValue(std::move(value));
        return p.future();
    }
    [[nodiscard]] static Future failed(std::exception_ptr error) {
        Promise<T> p;
        p.setError(std::move(error));
        return p.future();
    }

private:
    friend class Promise<T>;
    struct State {
        bool done = false;
        std::optional<Stored> value;
        std::exception_ptr error;
        std::vector<std::function<void(const Future&)>> callbacks;
    };
    explicit Future(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    std::shared_ptr<State> m_state;
};

template <class T>
class Promise {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    using State = typename Future<T>::State;

public:
    Promise() : m_state(std::make_shared<State>()) {}
    [[nodiscard]] Future<T> future() const { return Future<T>(m_state); }
    [[nodiscard]] bool isDone() const { return m_state->done; }
    // True once a then() callback waits for the result: someone will see a failure.
    [[nodiscard]] bool observed() const { return !m_state->callbacks.empty(); }

    void setValue(Stored value = Stored{}) {
        if (m_state->done) return;
        m_state->value.emplace(std::move(value));
        finish();
    }
    void setError(std::exception_ptr error) {
        if (m_state->done) return;
        m_state->error = std::move(error);
        finish();
    }

private:
    // Every callback runs even when one throws; the first exception is passed on afterwards,
    // so that one faulty callback cannot keep the others from learning the result.
    void finish() {
        m_state->done = true;
        if (m_state->callbacks.empty()) return;  // most changes: nobody waits
        auto callbacks = std::move(m_state->callbacks);
        Future<T> f(m_state);
        std::exception_ptr thrown;
        for (auto& cb : callbacks) {
            try {
                cb(f);
            } catch (...) {
                if (!thrown) thrown = std::current_exception();
            }
        }
        if (thrown) std::rethrow_exception(thrown);
    }

    std::shared_ptr<State> m_state;
};

// Runs `executor` until `future` is ready (for tools and tests that own a ManualExecutor).
template <class T>
decltype(auto) waitFor(ManualExecutor& executor, const Future<T>& future) {
    while (!future.isReady() && executor.runOne()) {
    }
    if (!future.isReady()) throw std::logic_error("nothing left to run, and the result is pending");
    return future.get();
}

}  // namespace varn
