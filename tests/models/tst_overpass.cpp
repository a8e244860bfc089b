// OpenStreetMap as the source of stores: the Overpass request's form, each element as a Store
// record, the answers that fail (overloaded, too slow, too large), the cache and the opening
// hours across a restart, and favourites that keep their hours offline.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include "map/position/position_model.h"
#include "map/stores/favorite_stores_model.h"
#include "map/stores/geo.h"
#include "map/stores/osm_json.h"
#include "map/stores/overpass_client.h"
#include "map/stores/places_client.h"
#include "map/stores/store_hours.h"
#include "map/stores/store_list_model.h"
#include "map/stores/stores_model.h"
#include "test_support.h"
#include "tst_stores_support.h"

using namespace pantrelo;

using pantrelo::Store;
using StorePtr = std::shared_ptr<const Store>;
using Kind = pantrelo::StoresAnswer::Kind;

namespace {

constexpr double kLat = 50.0614;
constexpr double kLng = 19.9366;

// JSON written with single quotes, to keep the test's texts readable.
QJsonObject jsonObject(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text).replace('\'', '"')).object();
}

QString optionalText(const std::optional<std::string>& text) {
    return text ? QString::fromStdString(*text) : QStringLiteral("<none>");
}

// The details rows of a row, by kind: kind -> value.
QMap<QString, QString> detailsOf(const StoreListModel& rows, int row) {
    QMap<QString, QString> out;
    for (const QVariant& entry : rows.detailsAt(row)) {
        const QVariantMap map = entry.toMap();
        out.insert(map.value("kind").toString(), map.value("value").toString());
    }
    return out;
}

}  // namespace

class OverpassTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeOverpass> m_overpass;

    // A box store in `home` with "stores" open, the device in Kraków, the hours box,
    // favourites and a client on the fake (or on `url`).
    struct Rig {
        Rig(const QString& home, const QUrl& url, int timeoutMs = 30000,
            qint64 maxBytes = pantrelo::HttpLimits::kMaxBytes)
            : store(home) {
            registerAdapters(store.store);
            stores = await(store.store.openBox("stores"));
            messages.setHost(&host);
            auto* service = new FakePositionService;
            service->position = QGeoCoordinate(kLat, kLng);
            position = std::make_unique<PositionModel>(service, &messages);
            (void)QTest::qWaitFor([this] { return position->hasPosition(); }, 5000);
            hours = std::make_unique<StoreHours>(store.store);
            (void)QTest::qWaitFor([this] { return hours->isLoaded(); }, 5000);
            favorites = std::make_unique<FavoriteStoresModel>(store.store, nullptr, hours.get());
            (void)QTest::qWaitFor([this] { return favorites->isBoxOpen(); }, 5000);
            client = std::make_shared<pantrelo::OverpassClient>(url, nullptr, timeoutMs, maxBytes);
        }
        std::unique_ptr<StoresModel> model(qint64 radius = 3000) {
            auto m = std::make_unique<StoresModel>(position.get(), favorites.get(), radius,
                                                   store.store, client, &messages);
            m->setHours(hours.get());
            return m;
        }
        EventLoopStore store;
        std::shared_ptr<varn::BoxBase> stores;
        FakeMessageHost host;
        MessageHostKey messages{nullptr};
        std::unique_ptr<PositionModel> position;
        std::unique_ptr<StoreHours> hours;
        std::unique_ptr<FavoriteStoresModel> favorites;
        std::shared_ptr<pantrelo::OverpassClient> client;
    };

    static bool finishes(StoresModel& model) {
        return QTest::qWaitFor([&model] { return !model.loading() || model.failed(); }, 15000);
    }

