/*
 * Connects the catalog's word-form cache to a file and decides when it is written. The catalog
 * calls back for new answers, the callback posts a timer start to this object, and the timer's end
 * runs the save. The guard shared with that callback lets the object go while the catalog still
 * holds the callback.
 */
#include "app/word_form_cache.h"

#include <QStandardPaths>
#include <mutex>

#include "core/logging.h"
#include "products/catalog.h"

namespace pantrelo {

namespace {
// New answers come in bursts (a list's products, a recipe's lines): one write after them.
constexpr int kDebounceMs = 3000;
}  // namespace

// Lets the catalog's threads reach this object only while it lives.
struct WordFormCache::Guard {
    // Guards `owner`: the destructor cannot clear it while a callback is using it.
    std::mutex mutex;
    WordFormCache* owner = nullptr;
};

WordFormCache::WordFormCache(const QString& path, QObject* parent)
    : QObject(parent), m_guard(std::make_shared<Guard>()) {
    m_guard->owner = this;
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &WordFormCache::save);
    const QString file = path.isEmpty() ? defaultPath() : path;
    if (file.isEmpty()) return;
    // The callback holds the guard by shared pointer, not `this`. The timer is started by a queued
    // call, as a QTimer must be started in its own thread. Each start begins the three seconds
    // again.
    products::Catalog::useWordFormCache(file.toStdString(), [guard = m_guard] {
        std::lock_guard lock(guard->mutex);
        if (guard->owner)
            QMetaObject::invokeMethod(
                guard->owner, [owner = guard->owner] { owner->m_debounce.start(); },
                Qt::QueuedConnection);
    });
}

WordFormCache::~WordFormCache() {
    {
        std::lock_guard lock(m_guard->mutex);
        m_guard->owner = nullptr;
    }
    // Answers still waiting for the timer are written here; the guard is already cleared, so no
    // callback can post to this object any more.
    save();
}

QString WordFormCache::defaultPath() {
    const QString location = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return location.isEmpty() ? QString() : location + QStringLiteral("/word-forms");
}

bool WordFormCache::save() {
    // A direct call makes a waiting timed write needless.
    m_debounce.stop();
    std::string error;
    switch (products::Catalog::saveWordFormCache(&error)) {
        case products::Catalog::CacheWrite::Unchanged:
            return true;
        case products::Catalog::CacheWrite::Written:
            qCDebug(lcApp, "word-form cache written");
            return true;
        case products::Catalog::CacheWrite::Failed:
            qCWarning(lcApp).noquote()
                << "word-form cache not written:" << QString::fromStdString(error);
            return false;
    }
    return false;
}

}  // namespace pantrelo
