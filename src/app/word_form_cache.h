// The word-form cache (products/word_forms.h) in the application's cache folder, beside the
// map's tiles and outside the user's data: handed to the catalog at start, written a few
// seconds after new answers were added and when the window closes. A failed write is logged
// and changes nothing else, as the file is only a cache.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

namespace pantrelo {

class WordFormCache : public QObject {
    Q_OBJECT

public:
    // `path` empty: the default, "word-forms" in QStandardPaths::CacheLocation.
    explicit WordFormCache(const QString& path = QString(), QObject* parent = nullptr);
    ~WordFormCache() override;

    // Where the cache is; empty when the system names no cache folder.
    [[nodiscard]] static QString defaultPath();
    // Writes what is new now; false only for a write that failed.
    bool save();

private:
    struct Guard;
    std::shared_ptr<Guard> m_guard;
    QTimer m_debounce;
};

}  // namespace pantrelo
