// The stores model, the places client against the fake service, the "stores" cache and the
// favourites.
#include <QElapsedTimer>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include "core/message_host_key.h"
#include "core/model_registry.h"
#include "map/position/position_model.h"
#include "map/stores/favorite_stores_model.h"
#include "map/stores/geo.h"
#include "map/stores/places_client.h"
#include "map/stores/store_json.h"
#include "map/stores/store_list_model.h"
#include "map/stores/stores_model.h"
#include "platform/platform_brightness.h"
#include "settings/settings_model.h"
#include "test_support.h"
#include "tst_stores_support.h"

using namespace pantrelo;

using pantrelo::Store;
using StorePtr = std::shared_ptr<const Store>;

namespace {

constexpr double kLat = 50.0614;
constexpr double kLng = 19.9366;
const QString kKey = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmn");

StorePtr makeStore(const std::string& id, const std::string& name) {
    auto s = std::make_shared<Store>();
    s->id = id;
    s->name = name;
    s->address = "ul. Długa 1, Kraków";
    s->location = {kLat, kLng};
    s->types = varn::Value(varn::ValueList{varn::Value("grocery_store")});
    return s;
}

varn::Value storeList(const std::vector<StorePtr>& stores) {
    varn::ValueList list;
    for (const auto& s : stores) list.emplace_back(std::shared_ptr<const varn::Object>(s));
    return varn::Value(std::move(list));
}

// JSON written with single quotes, to keep the test's texts readable.
QJsonObject jsonObject(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text).replace('\'', '"')).object();
}

// Degrees of latitude for a distance northwards.
double northKm(double km) {
    return km / 111.19492664455873;
}

}  // namespace

class StoresModelTest : public QObject {
    Q_OBJECT

    // A store with "stores" open, a granted position at (lat, lng), favourites, and a
    // client on the fake.
    struct Rig {
        explicit Rig(FakePlaces& places, double lat = kLat, double lng = kLng)
            : home(), store(home.path()) {
            registerAdapters(store.store);
            stores = await(store.store.openBox("stores"));
            host.reset(new FakeMessageHost);
            messages.setHost(host.get());
            service = new FakePositionService;
            service->position = QGeoCoordinate(lat, lng);
            position = std::make_unique<PositionModel>(service, &messages);
            (void)QTest::qWaitFor([this] { return position->hasPosition(); }, 5000);
            favorites = std::make_unique<FavoriteStoresModel>(store.store);
            (void)QTest::qWaitFor([this] { return favorites->isBoxOpen(); }, 5000);
            client = std::make_shared<pantrelo::PlacesClient>(places.host(), kKey);
        }
        std::unique_ptr<StoresModel> model(qint64 radius = 3000) {
            return std::make_unique<StoresModel>(position.get(), favorites.get(), radius,
                                                 store.store, client, &messages);
        }
        QTemporaryDir home;
        EventLoopStore store;
        std::shared_ptr<varn::BoxBase> stores;
        std::unique_ptr<FakeMessageHost> host;
        MessageHostKey messages{nullptr};
        FakePositionService* service = nullptr;
        std::unique_ptr<PositionModel> position;
        std::unique_ptr<FavoriteStoresModel> favorites;
        std::shared_ptr<pantrelo::PlacesClient> client;
    };

    std::unique_ptr<FakePlaces> m_places;

    static bool finishes(StoresModel& model) {
        return QTest::qWaitFor([&model] { return !model.loading(); }, 10000);
    }

private slots:
    void initTestCase() {
        m_places = std::make_unique<FakePlaces>();
        QVERIFY2(m_places->running(), "the fake places service did not start");
    }
    void init() {
        m_places->setMode(QStringLiteral("ok"));
        m_places->get(QStringLiteral("/_reset"));
    }
    void cleanupTestCase() { m_places.reset(); }

