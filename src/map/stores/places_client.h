// The places service's nearby search (behind the RapidAPI gateway): one GET per search.
//
// The gateway key is a secret: it goes into the request header and nowhere else; nothing
// here logs a request or its headers.
#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "records/store_record.h"

class QNetworkAccessManager;

namespace pantrelo {

class PlacesClient : public QObject {
    Q_OBJECT

public:
    struct Answer {
        enum class Kind {
            Stores,       // status 200, every record read
            Status,       // another status: no stores
            Unreadable,   // status 200 but not an answer we can read
            Unreachable,  // no answer at all
        };
        Kind kind = Kind::Unreachable;
        int status = 0;
        std::vector<std::shared_ptr<const Store>> stores;
    };

    // A service that takes the request and stays silent this long counts as unreachable.
    static constexpr int kTimeoutMs = 20000;

    // `host` is the gateway's host name, with a port if needed. The service is reached over
    // HTTPS; plain HTTP is used only for a loopback host (local fakes and demos).
    PlacesClient(QString host, QString apiKey, QObject* parent = nullptr,
                 int timeoutMs = kTimeoutMs);

    [[nodiscard]] QNetworkRequest request(double lat, double lng, qint64 radius) const;

    // Sends the search; `done` runs later on this thread, unless this client is destroyed
    // first.
    void search(double lat, double lng, qint64 radius, std::function<void(Answer)> done);

    // The answer from its status, its Content-Type header and its body.
    [[nodiscard]] static Answer decode(int status, const QByteArray& contentType,
                                       const QByteArray& body);

private:
    QString m_host;
    QString m_apiKey;
    QNetworkAccessManager* m_network;
    int m_timeoutMs;
};

}  // namespace pantrelo
