// Choosing the place to search around: the town list and its search, the chosen place's box
// across restarts, the stores model searching around the chosen place (and back to the
// device), and the stores' rows with their distances and order.
#include <QAbstractItemModelTester>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <limits>

#include "core/model_registry.h"
#include "map/position/chosen_place_model.h"
#include "map/position/position_model.h"
#include "map/stores/favorite_stores_model.h"
#include "map/stores/geo.h"
#include "map/stores/places_client.h"
#include "map/stores/store_list_model.h"
#include "map/stores/stores_model.h"
#include "map/towns/town_search_model.h"
#include "platform/platform_brightness.h"
#include "settings/settings_model.h"
#include "test_support.h"
#include "tst_stores_support.h"

using namespace pantrelo;

using pantrelo::Store;
using StorePtr = std::shared_ptr<const Store>;

namespace {

constexpr double kKrakowLat = 50.0614;
constexpr double kKrakowLng = 19.9366;
constexpr double kWarsawLat = 52.22977;
constexpr double kWarsawLng = 21.01178;
const QString kKey = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmn");

StorePtr makeStore(const std::string& id, double lat, double lng) {
    auto s = std::make_shared<Store>();
    s->id = id;
    s->name = "Sklep " + id;
    s->address = "ul. Długa 1";
    s->location = {lat, lng};
    return s;
}

// Degrees of latitude for a distance northwards.
double northKm(double km) {
    return km / 111.19492664455873;
}

QString requestedLocation(const QJsonObject& request) {
    const QString target = request["target"].toString();
    const auto from = target.indexOf(QLatin1String("location=")) + 9;
    return target.mid(from, target.indexOf(QLatin1Char('&'), from) - from);
}

QString location(double lat, double lng) {
    return QString::fromStdString(pantrelo::coordinateText(lat)) + QStringLiteral("%2C") +
           QString::fromStdString(pantrelo::coordinateText(lng));
}

}  // namespace

class PlacesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakePlaces> m_places;

    // Everything a stores model needs, with the device in Kraków and a chosen place model.
    struct Rig {
        explicit Rig(FakePlaces& places) : store(home.path()) {
            registerAdapters(store.store);
            (void)await(store.store.openBox("stores"));
            messages.setHost(&host);
            auto* service = new FakePositionService;
            service->position = QGeoCoordinate(kKrakowLat, kKrakowLng);
            position = std::make_unique<PositionModel>(service, &messages);
            (void)QTest::qWaitFor([this] { return position->hasPosition(); }, 5000);
            favorites = std::make_unique<FavoriteStoresModel>(store.store);
            (void)QTest::qWaitFor([this] { return favorites->isBoxOpen(); }, 5000);
            place = std::make_unique<ChosenPlaceModel>(store.store);
            (void)QTest::qWaitFor([this] { return place->isLoaded(); }, 5000);
            client = std::make_shared<pantrelo::PlacesClient>(places.host(), kKey);
        }
        std::unique_ptr<StoresModel> model() {
            return std::make_unique<StoresModel>(position.get(), favorites.get(), 3000, store.store,
                                                 client, &messages, place.get());
        }
        QTemporaryDir home;
        EventLoopStore store;
        FakeMessageHost host;
        MessageHostKey messages{nullptr};
        std::unique_ptr<PositionModel> position;
        std::unique_ptr<FavoriteStoresModel> favorites;
        std::unique_ptr<ChosenPlaceModel> place;
        std::shared_ptr<pantrelo::PlacesClient> client;
    };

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

    // --- the towns -------------------------------------------------------------------------

    void foldingDropsCaseAndPolishMarks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("ł and ó") << "Łódź"
                                 << "lodz";
        QTest::newRow("capitals") << "ŁÓDŹ"
                                  << "lodz";
        QTest::newRow("every Polish letter") << "ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ"
                                             << "acelnoszz acelnoszz";
        QTest::newRow("plain") << "Krakow"
                               << "krakow";
    }
    void foldingDropsCaseAndPolishMarks() {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(pantrelo::foldForSearch(text), folded);
    }

    // The list built from the fetched data, as the application ships it.
    void theBuiltInListFindsTownsAsTyped_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("first");  // empty: nothing is found
        QTest::addColumn<QString>("region");
        QTest::newRow("without marks") << "krakow"
                                       << "Kraków"
                                       << "małopolskie";
        QTest::newRow("with marks") << "Kraków"
                                    << "Kraków"
                                    << "małopolskie";
        QTest::newRow("ł typed as l") << "lodz"
                                      << "Łódź"
                                      << "łódzkie";
        QTest::newRow("capitals") << "ŁÓDŹ"
                                  << "Łódź"
                                  << "łódzkie";
        QTest::newRow("a prefix") << "warsz"
                                  << "Warszawa"
                                  << "mazowieckie";
        QTest::newRow("surrounding spaces") << "  gdansk "
                                            << "Gdańsk"
                                            << "pomorskie";
        QTest::newRow("a later word") << "gora"
                                      << ""
                                      << "";  // checked below: word prefixes
        QTest::newRow("two words") << "zielona g"
                                   << "Zielona Góra"
                                   << "lubuskie";
        QTest::newRow("nothing like it") << "qqqx"
                                         << ""
                                         << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void theBuiltInListFindsTownsAsTyped() {
        QFETCH(QString, query);
        QFETCH(QString, first);
        QFETCH(QString, region);
        QVERIFY2(pantrelo::Towns::builtIn().all().size() > 1000, "the town list is missing");
        TownSearchModel model;
        QAbstractItemModelTester tester(&model);
        model.setQuery(query);
        if (QTest::currentDataTag() == QLatin1String("a later word")) {
            // Towns whose later word starts with "góra", after those that start with it.
            QVERIFY(model.count() > 2);
            bool sawLaterWord = false;
            for (int i = 0; i < model.count(); ++i) {
                const QString name = pantrelo::foldForSearch(
                    model.data(model.index(i), TownSearchModel::NameRole).toString());
                if (name.startsWith(QLatin1String("gora")))
                    QVERIFY2(!sawLaterWord, qPrintable(name));
                else
                    sawLaterWord = true;
                QVERIFY(name.startsWith(QLatin1String("gora")) ||
                        name.contains(QLatin1String(" gora")) ||
                        name.contains(QLatin1String("-gora")));
            }
            QVERIFY(sawLaterWord);
            return;
        }
        if (first.isEmpty()) {
            QCOMPARE(model.count(), 0);
            return;
        }
        QVERIFY(model.count() >= 1);
        QVERIFY(model.count() <= TownSearchModel::kLimit);
        QCOMPARE(model.data(model.index(0), TownSearchModel::NameRole).toString(), first);
        QCOMPARE(model.data(model.index(0), TownSearchModel::RegionRole).toString(), region);
    }

    void krakowIsWhereItShouldBe() {
        TownSearchModel model;
        model.setQuery(QStringLiteral("krakow"));
        const double lat = model.data(model.index(0), TownSearchModel::LatitudeRole).toDouble();
        const double lng = model.data(model.index(0), TownSearchModel::LongitudeRole).toDouble();
        QVERIFY(pantrelo::distance(lat, lng, kKrakowLat, kKrakowLng) < 2);
    }

    // Ranking on a small list: the whole name before a later word, shorter names first,
    // same-named towns kept apart by their region.
    void searchRanksNamesBeforeLaterWords() {
        const auto towns = pantrelo::Towns::parse(
            "# comment\n"
            "Osiek Mały\twielkopolskie\t52.2\t18.6\n"
            "Nowy Osiek\tpomorskie\t53.9\t18.4\n"
            "Osiek\tmałopolskie\t49.9\t19.2\n"
            "Osiek\tpomorskie\t53.7\t18.4\n"
            "broken line\n"
            "Osieczna\twielkopolskie\t51.9\t16.6\n");
        QCOMPARE(towns.all().size(), std::size_t(5));
        TownSearchModel model(towns);
        model.setQuery(QStringLiteral("osiek"));
        QStringList shown;
        for (int i = 0; i < model.count(); ++i)
            shown << model.data(model.index(i), TownSearchModel::NameRole).toString() + "/" +
                         model.data(model.index(i), TownSearchModel::RegionRole).toString();
        QCOMPARE(shown, (QStringList{"Osiek/małopolskie", "Osiek/pomorskie",
                                     "Osiek Mały/wielkopolskie", "Nowy Osiek/pomorskie"}));
        QCOMPARE(model.nameOfPoint(49.95, 19.25), "Osiek");
        // Beyond 25 km of every town the point is named by its coordinates.
        QCOMPARE(model.nameOfPoint(45.5, 10.25), "45,5000, 10,2500");
    }

    // --- the chosen place's box ------------------------------------------------------------

    void theChoiceSurvivesARestartAndClears() {
        QTemporaryDir home;
        {
            EventLoopStore store(home.path());
            ChosenPlaceModel place(store.store);
            QVERIFY(!place.isLoaded());
            QVERIFY(QTest::qWaitFor([&] { return place.isLoaded(); }, 5000));
            QVERIFY(!place.hasPlace());
            QSignalSpy changed(&place, &ChosenPlaceModel::changed);
            place.choose(QStringLiteral("Kraków"), kKrakowLat, kKrakowLng);
            QCOMPARE(changed.count(), 1);
            QVERIFY(place.hasPlace());
            await(place.dispose());
        }
        {
            EventLoopStore store(home.path());
            ChosenPlaceModel place(store.store);
            QVERIFY(QTest::qWaitFor([&] { return place.isLoaded(); }, 5000));
            QVERIFY(place.hasPlace());
            QCOMPARE(place.name(), "Kraków");
            QCOMPARE(place.latitude(), kKrakowLat);
            QCOMPARE(place.longitude(), kKrakowLng);
            // Only the new box holds the choice; the others keep their meaning.
            QVERIFY(!store.store.isBoxOpen("settings"));
            place.clear();
            QVERIFY(!place.hasPlace());
            QVERIFY(place.name().isEmpty());
            await(place.dispose());
        }
        EventLoopStore store(home.path());
        ChosenPlaceModel place(store.store);
        QVERIFY(QTest::qWaitFor([&] { return place.isLoaded(); }, 5000));
        QVERIFY(!place.hasPlace());
        QCOMPARE(store.store.box("chosen_place")->length(), std::size_t(0));
    }

    // A place off the globe is neither chosen nor taken from the box: the map and the search
    // would size their work from it.
    void aChosenPlaceOffTheGlobeIsNotUsed() {
        QTemporaryDir home;
        const double inf = std::numeric_limits<double>::infinity();
        {
            EventLoopStore store(home.path());
            ChosenPlaceModel place(store.store);
            QVERIFY(QTest::qWaitFor([&] { return place.isLoaded(); }, 5000));
            QSignalSpy changed(&place, &ChosenPlaceModel::changed);
            for (const auto& [lat, lng] : std::vector<std::pair<double, double>>{
                     {50.0, 1.5e300}, {90.5, 19.0}, {50.0, -180.01}, {-inf, 0.0}})
                place.choose(QStringLiteral("Nigdzie"), lat, lng);
            QCOMPARE(changed.count(), 0);
            QVERIFY(!place.hasPlace());
            await(place.dispose());
            // As a damaged box or an old backup would leave it.
            auto box = await(store.store.openBox("chosen_place"));
            await(box->put("name", varn::Value("Nigdzie")));
            await(box->put("latitude", varn::Value(50.0)));
            await(box->put("longitude", varn::Value(1.5e300)));
        }
        EventLoopStore store(home.path());
        ChosenPlaceModel place(store.store);
        QVERIFY(QTest::qWaitFor([&] { return place.isLoaded(); }, 5000));
        QVERIFY(!place.hasPlace());
    }

    // --- searching around it ---------------------------------------------------------------

    void theStoresModelSearchesAroundTheChosenPlace() {
        Rig rig(*m_places);
        rig.place->choose(QStringLiteral("Warszawa"), kWarsawLat, kWarsawLng);
        auto model = rig.model();
        QVERIFY(model->hasCentre());
        QCOMPARE(model->placeName(), "Warszawa");
        QCOMPARE(model->centreLatitude(), kWarsawLat);
        QVERIFY(QTest::qWaitFor([&] { return !model->loading(); }, 10000));
        QCOMPARE(model->count(), 30);
        QJsonArray requests = m_places->requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requestedLocation(requests[0].toObject()), location(kWarsawLat, kWarsawLng));
        // Stored under the chosen place's key, as a device's search would be.
        const varn::Key warsaw(pantrelo::storesCacheKey(kWarsawLat, kWarsawLng, 3000));
        QVERIFY(rig.store.store.box("stores")->containsKey(warsaw));
        // Distances are measured from the chosen place, for the favourites too.
        QVERIFY(model->stores()->hasCentre());
        QVERIFY(rig.favorites->stores()->hasCentre());

        // A place 0.5 km away is answered from the cache, like a device that moved; the
        // same model follows the choice.
        rig.place->choose(QStringLiteral("Warszawa"), kWarsawLat + northKm(0.5), kWarsawLng);
        QVERIFY(!model->loading());
        QVERIFY(model->answeredFromCache());
        QCOMPARE(model->centreLatitude(), kWarsawLat + northKm(0.5));
        QCOMPARE(m_places->requests().size(), 1);

        // Back to the device: Kraków is searched.
        rig.place->clear();
        QVERIFY(model->placeName().isEmpty());
        QCOMPARE(model->centreLatitude(), kKrakowLat);
        QVERIFY(QTest::qWaitFor([&] { return !model->loading(); }, 10000));
        requests = m_places->requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requestedLocation(requests[1].toObject()), location(kKrakowLat, kKrakowLng));
        QCOMPARE(model->searchesSent(), 2);
    }

    // Without a position at all the chosen place is all the model needs.
    void aChosenPlaceNeedsNoPosition() {
        Rig rig(*m_places);
        auto* silent = new FakePositionService;
        silent->enabled = false;
        rig.position = std::make_unique<PositionModel>(silent, nullptr);
        QVERIFY(QTest::qWaitFor([&] { return rig.position->unavailable(); }, 5000));
        auto none = rig.model();
        QVERIFY(!none->hasCentre());
        QVERIFY(none->loading());
        QVERIFY(!none->failed());

        rig.place->choose(QStringLiteral("Kraków"), kKrakowLat, kKrakowLng);
        QVERIFY(none->hasCentre());
        QVERIFY(QTest::qWaitFor([&] { return !none->loading(); }, 10000));
        QCOMPARE(none->count(), 30);
        QCOMPARE(m_places->requests().size(), 1);
    }

    // The wiring: the session's one model follows the choice of a place, and a position that
    // comes late; an answer to a search left behind is cached but not shown.
    void theSessionsModelFollowsThePlaceAndThePosition() {
        QTemporaryDir home;
        EventLoopStore store(home.path());
        registerAdapters(store.store);
        (void)await(store.store.openBox("stores"));
        ManualBrightness brightness(false);
        auto client = std::make_shared<pantrelo::PlacesClient>(m_places->host(), kKey);
        FakePositionService* service = nullptr;
        ModelRegistry registry(nullptr);
        registry.declare<PositionModel>([&](ModelRegistry&) {
            service = new FakePositionService;
            service->answers = false;  // the fix comes later, by hand
            return new PositionModel(service, nullptr);
        });
        registry.declare<FavoriteStoresModel>(
            [&](ModelRegistry&) { return new FavoriteStoresModel(store.store); });
        registry.declare<SettingsModel>(
            [&](ModelRegistry&) { return new SettingsModel(store.store, brightness); });
        registry.declare<ChosenPlaceModel>(
            [&](ModelRegistry&) { return new ChosenPlaceModel(store.store); });
        registry.declare<StoresModel>(
            [&](ModelRegistry& r) { return makeStoresModel(r, store.store, client, nullptr); });
        auto* model = registry.obtain<StoresModel>();
        auto* place = registry.obtain<ChosenPlaceModel>();
        QVERIFY(QTest::qWaitFor([&] { return place->isLoaded(); }, 5000));
        QVERIFY(!model->hasCentre());
        QCOMPARE(model->searchesSent(), 0);

        // Warsaw is chosen while its answer is slow; Kraków is chosen before it comes.
        m_places->setSlow(1.0);
        place->choose(QStringLiteral("Warszawa"), kWarsawLat, kWarsawLng);
        QCOMPARE(model->placeName(), "Warszawa");
        QVERIFY(model->loading());
        QVERIFY(QTest::qWaitFor([&] { return m_places->requests().size() == 1; }, 5000));
        m_places->setMode(QStringLiteral("ok"));
        place->choose(QStringLiteral("Kraków"), kKrakowLat, kKrakowLng);
        QCOMPARE(registry.obtain<StoresModel>(), model);
        QVERIFY(QTest::qWaitFor([&] { return !model->loading(); }, 10000));
        QCOMPARE(model->placeName(), "Kraków");
        QCOMPARE(model->centreLatitude(), kKrakowLat);
        QCOMPARE(model->count(), 30);
        // The late Warsaw answer fills the cache, and changes nothing on screen.
        const varn::Key warsaw(pantrelo::storesCacheKey(kWarsawLat, kWarsawLng, 3000));
        QVERIFY(
            QTest::qWaitFor([&] { return store.store.box("stores")->containsKey(warsaw); }, 10000));
        QCOMPARE(model->placeName(), "Kraków");
        QCOMPARE(model->centreLatitude(), kKrakowLat);

        // Back to the device, whose fix comes late: searched when it comes.
        place->clear();
        QVERIFY(!model->hasCentre());
        QVERIFY(QTest::qWaitFor([&] { return bool(service->pending); }, 5000));
        service->pending(QGeoCoordinate(kWarsawLat, kWarsawLng));
        QVERIFY(QTest::qWaitFor([&] { return model->hasCentre(); }, 5000));
        QVERIFY(!model->loading());
        QVERIFY(model->answeredFromCache());
        QCOMPARE(model->searchesSent(), 2);
    }

    // --- rows, distances and order ---------------------------------------------------------

    void distanceText_data() {
        QTest::addColumn<double>("km");
        QTest::addColumn<QString>("text");
        QTest::newRow("here") << 0.0 << "0 m";
        QTest::newRow("metres, to ten") << 0.3512 << "350 m";
        QTest::newRow("just under a kilometre") << 0.994 << "990 m";
        QTest::newRow("rounds up to a kilometre") << 0.9996 << "1,0 km";
        QTest::newRow("decimal comma") << 1.234 << "1,2 km";
        QTest::newRow("tens of kilometres") << 12.05 << "12,1 km";
        QTest::newRow("far") << 251.97 << "252 km";
    }
    void distanceText() {
        QFETCH(double, km);
        QFETCH(QString, text);
        QCOMPARE(StoreListModel::distanceText(km), text);
    }

    void rowsGiveDistancesAndOrderByThemOnRequest() {
        StoreListModel rows;
        QAbstractItemModelTester tester(&rows);
        // The service's order: 2 km, 0.4 km, 2 km again, 1 km north of the centre.
        rows.setStores({makeStore("far", kKrakowLat + northKm(2), kKrakowLng),
                        makeStore("near", kKrakowLat + northKm(0.4), kKrakowLng),
                        makeStore("far2", kKrakowLat - northKm(2), kKrakowLng),
                        makeStore("mid", kKrakowLat + northKm(1), kKrakowLng)});
        const auto ids = [&rows] {
            QStringList out;
            for (int i = 0; i < rows.count(); ++i)
                out << rows.data(rows.index(i), StoreListModel::IdRole).toString();
            return out;
        };
        QVERIFY(rows.data(rows.index(0), StoreListModel::DistanceTextRole).toString().isEmpty());
        QCOMPARE(rows.data(rows.index(0), StoreListModel::DistanceRole).toDouble(), -1.0);
        // Without a centre there is nothing to order by.
        rows.setOrderByDistance(true);
        QCOMPARE(ids(), (QStringList{"far", "near", "far2", "mid"}));
        rows.setCentre(QGeoCoordinate(kKrakowLat, kKrakowLng));
        QCOMPARE(ids(), (QStringList{"near", "mid", "far", "far2"}));  // ties keep their order
        QCOMPARE(rows.data(rows.index(0), StoreListModel::DistanceTextRole).toString(), "400 m");
        QCOMPARE(rows.data(rows.index(1), StoreListModel::DistanceTextRole).toString(), "1,0 km");
        QCOMPARE(rows.rowOf(QStringLiteral("far2")), 3);
        rows.setOrderByDistance(false);
        QCOMPARE(ids(), (QStringList{"far", "near", "far2", "mid"}));
        QCOMPARE(rows.data(rows.index(3), StoreListModel::DistanceTextRole).toString(), "1,0 km");
        // The map's point of a row is the store's Web-Mercator point.
        const double x = rows.data(rows.index(1), StoreListModel::MapXRole).toDouble();
        QCOMPARE(x, (kKrakowLng + 180) / 360);
    }

    // A favourite's change reaches only the rows of that store, and only their mark.
    void aFavouriteChangeTouchesOnlyItsRows() {
        QTemporaryDir home;
        EventLoopStore store(home.path());
        registerAdapters(store.store);
        FavoriteStoresModel favorites(store.store);
        QVERIFY(QTest::qWaitFor([&] { return favorites.isBoxOpen(); }, 5000));
        StoreListModel rows;
        favorites.serve(rows);
        QAbstractItemModelTester tester(&rows);
        rows.setStores(
            {makeStore("a", 50, 19), makeStore("b", 50.1, 19), makeStore("c", 50.2, 19)});
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
        rows.toggleFavorite(1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 1);
        QCOMPARE(changed[0][1].toModelIndex().row(), 1);
        QCOMPARE(changed[0][2].value<QList<int>>(), QList<int>{StoreListModel::FavoriteRole});
        QVERIFY(rows.data(rows.index(1), StoreListModel::FavoriteRole).toBool());
        QVERIFY(!rows.data(rows.index(0), StoreListModel::FavoriteRole).toBool());
        QCOMPARE(reset.count(), 0);
        // The favourites' own rows grew by one row, without a reset.
        QCOMPARE(favorites.stores()->count(), 1);
        favorites.removeFromFavorites("b");
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed[1][0].toModelIndex().row(), 1);
        QVERIFY(!rows.data(rows.index(1), StoreListModel::FavoriteRole).toBool());
        QCOMPARE(favorites.stores()->count(), 0);
        QCOMPARE(reset.count(), 0);
        await(favorites.dispose());
    }
};

QTEST_MAIN(PlacesTest)
#include "tst_places.moc"
