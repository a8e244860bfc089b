#include "map/stores/places_client.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QUrl>

#include "map/stores/geo.h"
#include "map/stores/store_json.h"

namespace pantrelo {

namespace {

bool isLoopback(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The charset parameter of a Content-Type value; empty when there is none.
QByteArray charsetOf(const QByteArray& contentType) {
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray trimmed = part.trimmed();
        if (trimmed.toLower().startsWith("charset=")) {
            QByteArray name = trimmed.mid(8).trimmed();
            if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
                name = name.mid(1, name.size() - 2);
            return name;
        }
    }
    return {};
}

QByteArray formPair(const char* name, const QString& value) {
    // Form encoding: only unreserved characters stay as they are, so the comma of the
    // location goes as %2C.
    return QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
}

}  // namespace

PlacesClient::PlacesClient(QString host, QString apiKey, QObject* parent, int timeoutMs)
    : QObject(parent),
      m_host(std::move(host)),
      m_apiKey(std::move(apiKey)),
      m_network(new QNetworkAccessManager(this)),
      m_timeoutMs(timeoutMs) {}

QNetworkRequest PlacesClient::request(double lat, double lng, qint64 radius) const {
    QUrl url;
    url.setAuthority(m_host);
    url.setScheme(isLoopback(url.host()) ? QStringLiteral("http") : QStringLiteral("https"));
    url.setPath(QStringLiteral("/FindPlacesNearby"));
    const QString location = QString::fromStdString(coordinateText(lat)) + QLatin1Char(',') +
                             QString::fromStdString(coordinateText(lng));
    const QByteArray query = formPair("location", location) + '&' +
                             formPair("type", QStringLiteral("grocery_store")) + '&' +
                             formPair("radius", QString::number(radius));
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);

    QNetworkRequest request(url);
    request.setRawHeader("X-RapidAPI-Key", m_apiKey.toUtf8());
    request.setRawHeader("X-RapidAPI-Host", m_host.toUtf8());
    // Aborted (and so unreachable) when nothing arrives for this long.
    request.setTransferTimeout(m_timeoutMs);
    return request;
}

void PlacesClient::search(double lat, double lng, qint64 radius, std::function<void(Answer)> done) {
    QNetworkReply* reply = m_network->get(request(lat, lng, radius));
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            done(Answer{});
            return;
        }
        done(decode(status.toInt(), reply->rawHeader("Content-Type"), reply->readAll()));
    });
}

PlacesClient::Answer PlacesClient::decode(int status, const QByteArray& contentType,
                                          const QByteArray& body) {
    Answer answer;
    answer.status = status;
    if (status != 200) {
        answer.kind = Answer::Kind::Status;
        return answer;
    }
    answer.kind = Answer::Kind::Unreadable;
    const QByteArray charset = charsetOf(contentType);
    QStringDecoder decoder = charset.isEmpty() ? QStringDecoder(QStringDecoder::Latin1)
                                               : QStringDecoder(charset.constData());
    if (!decoder.isValid()) return answer;
    const QString text = decoder.decode(body);
    if (decoder.hasError()) return answer;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return answer;
    const QJsonValue results = document.object().value(QLatin1String("results"));
    if (!results.isArray()) return answer;
    try {
        for (const QJsonValue& record : results.toArray()) {
            if (!record.isObject()) return answer;
            answer.stores.push_back(storeFromJson(record.toObject()));
        }
    } catch (const StoreJsonError&) {
        answer.stores.clear();
        return answer;
    }
    answer.kind = Answer::Kind::Stores;
    return answer;
}

}  // namespace pantrelo
