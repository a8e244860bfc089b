#include "map/view/tile_source.h"

#include <QCoreApplication>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUrl>

#include "platform/app_info.h"

namespace pantrelo {

using namespace pantrelo::tiles;

TileSource::TileSource(QString root, const QString& cacheDirectory, qint64 memoryBytes,
                       QObject* parent)
    : QObject(parent), m_root(std::move(root)) {
    while (m_root.endsWith(QLatin1Char('/'))) m_root.chop(1);
    m_memory.setMaxCost(memoryBytes);
    if (!cacheDirectory.isEmpty()) {
        auto* cache = new QNetworkDiskCache(&m_network);
        cache->setCacheDirectory(cacheDirectory);
        cache->setMaximumCacheSize(kDiskCacheBytes);
        m_network.setCache(cache);
    }
}

TileSource::~TileSource() {
    for (const Load& load : std::as_const(m_inFlight))
        if (load.reply) load.reply->abort();
}

TileSource* TileSource::shared(const QString& root) {
    static QHash<QString, QPointer<TileSource>> sources;
    QPointer<TileSource>& source = sources[root];
    if (!source) {
        const QString location = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        source = new TileSource(root, location.isEmpty() ? QString() : location + "/tiles",
                                kMemoryCacheBytes, QCoreApplication::instance());
    }
    return source;
}

const QImage* TileSource::image(quint64 key) {
    return m_memory.object(key);
}

void TileSource::fetch(quint64 key) {
    if (m_failed.contains(key) || m_memory.contains(key)) return;
    auto found = m_inFlight.find(key);
    if (found != m_inFlight.end()) {
        ++found->wanted;
        return;
    }
    const QUrl url(QStringLiteral("%1/%2/%3/%4.png")
                       .arg(m_root)
                       .arg(zoomOf(key))
                       .arg(columnOf(key))
                       .arg(rowOf(key)));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, pantrelo::userAgent());
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    QNetworkReply* reply = m_network.get(request);
    m_inFlight.insert(key, Load{reply, 1});
    connect(reply, &QNetworkReply::finished, this, [this, key, reply] { finished(key, reply); });
}

void TileSource::release(quint64 key) {
    auto found = m_inFlight.find(key);
    if (found == m_inFlight.end() || --found->wanted > 0) return;
    // Aborting finishes the reply at once; finished() sees it no longer listed.
    QPointer<QNetworkReply> reply = found->reply;
    m_inFlight.erase(found);
    if (reply) reply->abort();
}

void TileSource::finished(quint64 key, QNetworkReply* reply) {
    reply->deleteLater();
    auto found = m_inFlight.find(key);
    if (found == m_inFlight.end() || found->reply != reply) return;  // released meanwhile
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        fail(key);
        return;
    }
    QByteArray bytes = reply->readAll();
    // A decoding task that outlives the source finds the guard empty.
    QPointer<TileSource> self(this);
    QThreadPool::globalInstance()->start([self, key, bytes = std::move(bytes)] {
        QImage image;
        if (image.loadFromData(bytes))
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Back on the UI thread; a decoding that outlives the application goes nowhere.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [self, key, image = std::move(image)]() mutable {
                    if (self) self->decoded(key, std::move(image));
                },
                Qt::QueuedConnection);
    });
}

void TileSource::decoded(quint64 key, QImage image) {
    if (!m_inFlight.contains(key)) return;  // released while decoding
    if (image.isNull() || image.width() <= 0) {
        fail(key);
        return;
    }
    m_inFlight.remove(key);
    const qsizetype cost = image.sizeInBytes();
    m_memory.insert(key, new QImage(std::move(image)), cost);
    emit tileReady(key);
}

void TileSource::fail(quint64 key) {
    m_inFlight.remove(key);
    m_failed.insert(key);
    emit tileReady(key);
}

}  // namespace pantrelo