    void distanceFollowsTheHaversineFormula_data() {
        QTest::addColumn<double>("lat1");
        QTest::addColumn<double>("lng1");
        QTest::addColumn<double>("lat2");
        QTest::addColumn<double>("lng2");
        QTest::addColumn<double>("km");
        QTest::newRow("same point") << kLat << kLng << kLat << kLng << 0.0;
        QTest::newRow("one degree of latitude") << 0.0 << 0.0 << 1.0 << 0.0 << 111.19492664455873;
        QTest::newRow("Warsaw to Kraków")
            << 52.2297 << 21.0122 << 50.0647 << 19.9450 << 251.9765779152187;
        QTest::newRow("across hemispheres")
            << -33.8688 << 151.2093 << 51.5074 << -0.1278 << 16993.933459795906;
    }
    void distanceFollowsTheHaversineFormula() {
        QFETCH(double, lat1);
        QFETCH(double, lng1);
        QFETCH(double, lat2);
        QFETCH(double, lng2);
        QFETCH(double, km);
        QVERIFY(std::abs(pantrelo::distance(lat1, lng1, lat2, lng2) - km) < 1e-9);
        QVERIFY(std::abs(pantrelo::distance(lat2, lng2, lat1, lng1) - km) < 1e-9);
    }

    void cacheKeysUseShortestRoundTripText_data() {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lng");
        QTest::addColumn<qint64>("radius");
        QTest::addColumn<QString>("key");
        QTest::newRow("whole numbers") << 50.0 << 19.0 << qint64(3000) << "50.0,19.0,3000";
        QTest::newRow("zero") << 0.0 << 0.0 << qint64(500) << "0.0,0.0,500";
        QTest::newRow("negatives") << -33.8688 << -70.5 << qint64(10000) << "-33.8688,-70.5,10000";
        QTest::newRow("many digits") << 50.061432345678912 << 19.93661234567891 << qint64(1500)
                                     << "50.06143234567891,19.93661234567891,1500";
        QTest::newRow("binary fraction")
            << 0.1 + 0.2 << 1e-5 << qint64(700) << "0.30000000000000004,0.00001,700";
    }
    void cacheKeysUseShortestRoundTripText() {
        QFETCH(double, lat);
        QFETCH(double, lng);
        QFETCH(qint64, radius);
        QFETCH(QString, key);
        QCOMPARE(QString::fromStdString(pantrelo::storesCacheKey(lat, lng, radius)), key);
        const auto parts = pantrelo::parseStoresCacheKey(key.toStdString());
        QVERIFY(parts);
        QCOMPARE(parts->lat, lat);
        QCOMPARE(parts->lng, lng);
        QCOMPARE(parts->radius, radius);
    }

    void fromJsonReadsRequiredAndOptionalKeys() {
        const auto full = pantrelo::storeFromJson(jsonObject(
            "{ "
            "'id': 'a', 'name': 'Żabka', 'address': 'ul. Łobzowska 3', 'phone_number': '+48 12 1', "
            "'website': 'https://x.pl/', 'location': {'lat': 50.5, 'lng': 19}, 'extra': 1, "
            "'types': ['grocery_store', 7, {'k': true}]}"));
        QCOMPARE(full->name, "Żabka");
        QCOMPARE(*full->address, "ul. Łobzowska 3");
        QCOMPARE(*full->phoneNumber, "+48 12 1");
        QCOMPARE(full->location, (std::vector<double>{50.5, 19.0}));
        QCOMPARE(full->types.listSize(), std::size_t(3));
        QCOMPARE(full->types.listAt(0).asText(), "grocery_store");

        const auto bare = pantrelo::storeFromJson(jsonObject(
            "{'id': 'b', 'name': 'n', 'phone_number': null, 'location': {'lat': 1, 'lng': 2}, "
            "'types': []}"));
        QVERIFY(!bare->address && !bare->phoneNumber && !bare->website);

        for (const char* broken :
             {"{'name': 'n', 'location': {'lat': 1, 'lng': 2}, 'types': []}",
              "{'id': 5, 'name': 'n', 'location': {'lat': 1, 'lng': 2}, 'types': []}",
              "{'id': 'x', 'name': 'n', 'location': {'lat': 1}, 'types': []}",
              "{'id': 'x', 'name': 'n', 'location': {'lat': 1, 'lng': 2}}",
              "{'id': 'x', 'name': 'n', 'address': 3, 'location': {'lat': 1, 'lng': 2}, 'types': "
              "[]}"}) {
            QVERIFY_THROWS_EXCEPTION(pantrelo::StoreJsonError,
                                     pantrelo::storeFromJson(jsonObject(broken)));
        }
    }

