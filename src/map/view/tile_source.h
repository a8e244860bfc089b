// Map tiles from a slippy-map server: fetched once each, decoded off the UI thread, kept
// decoded in a bounded memory cache in front of a bounded disk cache. A tile that failed is
// never asked for again while the source lives. Each request names Pantrelo and its version
// in its User-Agent, as the tile servers' policy asks.
#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class QNetworkReply;

namespace pantrelo {

namespace tiles {

// A tile as one number: zoom, column and row (columns and rows below 2^18 at zoom 18).
[[nodiscard]] constexpr quint64 keyOf(int z, int x, int y) {
    return (quint64(z) << 58) | (quint64(x) << 29) | quint64(y);
}
[[nodiscard]] constexpr int zoomOf(quint64 key) {
    return int(key >> 58);
}
[[nodiscard]] constexpr int columnOf(quint64 key) {
    return int((key >> 29) & 0x1FFFFFFF);
}
[[nodiscard]] constexpr int rowOf(quint64 key) {
    return int(key & 0x1FFFFFFF);
}

}  // namespace tiles

class TileSource : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kDiskCacheBytes = 64ll * 1024 * 1024;
    // About 190 decoded tiles: several screens' worth at any window size.
    static constexpr qint64 kMemoryCacheBytes = 48ll * 1024 * 1024;

    // `root` is the server's address, tiles at root/{z}/{x}/{y}.png; `cacheDirectory` empty
    // keeps no disk cache.
    TileSource(QString root, const QString& cacheDirectory, qint64 memoryBytes = kMemoryCacheBytes,
               QObject* parent = nullptr);
    ~TileSource() override;

    // The application's source for a server, made at first use and kept until exit, with
    // its disk cache in the platform's cache location.
    static TileSource* shared(const QString& root);

    // The decoded tile when it is in memory; valid until the next tile is stored.
    [[nodiscard]] const QImage* image(quint64 key);
    [[nodiscard]] bool hasImage(quint64 key) const { return m_memory.contains(key); }
    [[nodiscard]] bool hasFailed(quint64 key) const { return m_failed.contains(key); }
    [[nodiscard]] bool isLoading(quint64 key) const { return m_inFlight.contains(key); }
    // Starts loading unless the tile is in memory, already loading or failed before. Each
    // call that started or joined a load is matched by a release() or by tileReady().
    void fetch(quint64 key);
    // The caller no longer needs the tile; its load is dropped when nobody else does.
    void release(quint64 key);

    [[nodiscard]] qint64 memoryBytes() const { return m_memory.totalCost(); }
    [[nodiscard]] qsizetype tilesInMemory() const { return m_memory.count(); }
    [[nodiscard]] int loading() const { return int(m_inFlight.size()); }

signals:
    // The tile is in memory now, or has failed.
    void tileReady(quint64 key);

private:
    struct Load {
        QPointer<QNetworkReply> reply;
        int wanted = 0;
    };
    void finished(quint64 key, QNetworkReply* reply);
    void decoded(quint64 key, QImage image);
    void fail(quint64 key);

    QString m_root;
    QNetworkAccessManager m_network;
    QCache<quint64, QImage> m_memory;
    QSet<quint64> m_failed;
    QHash<quint64, Load> m_inFlight;
};

}  // namespace pantrelo