private slots:
    void initTestCase() {
        m_overpass = std::make_unique<FakeOverpass>();
        QVERIFY2(m_overpass->running(), "the fake Overpass did not start");
    }
    void init() {
        m_overpass->setMode(QStringLiteral("ok"));
        m_overpass->reset();
    }
    void cleanupTestCase() { m_overpass.reset(); }

    // --- the request -----------------------------------------------------------------------

    // One POST per search, its query read back: JSON out, a server timeout, the food shops'
    // filter, the radius and the point, centres for ways and relations; our User-Agent.
    void theRequestAsksForTheFoodShopsAroundThePoint() {
        QTemporaryDir home;
        Rig rig(home.path(), m_overpass->url());
        auto model = rig.model(2500);
        QVERIFY(finishes(*model));
        const QJsonArray requests = m_overpass->requests();
        QCOMPARE(requests.size(), 1);
        const QJsonObject request = requests[0].toObject();
        QCOMPARE(request["method"].toString(), "POST");
        QCOMPARE(request["target"].toString(), "/api/interpreter");
        const QJsonObject headers = request["headers"].toObject();
        QCOMPARE(headers["Content-Type"].toString(), "application/x-www-form-urlencoded");
        QVERIFY2(headers["User-Agent"].toString().startsWith("Pantrelo/" PANTRELO_VERSION),
                 qPrintable(headers["User-Agent"].toString()));
        const QString query = request["data"].toString();
        QVERIFY2(query.startsWith("[out:json][timeout:25];"), qPrintable(query));
        static const QRegularExpression form(QStringLiteral(
            R"(nwr\["shop"~"\^\(([a-z_|]+)\)\$"\]\(around:(\d+),([-\d.]+),([-\d.]+)\);out center tags;$)"));
        const auto match = form.match(query);
        QVERIFY2(match.hasMatch(), qPrintable(query));
        const QStringList kinds = match.captured(1).split(QLatin1Char('|'));
        for (const char* kind : {"supermarket", "convenience", "grocery", "greengrocer", "bakery",
                                 "butcher", "deli", "dairy", "cheese", "seafood", "farm",
                                 "frozen_food", "health_food", "organic", "pastry"})
            QVERIFY2(kinds.contains(QLatin1String(kind)), kind);
        QCOMPARE(match.captured(2).toLongLong(), 2500);
        QCOMPARE(match.captured(3).toDouble(), kLat);
        QCOMPARE(match.captured(4).toDouble(), kLng);
        // Every kind searched for has its own Polish name.
        for (const QString& kind : pantrelo::osm::foodShopKinds())
            QVERIFY2(pantrelo::osm::kindName(kind) != QLatin1String("Sklep"), qPrintable(kind));
    }

    // --- elements as stores ----------------------------------------------------------------

    void elementsBecomeStores_data() {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<QString>("id");  // empty: the element is skipped
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("website");
        QTest::addColumn<QList<double>>("location");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("hours");
        const QString none = QStringLiteral("<none>");
        QTest::newRow("node, full address")
            << QByteArray(
                   "{'type':'node','id':250018447,'lat':50.06,'lon':19.94,'tags':{"
                   "'shop':'bakery','name':'Piekarnia Pod Wawelem','addr:street':'Grodzka',"
                   "'addr:housenumber':'19','addr:postcode':'31-006','addr:city':'Kraków',"
                   "'opening_hours':'Mo-Sa 06:00-23:00'}}")
            << "node/250018447"
            << "Piekarnia Pod Wawelem"
            << "Grodzka 19, 31-006 Kraków" << none << none << QList<double>{50.06, 19.94}
            << "bakery"
            << "Mo-Sa 06:00-23:00";
        QTest::newRow("way with centre, brand, several phones, website without scheme")
            << QByteArray(
                   "{'type':'way','id':41201873,'center':{'lat':50.07,'lon':19.95},"
                   "'tags':{'shop':'supermarket','brand':'Marketino','phone':"
                   "'+48 12 111 22 33; +48 600 000 000','website':'www.marketino.example'}}")
            << "way/41201873"
            << "Marketino" << none << "+48 12 111 22 33"
            << "https://www.marketino.example" << QList<double>{50.07, 19.95} << "supermarket"
            << "";
        QTest::newRow("relation, unnamed: its kind's name; contact keys")
            << QByteArray(
                   "{'type':'relation','id':9911234,'center':{'lat':50.05,'lon':19.93},"
                   "'tags':{'shop':'greengrocer','contact:phone':'+48 12 444 55 66',"
                   "'contact:website':'http://warzywa.example/'}}")
            << "relation/9911234"
            << "Warzywniak" << none << "+48 12 444 55 66"
            << "http://warzywa.example/" << QList<double>{50.05, 19.93} << "greengrocer"
            << "";
        QTest::newRow("name wins over brand; street without number; city without postcode")
            << QByteArray(
                   "{'type':'node','id':1,'lat':1,'lon':2,'tags':{'shop':'deli',"
                   "'name':'Delikatesy Ola','brand':'Sieć','addr:street':'Długa',"
                   "'addr:city':'Kraków'}}")
            << "node/1"
            << "Delikatesy Ola"
            << "Długa, Kraków" << none << none << QList<double>{1, 2} << "deli"
            << "";
        QTest::newRow("place where there is no street")
            << QByteArray(
                   "{'type':'node','id':2,'lat':1,'lon':2,'tags':{'shop':'butcher',"
                   "'addr:place':'Rynek','addr:housenumber':'3','addr:postcode':'32-000'}}")
            << "node/2"
            << "Sklep mięsny"
            << "Rynek 3, 32-000" << none << none << QList<double>{1, 2} << "butcher"
            << "";
        QTest::newRow("no street and no place: no address")
            << QByteArray(
                   "{'type':'node','id':3,'lat':1,'lon':2,'tags':{'shop':'dairy',"
                   "'addr:housenumber':'3','addr:city':'Kraków'}}")
            << "node/3"
            << "Sklep nabiałowy" << none << none << none << QList<double>{1, 2} << "dairy"
            << "";
        QTest::newRow("markup in a name is kept as the characters it is")
            << QByteArray(
                   "{'type':'node','id':4,'lat':1,'lon':2,'tags':{'shop':'convenience',"
                   "'name':'<b>Sklep</b> & <img src=x>'}}")
            << "node/4"
            << "<b>Sklep</b> & <img src=x>" << none << none << none << QList<double>{1, 2}
            << "convenience"
            << "";
        QTest::newRow("a kind outside the table")
            << QByteArray("{'type':'node','id':5,'lat':1,'lon':2,'tags':{'shop':'wine'}}")
            << "node/5"
            << "Sklep" << none << none << none << QList<double>{1, 2} << "wine"
            << "";
        const QList<double> nowhere;
        QTest::newRow("node without coordinates")
            << QByteArray("{'type':'node','id':6,'tags':{'shop':'bakery'}}") << ""
            << ""
            << ""
            << ""
            << "" << nowhere << ""
            << "";
        QTest::newRow("way without a centre")
            << QByteArray("{'type':'way','id':7,'tags':{'shop':'bakery'}}") << ""
            << ""
            << ""
            << ""
            << "" << nowhere << ""
            << "";
        QTest::newRow("longitude out of range")
            << QByteArray("{'type':'node','id':8,'lat':50,'lon':1e308,'tags':{'shop':'bakery'}}")
            << ""
            << ""
            << ""
            << ""
            << "" << nowhere << ""
            << "";
        QTest::newRow("latitude past the pole")
            << QByteArray("{'type':'way','id':9,'center':{'lat':-90.5,'lon':19},'tags':{}}") << ""
            << ""
            << ""
            << ""
            << "" << nowhere << ""
            << "";
        QTest::newRow("coordinates as texts")
            << QByteArray("{'type':'node','id':10,'lat':'50','lon':'19','tags':{}}") << ""
            << ""
            << ""
            << ""
            << "" << nowhere << ""
            << "";
        QTest::newRow("an unknown type")
            << QByteArray("{'type':'area','id':11,'lat':50,'lon':19,'tags':{}}") << ""
            << ""
            << ""
            << ""
            << "" << nowhere << ""
            << "";
        QTest::newRow("no id") << QByteArray("{'type':'node','lat':50,'lon':19,'tags':{}}") << ""
                               << ""
                               << ""
                               << ""
                               << "" << nowhere << ""
                               << "";
    }
    void elementsBecomeStores() {
        QFETCH(QByteArray, element);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, phone);
        QFETCH(QString, website);
        QFETCH(QList<double>, location);
        QFETCH(QString, type);
        QFETCH(QString, hours);
        const auto result = pantrelo::osm::elementToStore(jsonObject(element.constData()));
        if (id.isEmpty()) {
            QVERIFY(!result);
            return;
        }
        QVERIFY(result);
        const Store& s = *result->store;
        QCOMPARE(QString::fromStdString(s.id), id);
        QCOMPARE(QString::fromStdString(s.name), name);
        QCOMPARE(optionalText(s.address), address);
        QCOMPARE(optionalText(s.phoneNumber), phone);
        QCOMPARE(optionalText(s.website), website);
        QCOMPARE(s.location, (std::vector<double>(location.begin(), location.end())));
        QCOMPARE(s.types.listSize(), std::size_t(1));
        QCOMPARE(QString::fromUtf8(s.types.listAt(0).asText()), type);
        QCOMPARE(result->openingHours, hours);
        QCOMPARE(pantrelo::osm::elementPage(id),
                 QStringLiteral("https://www.openstreetmap.org/") + id);
    }

    // --- answers ---------------------------------------------------------------------------

    void answersAreReadOrRefused_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("firstName");
        const QByteArray utf8 = "application/json; charset=utf-8";
        QTest::newRow("429") << 429 << utf8 << QByteArray() << int(Kind::Overloaded) << "";
        QTest::newRow("504") << 504 << QByteArray("text/html") << QByteArray("<html>")
                             << int(Kind::Overloaded) << "";
        QTest::newRow("500") << 500 << utf8 << QByteArray() << int(Kind::ServiceFailed) << "";
        QTest::newRow("not JSON") << 200 << utf8 << QByteArray("<html>") << int(Kind::Unreadable)
                                  << "";
        QTest::newRow("no elements")
            << 200 << utf8 << QByteArray("{\"version\":0.6}") << int(Kind::Unreadable) << "";
        QTest::newRow("cut short by the server")
            << 200 << utf8
            << QByteArray("{\"elements\":[],\"remark\":\"runtime error: Query timed out\"}")
            << int(Kind::Overloaded) << "";
        QTest::newRow("none found")
            << 200 << utf8 << QByteArray("{\"elements\":[]}") << int(Kind::Stores) << "";
        QTest::newRow("UTF-8 without a charset")
            << 200 << QByteArray("application/json")
            << QByteArray(
                   "{\"elements\":[{\"type\":\"node\",\"id\":1,\"lat\":50,\"lon\":19,"
                   "\"tags\":{\"name\":\"\xC5\xBB"
                   "abka \xC5\x9Awi\xC4\x99tego\"}}]}")
            << int(Kind::Stores) << QString::fromUtf8("Żabka Świętego");
        QTest::newRow("declared Latin-1")
            << 200 << QByteArray("application/json; charset=ISO-8859-1")
            << QByteArray(
                   "{\"elements\":[{\"type\":\"node\",\"id\":1,\"lat\":50,\"lon\":19,"
                   "\"tags\":{\"name\":\"\xC9picerie\"}}]}")
            << int(Kind::Stores) << QString::fromUtf8("Épicerie");
        QTest::newRow("bytes that are not UTF-8")
            << 200 << QByteArray("application/json")
            << QByteArray(
                   "{\"elements\":[{\"type\":\"node\",\"id\":1,\"lat\":50,\"lon\":19,"
                   "\"tags\":{\"name\":\"\xC9picerie\"}}]}")
            << int(Kind::Unreadable) << "";
    }
    void answersAreReadOrRefused() {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(QString, firstName);
        const auto answer = pantrelo::OverpassClient::decode(status, contentType, body);
        QCOMPARE(int(answer.kind), kind);
        if (!firstName.isEmpty()) {
            QCOMPARE(answer.stores.size(), std::size_t(1));
            QCOMPARE(QString::fromStdString(answer.stores[0]->name), firstName);
        }
    }

    // The fake's shops through the model: every element with a point is a row, in the
    // answer's order; the hours are kept; the answer is cached under an "osm:" key.
    void anAnswerFillsTheRowsTheHoursAndTheCache() {
        QTemporaryDir home;
        Rig rig(home.path(), m_overpass->url());
        auto model = rig.model();
        QVERIFY(finishes(*model));
        QVERIFY(!model->failed());
        // 15 shops in the fixture, one without coordinates.
        QCOMPARE(model->count(), 14);
        QCOMPARE(QString::fromStdString(model->results()[0]->id), "node/9100000001");
        QCOMPARE(model->getStoreById("node/9100000007")->name, "Delikatesy");
        QCOMPARE(model->getStoreById("way/8200000003")->name, "Marketino");
        QCOMPARE(*model->getStoreById("node/9100000001")->phoneNumber, "+48 12 345 67 01");
        QCOMPARE(*model->getStoreById("node/9100000001")->website,
                 "https://sklepik-zegar.example.pl");
        QVERIFY(QString::fromStdString(model->getStoreById("node/9100000008")->name)
                    .startsWith("<img src="));
        QCOMPARE(rig.hours->text("relation/7300000006"), "Mo-Sa 08:00-20:00; Su off");
        QVERIFY(rig.hours->text("node/9100000007").isEmpty());
        const std::string key = "osm:" + pantrelo::storesCacheKey(kLat, kLng, 3000);
        QVERIFY(rig.stores->containsKey(varn::Key(key)));
        QCOMPARE(rig.stores->get(varn::Key(key))->listSize(), std::size_t(14));
        // The details of an OSM store: its week and its page on openstreetmap.org.
        StoreListModel* rows = model->stores();
        const auto details = detailsOf(*rows, rows->rowOf("relation/7300000006"));
        QVERIFY(!details.value("hours").isEmpty());
        QCOMPARE(details.value("osm"), "https://www.openstreetmap.org/relation/7300000006");
        QVERIFY(!detailsOf(*rows, rows->rowOf("node/9100000007")).contains("hours"));
    }

    // A place answer under the same point and radius never answers an OSM search, nor the
    // other way round.
    void eachSourceAnswersFromItsOwnCacheEntries() {
        QTemporaryDir home;
        Rig rig(home.path(), m_overpass->url());
        auto placesStore = std::make_shared<Store>();
        placesStore->id = "ChIJplaces";
        placesStore->name = "Z serwisu";
        placesStore->location = {kLat, kLng};
        await(rig.stores->put(varn::Key(pantrelo::storesCacheKey(kLat, kLng, 3000)),
                              varn::Value(varn::ValueList{
                                  varn::Value(std::shared_ptr<const varn::Object>(placesStore))})));
        auto model = rig.model();
        QVERIFY(finishes(*model));
        QVERIFY(!model->answeredFromCache());
        QCOMPARE(m_overpass->requests().size(), 1);
        QCOMPARE(model->count(), 14);
    }

    // A stored answer with a store whose point is out of range shows the others.
    void aCachedStoreWithABadPointIsLeftOut() {
        QTemporaryDir home;
        Rig rig(home.path(), m_overpass->url());
        varn::ValueList list;
        for (double lng : {19.93, 1e308, 19.95, std::numeric_limits<double>::quiet_NaN()}) {
            auto s = std::make_shared<Store>();
            s->id = "node/" + std::to_string(list.size() + 1);
            s->name = "Sklep";
            s->location = {kLat, lng};
            list.emplace_back(std::shared_ptr<const varn::Object>(s));
        }
        await(rig.stores->put(varn::Key("osm:" + pantrelo::storesCacheKey(kLat, kLng, 3000)),
                              varn::Value(std::move(list))));
        // And an entry whose key names no point on the earth is never taken.
        await(rig.stores->put(varn::Key("osm:1e308,19.9366,3000"), varn::Value(varn::ValueList{})));
        auto model = rig.model();
        QVERIFY(!model->loading());
        QVERIFY(model->answeredFromCache());
        QCOMPARE(model->count(), 2);
        QCOMPARE(model->results()[1]->id, "node/3");
        QCOMPARE(m_overpass->requests().size(), 0);
    }

    // --- failures --------------------------------------------------------------------------

    void aBusyServerSaysSoAndWaitsForPonow_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("429") << "429";
        QTest::newRow("504") << "504";
        QTest::newRow("cut short") << "remark";
    }
    void aBusyServerSaysSoAndWaitsForPonow() {
        QFETCH(QString, mode);
        m_overpass->setMode(mode);
        QTemporaryDir home;
        Rig rig(home.path(), m_overpass->url());
        auto model = rig.model();
        QVERIFY(QTest::qWaitFor([&] { return model->failed(); }, 10000));
        const QString busy = QStringLiteral(
            "Serwer OpenStreetMap jest teraz przeciążony. Spróbuj ponownie za chwilę.");
        QCOMPARE(rig.host.texts, QStringList{busy});
        QCOMPARE(rig.host.actions, QStringList{"Ponów"});
        QCOMPARE(model->failureText(), busy);
        QCOMPARE(rig.stores->length(), std::size_t(0));
        // Never asked again on its own.
        QTest::qWait(1500);
        QCOMPARE(m_overpass->requests().size(), 1);
        m_overpass->setMode(QStringLiteral("ok"));
        rig.host.clickAction();
        QVERIFY(finishes(*model));
        QVERIFY(!model->failed());
        QCOMPARE(model->count(), 14);
        QCOMPARE(m_overpass->requests().size(), 2);
    }

    // The deadline is for the whole request: bytes that keep dripping do not extend it.
    void aDrippingAnswerIsGivenUpAtTheDeadline() {
        m_overpass->get(QStringLiteral("/_mode?kind=drip&delay=0.2"));
        QTemporaryDir home;
        Rig rig(home.path(), m_overpass->url(), 1500);
        QElapsedTimer clock;
        clock.start();
        auto model = rig.model();
        QVERIFY(QTest::qWaitFor([&] { return model->failed(); }, 15000));
        QVERIFY2(clock.elapsed() < 6000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(model->failureText().contains(QLatin1String("30 sekund")));
        QCOMPARE(rig.host.actions, QStringList{"Ponów"});
    }

    // Over the cap the answer is refused with a message, whether its length is announced or
    // only found while reading; memory holds at most the cap meanwhile.
    void anOversizedAnswerIsRefused_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("streamed") << "big&size=2000000";
        QTest::newRow("announced") << "biglength&size=2000000";
    }
    void anOversizedAnswerIsRefused() {
        QFETCH(QString, mode);
        m_overpass->get(QStringLiteral("/_mode?kind=") + mode);
        QTemporaryDir home;
        Rig rig(home.path(), m_overpass->url(), 20000, 256 * 1024);
        auto model = rig.model();
        QVERIFY(QTest::qWaitFor([&] { return model->failed(); }, 15000));
        QVERIFY(model->failureText().contains(QLatin1String("16 MB")));
        QCOMPARE(rig.host.texts.size(), 1);
        QCOMPARE(rig.host.actions, QStringList{"Ponów"});
        QCOMPARE(rig.stores->length(), std::size_t(0));
    }

    // --- across a restart ------------------------------------------------------------------

    // The answer and its hours come back from the boxes after a restart, without the network;
    // a favourite shows its hours offline too.
    void theCacheAndTheHoursSurviveARestart() {
        QTemporaryDir home;
        {
            Rig rig(home.path(), m_overpass->url());
            auto model = rig.model();
            QVERIFY(finishes(*model));
            QCOMPARE(model->count(), 14);
            // A favourite with hours, and one without.
            rig.favorites->addToFavorites(model->getStoreById("node/9100000002"));
            rig.favorites->addToFavorites(model->getStoreById("node/9100000007"));
            await(rig.favorites->dispose());
            settle();
            rig.store.close();
        }
        // No Overpass now: a port nobody listens on.
        QString deadHost;
        {
            FakeOverpass gone;
            deadHost = gone.host();
        }
        Rig rig(home.path(), QUrl(QStringLiteral("http://%1/api/interpreter").arg(deadHost)));
        QCOMPARE(rig.hours->text("node/9100000002"),
                 "Mo-Fr 06:30-18:00; Sa 07:00-14:00; Su,PH off");
        StoreListModel* favourites = rig.favorites->stores();
        QCOMPARE(favourites->count(), 2);
        const int bakery = favourites->rowOf("node/9100000002");
        QVERIFY(bakery >= 0);
        QVERIFY(!detailsOf(*favourites, bakery).value("hours").isEmpty());
        QVERIFY(!detailsOf(*favourites, favourites->rowOf("node/9100000007")).contains("hours"));
        // The status of the row is what the hours' reader says about them now.
        const pantrelo::OpeningHours hours(rig.hours->text("node/9100000002"));
        QCOMPARE(
            favourites->data(favourites->index(bakery), StoreListModel::HoursTextRole).toString(),
            hours.isReadable() ? hours.statusText(QDateTime::currentDateTime()) : QString());

        auto model = rig.model();
        QVERIFY(!model->loading());
        QVERIFY(model->answeredFromCache());
        QCOMPARE(model->count(), 14);
        StoreListModel* rows = model->stores();
        QVERIFY(!detailsOf(*rows, rows->rowOf("node/9100000001")).value("hours").isEmpty());
    }

    // "Tylko otwarte" keeps only the stores open now; without readable hours nothing is
    // claimed open, so nothing is shown. The order stays the answer's.
    void openOnlyShowsTheStoresOpenNow() {
        QTemporaryDir home;
        Rig rig(home.path(), m_overpass->url());
        auto model = rig.model();
        QVERIFY(finishes(*model));
        StoreListModel* rows = model->stores();
        const QDateTime now = QDateTime::currentDateTime();
        QStringList open;
        for (const auto& s : model->results()) {
            const pantrelo::OpeningHours hours(rig.hours->text(s->id));
            if (hours.isReadable() && hours.stateAt(now) == pantrelo::OpeningHours::State::Open)
                open << QString::fromStdString(s->id);
        }
        rows->setOpenOnly(true);
        QStringList shown;
        for (int i = 0; i < rows->count(); ++i)
            shown << rows->data(rows->index(i), StoreListModel::IdRole).toString();
        QCOMPARE(shown, open);
        QCOMPARE(rows->totalCount(), 14);
        for (int i = 0; i < rows->count(); ++i)
            QCOMPARE(rows->data(rows->index(i), StoreListModel::OpenStateRole).toString(), "open");
        rows->setOpenOnly(false);
        QCOMPARE(rows->count(), 14);
    }
};

QTEST_MAIN(OverpassTest)
#include "tst_overpass.moc"
