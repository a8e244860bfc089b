// Asynchronous results of the store. Everything runs on the owning thread: the store posts
// its file tasks to an Executor and completes futures from those tasks.
#pragma once

#include <cassert>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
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
    // Slow file work (a compaction's copy) that may run off the owning thread; it reports back
    // with post() called from wherever it ran. False: this executor has no such place, and the
    // caller does the work inside its task. An executor that takes the work must take posts
    // from any thread.
    virtual bool runInBackground(std::function<void()>& work) {
        (void)work;
        return false;
    }
};

// Runs `work` on a thread of its own; false if no thread could be had.
bool startDetachedThread(std::function<void()>& work);

// An executor that runs nothing until asked: tests drain it, command-line tools run it to
// completion. Background work is done inside the tasks (`Inline`), on a thread of its own
// (`Threads`; waitFor then waits for what such threads post), or kept until
// runBackgroundWork() is called (`Deferred`, for tests that choose the interleaving).
class ManualExecutor : public Executor {
public:
    enum class Background { Inline, Threads, Deferred };
    explicit ManualExecutor(Background background = Background::Inline)
        : m_background(background) {}

    void post(std::function<void()> task) override {
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        if (m_background == Background::Threads) m_posted.notify_one();
    }
    bool runInBackground(std::function<void()>& work) override {
        switch (m_background) {
            case Background::Inline:
                return false;
            case Background::Threads:
                return startDetachedThread(work);
            case Background::Deferred:
                m_deferred.push_back(std::move(work));
                return true;
        }
        return false;
    }
    // Runs one task; false if there was none.
    bool runOne() {
        std::function<void()> task;
        {
            std::lock_guard lock(m_mutex);
            if (m_tasks.empty()) return false;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
        return true;
    }
    // Runs tasks until none is left, including those posted meanwhile; returns how many ran.
    std::size_t drain() {
        std::size_t n = 0;
        while (runOne()) ++n;
        return n;
    }
    // Runs the background work kept so far on this thread (Deferred); returns how much ran.
    std::size_t runBackgroundWork() {
        std::size_t n = 0;
        while (!m_deferred.empty()) {
            auto work = std::move(m_deferred.front());
            m_deferred.pop_front();
            work();
            ++n;
        }
        return n;
    }
    [[nodiscard]] std::size_t deferredWork() const { return m_deferred.size(); }
    // Waits until a task is posted from another thread; false after `timeout`, and at once
    // when no other thread posts (Inline, Deferred).
    bool waitForTask(std::chrono::milliseconds timeout) {
        std::unique_lock lock(m_mutex);
        if (m_background != Background::Threads) return !m_tasks.empty();
        return m_posted.wait_for(lock, timeout, [this] { return !m_tasks.empty(); });
    }
    [[nodiscard]] std::size_t pending() const {
        std::lock_guard lock(m_mutex);
        return m_tasks.size();
    }

private:
    Background m_background;
    mutable std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_tasks;
    std::deque<std::function<void()>> m_deferred;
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
    // Starts loading the result's state, for a caller about to settle many results in a row.
    void prefetch() const noexcept { __builtin_prefetch(m_state.get()); }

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
    // Work on another thread posts its completion later; a minute without any is a hang.
    while (!future.isReady() && (executor.runOne() || executor.runBackgroundWork() > 0 ||
                                 executor.waitForTask(std::chrono::minutes(1)))) {
    }
    if (!future.isReady()) throw std::logic_error("nothing left to run, and the result is pending");
    return future.get();
}

}  // namespace varn
