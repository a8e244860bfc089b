// Keeps one box in step with the part of a model that lives in it. The box store undoes a
// failed change in memory, but the models keep what the user sees; so each model writes
// through a BoxSaver, which notices the failure and, from then on, writes the model's whole
// state to the box as one change (on the model's next change, on a timer and before closing)
// until a write succeeds. What a failure means for the user is SaveStatus's business.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/save_status.h"
#include "storage/varn.h"

namespace pantrelo {

class BoxSaver {
public:
    using Entries = std::vector<std::pair<varn::Key, varn::Value>>;
    // What the box must hold: every entry the model owns in it.
    using Snapshot = std::function<Entries()>;
    enum class Others {
        Delete,  // the model owns the whole box: entries it does not hold are deleted
        Keep,    // the box holds entries of others too (settings the model does not show)
    };
    using Opened = std::function<void(std::shared_ptr<varn::BoxBase>)>;

    BoxSaver(SaveStatus* status, Snapshot snapshot, Others others = Others::Delete);
    ~BoxSaver();
    BoxSaver(const BoxSaver&) = delete;
    BoxSaver& operator=(const BoxSaver&) = delete;

    // Opens the model's box `name` in `store`. `opened` gets the box and hands it to setBox()
    // when its model is ready for it; when the box does not open, the failure is told,
    // `failed` runs, and a retry opens it again. Neither runs once the saver is detached or
    // gone: the saver lives and ends with its model, so it is the model's lifetime guard.
    void open(varn::BoxStore& store, std::string_view name, Opened opened,
              std::function<void()> failed = {}, varn::ValueType type = varn::ValueType::dynamic());

    // The box once it is open; writes made before are written then, as one change.
    void setBox(std::shared_ptr<varn::BoxBase> box);
    [[nodiscard]] const std::shared_ptr<varn::BoxBase>& box() const { return m_box; }

    // Issues one change of the model. While the box is behind the model (a failed write, or
    // not open yet), the whole state is written instead, so writes by position never land
    // under another key.
    void write(const std::function<varn::Future<void>(varn::BoxBase&)>& change);
    // The box could not be opened: the failure is told, and a retry calls `reopen`, which
    // ends in setBox() or in openFailed() again.
    void openFailed(const std::string& box, std::exception_ptr error, std::function<void()> reopen);

    // Writes the whole state now, if anything is unsaved; opens the box again if it failed
    // to open.
    void retry();
    [[nodiscard]] bool unsaved() const { return m_behind; }
    // The box is closing with its model: nothing more is written.
    void detach();

private:
    friend class SaveStatus;
    void watch(varn::Future<void> result);
    varn::Future<void> writeAll(varn::BoxBase& box);

    QPointer<SaveStatus> m_status;
    Snapshot m_snapshot;
    Others m_others;
    std::shared_ptr<varn::BoxBase> m_box;
    std::function<void()> m_reopen;  // set while the box failed to open
    std::string m_unopenedBox;
    bool m_behind = false;
    // Completions may arrive after the saver is gone (a box closes after its model); null
    // once it is detached.
    std::shared_ptr<BoxSaver*> m_self;
};

}  // namespace pantrelo
