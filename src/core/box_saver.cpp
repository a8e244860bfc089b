#include "core/box_saver.h"

#include <algorithm>
#include <utility>

#include "core/save_status.h"

namespace pantrelo {

BoxSaver::BoxSaver(SaveStatus* status, Snapshot snapshot, Others others)
    : m_status(status),
      m_snapshot(std::move(snapshot)),
      m_others(others),
      m_self(std::make_shared<BoxSaver*>(this)) {
    if (m_status) m_status->attach(this);
}

BoxSaver::~BoxSaver() {
    detach();
}

void BoxSaver::detach() {
    *m_self = nullptr;
    if (m_status) m_status->detach(this);
    m_status = nullptr;
}

void BoxSaver::open(varn::BoxStore& store, std::string_view name, Opened opened,
                    std::function<void()> failed, varn::ValueType type) {
    const std::string box(name);
    auto again = [self = m_self, &store, box, opened, failed, type] {
        if (BoxSaver* saver = *self) saver->open(store, box, opened, failed, type);
    };
    try {
        store.openBox(box, type).then([self = m_self, box, opened, failed, again](
                                          const varn::Future<std::shared_ptr<varn::BoxBase>>& f) {
            BoxSaver* saver = *self;
            if (!saver) return;
            if (f.hasError()) {
                saver->openFailed(box, f.error(), again);
                if (failed) failed();
            } else if (opened) {
                opened(f.get());
            }
        });
    } catch (const std::exception&) {
        // The store refused the name itself: opening again would fail the same way.
        openFailed(box, std::current_exception(), {});
        if (failed) failed();
    }
}

void BoxSaver::setBox(std::shared_ptr<varn::BoxBase> box) {
    m_box = std::move(box);
    m_reopen = nullptr;
    if (!m_unopenedBox.empty()) {
        if (m_status) m_status->reportOpened(m_unopenedBox);
        m_unopenedBox.clear();
    }
    if (m_behind) retry();
}

void BoxSaver::openFailed(const std::string& box, std::exception_ptr error,
                          std::function<void()> reopen) {
    m_reopen = std::move(reopen);
    m_unopenedBox = box;
    if (m_status) m_status->reportOpenFailure(box, std::move(error));
}

void BoxSaver::write(const std::function<varn::Future<void>(varn::BoxBase&)>& change) {
    if (!m_box || !m_box->isOpen()) {
        // Written as a whole once the box is open.
        m_behind = true;
        return;
    }
    if (m_behind) {
        retry();
        return;
    }
    try {
        watch(change(*m_box));
    } catch (...) {
        watch(varn::Future<void>::failed(std::current_exception()));
    }
}

void BoxSaver::retry() {
    if (!m_box && m_reopen) {
        const auto reopen = std::exchange(m_reopen, nullptr);
        reopen();
        return;
    }
    if (!m_behind || !m_box || !m_box->isOpen()) return;
    varn::Future<void> result;
    try {
        result = writeAll(*m_box);
    } catch (...) {
        result = varn::Future<void>::failed(std::current_exception());
    }
    // Only a whole-state write that lands brings the box level with the model again; the
    // completions come in issue order, so a later failure sets it back.
    auto self = m_self;
    if (m_status) m_status->writeStarted();
    QPointer<SaveStatus> status = m_status;
    const std::string name = m_box->name();
    result.then([self, status, name](const varn::Future<void>& f) {
        BoxSaver* saver = *self;
        // A write the store refuses would fail the same way for ever: it is told, not retried.
        if (saver) saver->m_behind = f.hasError() && SaveStatus::canSucceedLater(f.error());
        if (status) {
            if (f.hasError())
                status->reportFailure(name, f.error());
            else
                status->savedStateChanged();
            status->writeEnded();
        }
    });
}

void BoxSaver::watch(varn::Future<void> result) {
    auto self = m_self;
    if (m_status) m_status->writeStarted();
    QPointer<SaveStatus> status = m_status;
    const std::string name = m_box ? m_box->name() : std::string();
    result.then([self, status, name](const varn::Future<void>& f) {
        if (f.hasError()) {
            if (BoxSaver* saver = *self)
                if (SaveStatus::canSucceedLater(f.error())) saver->m_behind = true;
            if (status) status->reportFailure(name, f.error());
        }
        if (status) status->writeEnded();
    });
}

varn::Future<void> BoxSaver::writeAll(varn::BoxBase& box) {
    Entries wanted = m_snapshot();
    std::vector<varn::Frame> frames;
    frames.reserve(wanted.size());
    if (m_others == Others::Delete) {
        auto before = [](const varn::Key& a, const varn::Key& b) {
            return varn::Key::compareKeys(a, b) < 0;
        };
        std::vector<varn::Key> keep;
        keep.reserve(wanted.size());
        for (const auto& entry : wanted) keep.push_back(entry.first);
        std::sort(keep.begin(), keep.end(), before);
        for (auto& [key, value] : box.entries())
            if (!std::binary_search(keep.begin(), keep.end(), key, before))
                frames.push_back(varn::Frame::deletion(key));
    }
    for (auto& [key, value] : wanted) frames.push_back(varn::Frame::put(key, std::move(value)));
    if (frames.empty()) return varn::Future<void>::ready();
    return box.writeFrames(std::move(frames));
}

}  // namespace pantrelo