    void theRequestHasTheExactForm() {
        Rig rig(*m_places);
        auto model = rig.model(3000);
        QVERIFY(finishes(*model));
        const QJsonArray requests = m_places->requests();
        QCOMPARE(requests.size(), 1);
        const QJsonObject request = requests[0].toObject();
        QCOMPARE(request["target"].toString(),
                 "/FindPlacesNearby?location=50.0614%2C19.9366&type=grocery_store&radius=3000");
        const QJsonObject headers = request["headers"].toObject();
        QCOMPARE(headers["X-RapidAPI-Key"].toString(), kKey);
        QCOMPARE(headers["X-RapidAPI-Host"].toString(), m_places->host());
    }

    void aRemoteHostIsAskedOverHttps() {
        pantrelo::PlacesClient client(QStringLiteral("trueway-places.p.rapidapi.com"), kKey);
        const QUrl url = client.request(-12.5, 30.0, 500).url();
        QCOMPARE(url.toString(QUrl::FullyEncoded),
                 "https://trueway-places.p.rapidapi.com/FindPlacesNearby"
                 "?location=-12.5%2C30.0&type=grocery_store&radius=500");
    }

    // Every answer either shows its stores (none for a place without shops: the empty
    // state) or is a failure that says what happened, with "Ponów"; a refusal is never shown
    // as an empty town.
    void everyAnswerKind_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("message");  // the start of the transient message
        QTest::newRow("stores") << "ok" << false << 30 << "Żabka"
                                << "";
        QTest::newRow("empty results") << "empty" << false << 0 << ""
                                       << "";
        QTest::newRow("401") << "401" << true << 0 << ""
                             << "Usługa wyszukiwania sklepów odrzuciła klucz dostępu. Sprawdź";
        QTest::newRow("403") << "403" << true << 0 << ""
                             << "Usługa wyszukiwania sklepów odrzuciła klucz dostępu. Sprawdź";
        QTest::newRow("429") << "429" << true << 0 << ""
                             << "Wyczerpano limit zapytań do usługi wyszukiwania sklepów.";
        QTest::newRow("500") << "500" << true << 0 << ""
                             << "Usługa wyszukiwania sklepów zgłosiła błąd";
        QTest::newRow("503") << "503" << true << 0 << ""
                             << "Usługa wyszukiwania sklepów zgłosiła błąd";
        QTest::newRow("malformed") << "malformed" << true << 0 << "" << StoresModel::kFetchFailed;
        QTest::newRow("no results key")
            << "norecords" << true << 0 << "" << StoresModel::kFetchFailed;
        QTest::newRow("record without id")
            << "badrecord" << true << 0 << "" << StoresModel::kFetchFailed;
        QTest::newRow("declared Latin-1") << "latin1" << false << 1 << "Épicerie Ósma Góra"
                                          << "";
        // JSON without a charset is UTF-8.
        QTest::newRow("UTF-8 by default") << "nocharset" << false << 1 << "Żabka Świętego Ducha"
                                          << "";
        // Records with a longitude of 1e308 or a latitude of 91 are left out, the rest shown.
        QTest::newRow("coordinates out of range") << "badpoints" << false << 2 << "Żabka"
                                                  << "";
    }
    void everyAnswerKind() {
        QFETCH(QString, mode);
        QFETCH(bool, failed);
        QFETCH(int, count);
        QFETCH(QString, firstName);
        QFETCH(QString, message);
        m_places->setMode(mode);
        Rig rig(*m_places);
        auto model = rig.model();
        QSignalSpy changed(model.get(), &StoresModel::changed);
        // Every kind ends with the request answered; only then are the effects checked.
        QVERIFY(QTest::qWaitFor([&] { return !model->loading() || !rig.host->texts.isEmpty(); },
                                10000));
        settle();
        QCOMPARE(model->loading(), failed);
        QCOMPARE(model->failed(), failed);
        QCOMPARE(model->count(), count);
        QCOMPARE(changed.count(), 1);
        if (count > 0) QCOMPARE(QString::fromStdString(model->results().front()->name), firstName);
        const std::string key = pantrelo::storesCacheKey(kLat, kLng, 3000);
        // Only a read answer is cached.
        QCOMPARE(rig.stores->containsKey(varn::Key(key)), !failed);
        if (!failed) QCOMPARE(rig.stores->get(varn::Key(key))->listSize(), std::size_t(count));
        QCOMPARE(rig.host->texts.size(), failed ? 1 : 0);
        if (failed) {
            QVERIFY2(rig.host->texts[0].startsWith(message), qPrintable(rig.host->texts[0]));
            QCOMPARE(rig.host->actions[0], QStringLiteral("Ponów"));
            QVERIFY(!rig.host->texts[0].contains(kKey));
            // The section's panel says what happened and what to do next.
            QVERIFY(model->failureText().endsWith(QLatin1Char('.')));
            QVERIFY(!model->failureText().contains(kKey));
        } else {
            QVERIFY(model->failureText().isEmpty());
        }
    }

    // A refusal asks nothing again on its own: only "Ponów" does.
    void aRefusalIsNeverAskedAgainByItself() {
        m_places->setMode(QStringLiteral("429"));
        Rig rig(*m_places);
        auto model = rig.model();
        QVERIFY(QTest::qWaitFor([&] { return model->failed(); }, 10000));
        QTest::qWait(500);
        QCOMPARE(m_places->requests().size(), 1);
        m_places->setMode(QStringLiteral("ok"));
        rig.host->clickAction();
        QVERIFY(finishes(*model));
        QCOMPARE(model->count(), 30);
        QCOMPARE(m_places->requests().size(), 2);
    }

    // A redirect to another origin is not followed: the key never reaches the other host,
    // whose stores are never shown.
    void aRedirectElsewhereIsRefusedWithoutTheKey() {
        FakePlaces other(QStringLiteral("127.0.0.2"));
        if (!other.running()) QSKIP("no second loopback address here");
        m_places->get(QStringLiteral("/_mode?kind=redirect&to=http://") + other.host());
        Rig rig(*m_places);
        auto model = rig.model();
        QVERIFY(QTest::qWaitFor([&] { return model->failed(); }, 10000));
        QCOMPARE(model->count(), 0);
        QCOMPARE(m_places->requests().size(), 1);
        QCOMPARE(other.requests().size(), 0);
        QVERIFY(model->failureText().contains(QLatin1String("inny adres")));
        QCOMPARE(rig.host->actions, QStringList{StoresModel::kRetry});
        QCOMPARE(rig.stores->length(), std::size_t(0));
    }

    // One deadline for the whole request: a body that drips a byte at a time is given up at
    // the deadline, however steadily the bytes come.
    void aDrippingAnswerIsGivenUpAtTheDeadline() {
        m_places->get(QStringLiteral("/_mode?kind=drip&delay=0.2"));
        Rig rig(*m_places);
        rig.client =
            std::make_shared<pantrelo::PlacesClient>(m_places->host(), kKey, nullptr, 1500);
        QElapsedTimer clock;
        clock.start();
        auto model = rig.model();
        QVERIFY(QTest::qWaitFor([&] { return model->failed(); }, 15000));
        // Bytes kept coming every 0.2 s, and a timer that each byte restarts would still wait.
        QVERIFY2(clock.elapsed() < 6000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(model->loading());
        QCOMPARE(rig.host->texts, QStringList{StoresModel::kFetchFailed});
        QVERIFY(model->failureText().contains(QLatin1String("30 sekund")));
        QCOMPARE(rig.stores->length(), std::size_t(0));
    }

    // Past the size cap the answer is refused with a message, not read into memory.
    void anOversizedAnswerIsRefused() {
        Rig rig(*m_places);
        rig.client =
            std::make_shared<pantrelo::PlacesClient>(m_places->host(), kKey, nullptr, 10000, 4096);
        auto model = rig.model();  // the fixture's 30 stores are well over 4 KB
        QVERIFY(QTest::qWaitFor([&] { return model->failed(); }, 10000));
        QCOMPARE(model->count(), 0);
        QVERIFY(model->failureText().contains(QLatin1String("16 MB")));
        QCOMPARE(rig.host->actions, QStringList{StoresModel::kRetry});
        QCOMPARE(rig.stores->length(), std::size_t(0));
    }

    // Names and addresses are cut at 1 000 characters; a longer id leaves its record out, a
    // longer phone number or website its field.
    void longTextsAreCutOrLeftOut() {
        const QString longText(5000, QLatin1Char('x'));
        QJsonObject record =
            jsonObject("{'id': 'a', 'name': 'n', 'location': {'lat': 50, 'lng': 19}, 'types': []}");
        record["name"] = longText;
        record["address"] = longText;
        record["phone_number"] = longText;
        record["website"] = "https://x.pl/" + longText;
        const auto store = pantrelo::storeFromJson(record);
        QVERIFY(store);
        QCOMPARE(store->name.size(), std::size_t(1000));
        QCOMPARE(store->address->size(), std::size_t(1000));
        QVERIFY(!store->phoneNumber);
        QVERIFY(!store->website);
        record["id"] = longText;
        QCOMPARE(pantrelo::storeFromJson(record), nullptr);
        // A cut never splits a character written as two UTF-16 units.
        QString emoji = QString(999, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x8D\x9E");
        QCOMPARE(pantrelo::capText(emoji).size(), 999);
    }

    void retryAfterAFailureAsksAgain() {
        m_places->setMode(QStringLiteral("malformed"));
        Rig rig(*m_places);
        auto model = rig.model();
        QVERIFY(QTest::qWaitFor([&] { return !rig.host->texts.isEmpty(); }, 10000));
        QVERIFY(model->loading());
        QVERIFY(model->failed());
        m_places->setMode(QStringLiteral("ok"));
        QSignalSpy changed(model.get(), &StoresModel::changed);
        rig.host->clickAction();
        QVERIFY(!model->failed());  // searching again
        QCOMPARE(changed.count(), 1);
        QVERIFY(finishes(*model));
        QVERIFY(!model->failed());
        QCOMPARE(model->count(), 30);
        QCOMPARE(m_places->requests().size(), 2);
    }

    void anUnreachableServiceKeepsLoadingAndSaysSo() {
        Rig rig(*m_places);
        // A port nobody listens on: the fake's own, once it is gone.
        QString deadHost;
        {
            FakePlaces gone;
            QVERIFY(gone.running());
            deadHost = gone.host();
        }
        rig.client = std::make_shared<pantrelo::PlacesClient>(deadHost, kKey);
        auto model = rig.model();
        QVERIFY(QTest::qWaitFor([&] { return !rig.host->texts.isEmpty(); }, 10000));
        QVERIFY(model->loading());
        QVERIFY(model->failed());
        QCOMPARE(rig.stores->length(), std::size_t(0));
    }

    // A service that takes the request and never answers: after the client's timeout the
    // search has failed like an unreachable one, and asking again works once it answers.
    void aSilentServiceTimesOutAsUnreachable() {
        m_places->setSilent();
        Rig rig(*m_places);
        rig.client = std::make_shared<pantrelo::PlacesClient>(m_places->host(), kKey, nullptr, 300);
        auto model = rig.model();
        QVERIFY(QTest::qWaitFor([&] { return model->failed(); }, 20000));
        QVERIFY(model->loading());
        QCOMPARE(rig.host->texts, QStringList{StoresModel::kFetchFailed});
        QCOMPARE(rig.host->actions, QStringList{StoresModel::kRetry});
        QCOMPARE(rig.stores->length(), std::size_t(0));
        m_places->setMode(QStringLiteral("ok"));
        model->retry();
        QVERIFY(finishes(*model));
        QCOMPARE(model->count(), 30);
        QCOMPARE(m_places->requests().size(), 2);
    }

    // The deadline covers the whole request; no per-byte transfer timer is set.
    void theClientHasOneThirtySecondDeadline() {
        pantrelo::PlacesClient client(QStringLiteral("trueway-places.p.rapidapi.com"), kKey);
        QCOMPARE(pantrelo::PlacesClient::kTimeoutMs, 30000);
        const QNetworkRequest request = client.request(50, 19, 3000);
        QCOMPARE(request.transferTimeout(), 0);
        QCOMPARE(request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
                 int(QNetworkRequest::SameOriginRedirectPolicy));
        QVERIFY(request.rawHeader("User-Agent").startsWith("Pantrelo/" PANTRELO_VERSION));
    }

    // Where the cached searches lie relative to the device, and which one must answer.
    void theNearestCachedSearchWithinReachAnswers_data() {
        QTest::addColumn<QList<double>>("entriesKm");  // northwards from the device
        QTest::addColumn<QList<qint64>>("radii");
        QTest::addColumn<int>("expected");  // the entry used, -1 for a request
        QTest::newRow("0.5 km away") << QList<double>{0.5} << QList<qint64>{3000} << 0;
        QTest::newRow("0.7 km away") << QList<double>{0.7} << QList<qint64>{3000} << -1;
        QTest::newRow("another radius") << QList<double>{0.0} << QList<qint64>{2000} << -1;
        QTest::newRow("nearest of two")
            << QList<double>{0.4, 0.2} << QList<qint64>{3000, 3000} << 1;
        QTest::newRow("nearest has another radius")
            << QList<double>{0.1, 0.3} << QList<qint64>{5000, 3000} << 1;
        QTest::newRow("nearest is too far")
            << QList<double>{0.65, -0.9} << QList<qint64>{3000, 3000} << -1;
    }
    void theNearestCachedSearchWithinReachAnswers() {
        QFETCH(QList<double>, entriesKm);
        QFETCH(QList<qint64>, radii);
        QFETCH(int, expected);
        Rig rig(*m_places);
        std::vector<StorePtr> marks;
        for (int i = 0; i < entriesKm.size(); ++i) {
            marks.push_back(makeStore("cached" + std::to_string(i), "Cached"));
            const auto key = pantrelo::storesCacheKey(kLat + northKm(entriesKm[i]), kLng, radii[i]);
            await(rig.stores->put(varn::Key(key), storeList({marks.back()})));
        }
        auto model = rig.model(3000);
        if (expected >= 0) {
            QVERIFY(!model->loading());
            QVERIFY(model->answeredFromCache());
            QCOMPARE(model->count(), 1);
            QCOMPARE(model->results().front()->id, marks[expected]->id);
            settle();
            QCOMPARE(m_places->requests().size(), 0);
        } else {
            QVERIFY(model->loading());
            QVERIFY(finishes(*model));
            QCOMPARE(model->count(), 30);
            QCOMPARE(m_places->requests().size(), 1);
        }
    }

    void favouritesToggleAndSurviveARestart() {
        QTemporaryDir home;
        const StorePtr shop = makeStore("s1", "Delikatesy Ślimak");
        {
            EventLoopStore store(home.path());
            registerAdapters(store.store);
            FavoriteStoresModel favorites(store.store);
            QVERIFY(QTest::qWaitFor([&] { return favorites.isBoxOpen(); }, 5000));
            QSignalSpy changed(&favorites, &FavoriteStoresModel::changed);
            favorites.toggleFavorite(shop);
            QVERIFY(favorites.isFavorite(std::string("s1")));
            favorites.toggleFavorite(shop);
            QVERIFY(!favorites.isFavorite(std::string("s1")));
            QCOMPARE(changed.count(), 2);
            settle();
            QCOMPARE(store.store.box("favorite_stores")->length(), std::size_t(0));

            favorites.addToFavorites(makeStore("s1", "old name"));
            favorites.addToFavorites(shop);  // the same id replaces the stored record
            favorites.addToFavorites(makeStore("s2", "Lidl"));
            QCOMPARE(favorites.count(), 2);
            await(favorites.dispose());
        }
        EventLoopStore store(home.path());
        registerAdapters(store.store);
        FavoriteStoresModel favorites(store.store);
        QVERIFY(QTest::qWaitFor([&] { return favorites.isBoxOpen(); }, 5000));
        QCOMPARE(favorites.count(), 2);
        QVERIFY(favorites.favorite("s1")->equals(*shop));
        QCOMPARE(favorites.favorites()[1].second->name, "Lidl");
        // The favourites tab's rows, read from the records.
        StoreListModel* rows = favorites.stores();
        QCOMPARE(rows->count(), 2);
        QCOMPARE(rows->data(rows->index(0), StoreListModel::NameRole).toString(),
                 "Delikatesy Ślimak");
        QCOMPARE(rows->data(rows->index(0), StoreListModel::AddressRole).toString(),
                 "ul. Długa 1, Kraków");
        QVERIFY(rows->data(rows->index(0), StoreListModel::FavoriteRole).toBool());
        QCOMPARE(rows->storeAt(0), favorites.favorite("s1"));
        // A row's heart toggles the very record it shows.
        rows->toggleFavorite(0);
        QVERIFY(!favorites.isFavorite(std::string("s1")));
        QCOMPARE(rows->count(), 1);
        QCOMPARE(rows->data(rows->index(0), StoreListModel::IdRole).toString(), "s2");
    }

    void aSearchRefreshesTheFavouritesItFindsAgain() {
        Rig rig(*m_places);
        const StorePtr stale = makeStore("ChIJ0000Krka", "Żabka (stara)");
        const StorePtr other = makeStore("not-nearby", "Far away");
        rig.favorites->addToFavorites(stale);
        rig.favorites->addToFavorites(other);
        rig.favorites->addToFavorites(makeStore("ChIJ0002Krkc", "old"));
        QSignalSpy changed(rig.favorites.get(), &FavoriteStoresModel::changed);
        auto model = rig.model();
        QVERIFY(finishes(*model));
        QCOMPARE(changed.count(), 2);  // once per favourite found again
        QCOMPARE(rig.favorites->favorite("ChIJ0000Krka"),
                 model->getStoreById(std::string("ChIJ0000Krka")));
        QCOMPARE(rig.favorites->favorite("not-nearby"), other);
        // Memory only: the box keeps the record that was marked.
        settle();
        const auto stored = rig.store.store.box("favorite_stores")->get(varn::Key("ChIJ0000Krka"));
        QCOMPARE(stored->record<Store>()->name, "Żabka (stara)");
        QVERIFY_THROWS_EXCEPTION(std::out_of_range,
                                 (void)model->getStoreById(std::string("not-nearby")));
    }

    void aDisposedModelStillFillsTheCache() {
        m_places->setSlow(1.0);
        Rig rig(*m_places);
        auto model = rig.model();
        QVERIFY(QTest::qWaitFor([&] { return m_places->requests().size() == 1; }, 5000));
        model.reset();
        const varn::Key key(pantrelo::storesCacheKey(kLat, kLng, 3000));
        QVERIFY(QTest::qWaitFor([&] { return rig.stores->containsKey(key); }, 10000));
        QCOMPARE(rig.stores->get(key)->listSize(), std::size_t(30));
        QVERIFY(rig.host->texts.isEmpty());
    }

    // The wiring: one model for the session. A theme change and a favourite search nothing;
    // a new radius searches again.
    void theSessionsModelSearchesOnlyWhenItsSearchChanges() {
        QTemporaryDir home;
        EventLoopStore store(home.path());
        registerAdapters(store.store);
        (void)await(store.store.openBox("stores"));
        FakeMessageHost host;
        MessageHostKey messages(nullptr);
        messages.setHost(&host);
        ManualBrightness brightness(false);
        auto client = std::make_shared<pantrelo::PlacesClient>(m_places->host(), kKey);
        ModelRegistry registry(nullptr);
        registry.declare<PositionModel>(
            [&](ModelRegistry&) { return new PositionModel(new FakePositionService, &messages); });
        registry.declare<FavoriteStoresModel>(
            [&](ModelRegistry&) { return new FavoriteStoresModel(store.store); });
        registry.declare<SettingsModel>(
            [&](ModelRegistry&) { return new SettingsModel(store.store, brightness); });
        registry.declare<StoresModel>(
            [&](ModelRegistry& r) { return makeStoresModel(r, store.store, client, &messages); });
        QPointer<StoresModel> model = registry.obtain<StoresModel>();
        QVERIFY(model);
        // The position arrives: one search.
        QVERIFY(QTest::qWaitFor([&] { return !model->loading(); }, 10000));
        QCOMPARE(m_places->requests().size(), 1);
        auto* settings = registry.obtain<SettingsModel>();
        QVERIFY(QTest::qWaitFor([&] { return settings->isLoaded(); }, 5000));
        QSignalSpy changed(model.data(), &StoresModel::changed);

        settings->setTheme(QStringLiteral("dark"));
        settings->setRecipesSortIndex(1);
        registry.obtain<FavoriteStoresModel>()->toggleFavorite(model->results().front());
        settle();
        QCOMPARE(registry.obtain<StoresModel>(), model.data());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(model->searchesSent(), 1);
        QCOMPARE(model->count(), 30);

        settings->setStoreDistance(5000);
        QCOMPARE(registry.obtain<StoresModel>(), model.data());
        QCOMPARE(model->radius(), qint64(5000));
        QVERIFY(model->loading());
        QVERIFY(finishes(*model));
        QCOMPARE(m_places->requests().size(), 2);
        QVERIFY(m_places->requests()[1].toObject()["target"].toString().endsWith("radius=5000"));
        // Back to the first radius: the cache answers.
        settings->setStoreDistance(3000);
        QVERIFY(!model->loading());
        QVERIFY(model->answeredFromCache());
        QCOMPARE(m_places->requests().size(), 2);
    }
};

QTEST_MAIN(StoresModelTest)
#include "tst_stores_model.moc"
