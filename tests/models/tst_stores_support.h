// Fakes shared by the nearby-stores and map tests: the places service, Overpass and the tile
// server (Python processes on 127.0.0.1), the platform's position service and the
// transient-message host.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <deque>

#include "platform/position_service.h"

using namespace pantrelo;

// One of our fake services: a Python process on a loopback address (127.0.0.1 unless given)
// that prints "PORT <n>" first.
class FakeServer {
public:
    FakeServer(const QString& script, const QStringList& arguments,
               const QString& address = QStringLiteral("127.0.0.1"))
        : m_address(address) {
        m_process.setProgram(QStringLiteral("python3"));
        m_process.setArguments(QStringList{script} + arguments +
                               QStringList{QStringLiteral("--host"), address});
        m_process.start();
        if (!m_process.waitForStarted(10000)) return;
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
        }
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("PORT ")) m_port = line.mid(5).toInt();
    }
    ~FakeServer() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    [[nodiscard]] bool running() const { return m_port > 0; }
    [[nodiscard]] QString host() const {
        return QStringLiteral("%1:%2").arg(m_address).arg(m_port);
    }

    QByteArray get(const QString& path) {
        QNetworkAccessManager network;
        QNetworkReply* reply =
            network.get(QNetworkRequest(QUrl(QStringLiteral("http://%1%2").arg(host(), path))));
        (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000);
        const QByteArray body = reply->readAll();
        delete reply;
        return body;
    }
    [[nodiscard]] QJsonArray requests() {
        return QJsonDocument::fromJson(get(QStringLiteral("/_requests"))).array();
    }

    void setMode(const QString& kind) { get(QStringLiteral("/_mode?kind=") + kind); }
    void reset() { get(QStringLiteral("/_reset")); }

private:
    QString m_address;
    QProcess m_process;
    int m_port = 0;
};

// The places fake: answers FindPlacesNearby from the fixture and records every request.
class FakePlaces : public FakeServer {
public:
    explicit FakePlaces(const QString& address = QStringLiteral("127.0.0.1"))
        : FakeServer(QStringLiteral(PANTRELO_SOURCE_DIR "/tests/fakes/fake_places.py"),
                     {QStringLiteral("--fixture"),
                      QStringLiteral(PANTRELO_SOURCE_DIR "/tests/fixtures/places_krakow.json")},
                     address) {}
    void setSlow(double seconds) { get(QStringLiteral("/_mode?kind=slow&delay=%1").arg(seconds)); }
    // Takes the connection and never answers.
    void setSilent() { setMode(QStringLiteral("hang")); }
};

// The Overpass fake: invented shops in Kraków in Overpass's JSON shape; records every request
// with its decoded query ("data").
class FakeOverpass : public FakeServer {
public:
    FakeOverpass()
        : FakeServer(QStringLiteral(PANTRELO_SOURCE_DIR "/tests/fakes/fake_overpass.py"), {}) {}
    [[nodiscard]] QUrl url() const {
        return QUrl(QStringLiteral("http://%1/api/interpreter").arg(host()));
    }
};

// The host of transient messages, as the root provides it.
class FakeMessageHost : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE void show(const QVariant& text, const QVariant& duration, const QVariant& action) {
        texts << text.toString();
        actions << action.toString();
        durations << duration.toInt();
    }
    Q_INVOKABLE void hide() {}
    void clickAction() { emit actionTriggered(); }

    QStringList texts;
    QStringList actions;
    QList<int> durations;

signals:
    void actionTriggered();
};

// A position service whose answers the test sets; it records what it was asked.
class FakePositionService : public PositionService {
    Q_OBJECT

public:
    bool enabled = true;
    Permission permission = Permission::WhileInUse;
    Permission requestAnswer = Permission::WhileInUse;
    std::optional<QGeoCoordinate> position = QGeoCoordinate(50.0614, 19.9366);
    // False: the request for a position is never answered (no fix).
    bool answers = true;
    QStringList calls;

    void isLocationServiceEnabled(std::function<void(bool)> answer) override {
        calls << QStringLiteral("enabled");
        later([answer, e = enabled] { answer(e); });
    }
    void checkPermission(std::function<void(Permission)> answer) override {
        calls << QStringLiteral("check");
        later([answer, p = permission] { answer(p); });
    }
    void requestPermission(std::function<void(Permission)> answer) override {
        calls << QStringLiteral("request");
        later([answer, p = requestAnswer] { answer(p); });
    }
    void getCurrentPosition(std::function<void(std::optional<QGeoCoordinate>)> answer) override {
        calls << QStringLiteral("position");
        if (!answers) {
            pending = std::move(answer);
            return;
        }
        later([answer, p = position] { answer(p); });
    }

    // The unanswered request, if any; a test may answer it late.
    std::function<void(std::optional<QGeoCoordinate>)> pending;
    // The map's live location is tested on its own; these tests have no live source.
    QGeoPositionInfoSource* createLiveSource(QObject*) override { return nullptr; }

private:
    void later(std::function<void()> task) { QTimer::singleShot(0, this, std::move(task)); }
};
