// The slippy map's Web-Mercator maths and the details page's formatting.
#include <QTest>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "core/model_registry.h"
#include "map/stores/store_format.h"
#include "map/view/web_mercator.h"

using namespace pantrelo;

namespace m = pantrelo::mercator;

class MapMathTest : public QObject {
    Q_OBJECT

private slots:
    void theTileOfAPoint_data() {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lng");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QPoint>("tile");
        // Kraków's market square, and the corners of the world.
        QTest::newRow("z0") << 50.0617 << 19.9373 << 0 << QPoint(0, 0);
        QTest::newRow("z1") << 50.0617 << 19.9373 << 1 << QPoint(1, 0);
        QTest::newRow("z13") << 50.0617 << 19.9373 << 13 << QPoint(4549, 2776);
        QTest::newRow("z15") << 50.0617 << 19.9373 << 15 << QPoint(18198, 11104);
        QTest::newRow("z18") << 50.0617 << 19.9373 << 18 << QPoint(145589, 88834);
        QTest::newRow("south-west") << -33.8688 << -70.5 << 4 << QPoint(4, 9);
        QTest::newRow("beyond the pole") << 89.9 << 179.999 << 3 << QPoint(7, 0);
        QTest::newRow("date line west") << 0.0 << -180.0 << 5 << QPoint(0, 16);
    }
    void theTileOfAPoint() {
        QFETCH(double, lat);
        QFETCH(double, lng);
        QFETCH(int, zoom);
        QFETCH(QPoint, tile);
        QCOMPARE(m::tileOf(lat, lng, zoom), tile);
    }

    // Coordinates that slipped past their checks still give a tile on the map, never a
    // conversion past the int range or an unbounded loop.
    void theTileOfAnOutlandishPoint_data() {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lng");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QPoint>("tile");
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // (-1, -1): any tile of the level.
        QTest::newRow("longitude 1e308") << 50.0 << 1e308 << 18 << QPoint(-1, -1);
        QTest::newRow("longitude -1.5e300") << 0.0 << -1.5e300 << 30 << QPoint(-1, -1);
        QTest::newRow("longitude infinite") << 0.0 << inf << 2 << QPoint(2, 2);
        QTest::newRow("latitude NaN") << nan << 0.0 << 1 << QPoint(1, 1);
        QTest::newRow("latitude -infinity") << -inf << 0.0 << 1 << QPoint(1, 1);
        QTest::newRow("zoom beyond any") << 0.0 << 0.0 << 1000 << QPoint(1 << 29, 1 << 29);
    }
    void theTileOfAnOutlandishPoint() {
        QFETCH(double, lat);
        QFETCH(double, lng);
        QFETCH(int, zoom);
        QFETCH(QPoint, tile);
        const QPoint got = m::tileOf(lat, lng, zoom);
        if (tile == QPoint(-1, -1)) {
            const int last = (1 << std::min(zoom, 30)) - 1;
            QVERIFY(got.x() >= 0 && got.x() <= last && got.y() >= 0 && got.y() <= last);
        } else {
            QCOMPARE(got, tile);
        }
        const QPointF p = m::project(lat, lng, zoom);
        QVERIFY(std::isfinite(p.x()) && std::isfinite(p.y()));
    }

    void projectionRoundTrips_data() {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lng");
        QTest::addColumn<double>("zoom");
        QTest::newRow("Kraków z13") << 50.0614 << 19.9366 << 13.0;
        QTest::newRow("fractional zoom") << -12.25 << -77.04 << 9.37;
        QTest::newRow("z0 origin") << 0.0 << 0.0 << 0.0;
        QTest::newRow("z18 north") << 70.0 << 25.0 << 18.0;
    }
    void projectionRoundTrips() {
        QFETCH(double, lat);
        QFETCH(double, lng);
        QFETCH(double, zoom);
        const QPointF back = m::unproject(m::project(lat, lng, zoom), zoom);
        QVERIFY(std::abs(back.y() - lat) < 1e-9);
        QVERIFY(std::abs(back.x() - lng) < 1e-9);
        // The world is 256 · 2^zoom pixels wide, centred on (0, 0).
        const QPointF centre = m::project(0, 0, zoom);
        QCOMPARE(centre.x(), 128 * std::exp2(zoom));
        QCOMPARE(centre.y(), 128 * std::exp2(zoom));
    }

    void linkTextAndOpenableAddresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("openable");
        QTest::newRow("path and query") << "https://sklepy.example.pl/krakow/oferta?sklep=4&lang=pl"
                                        << "https://sklepy.example.pl" << true;
        QTest::newRow("plain http") << "http://www.sklep0.example.pl/"
                                    << "http://www.sklep0.example.pl" << true;
        QTest::newRow("script") << "javascript:alert(1)"
                                << "javascript://" << false;
        QTest::newRow("bare host") << "www.example.pl"
                                   << "://" << false;
        QTest::newRow("file") << "file:///etc/passwd"
                              << "file://" << false;
    }
    void linkTextAndOpenableAddresses() {
        QFETCH(QString, address);
        QFETCH(QString, link);
        QFETCH(bool, openable);
        QCOMPARE(pantrelo::websiteLinkText(address), link);
        QCOMPARE(pantrelo::isOpenableWebsite(address), openable);
    }

    void detailsRowsLeaveOutMissingFields() {
        StoreFormat format;
        const QVariantList nameOnly =
            format.getDetails({{"id", "a"}, {"name", "Groszek"}, {"address", QVariant()}});
        QCOMPARE(nameOnly.size(), 1);
        QCOMPARE(nameOnly[0].toMap()["title"].toString(), "Nazwa");
        const QVariantList all = format.getDetails({{"id", "a"},
                                                    {"name", "Groszek"},
                                                    {"website", "https://x.pl/a"},
                                                    {"phoneNumber", "not a number"},
                                                    {"address", "ul. Długa 1"}});
        QStringList titles;
        for (const QVariant& row : all) titles << row.toMap()["title"].toString();
        QCOMPARE(titles, (QStringList{"Nazwa", "Strona internetowa", "Telefon", "Adres"}));
        // A number that does not parse is shown as the service gave it.
        QCOMPARE(all[2].toMap()["value"].toString(), "not a number");
    }

    // The map's tiles come from the server its engine's registry provides; an engine without
    // one asks for none.
    void theTileServerIsTheEnginesOwn() {
        TileServer server(QStringLiteral("http://127.0.0.1:8090/tiles"));
        ModelRegistry registry(nullptr);
        registry.provide<TileServer>(&server);
        QQmlEngine engine;
        QQmlEngine bare;
        registry.install(engine);
        std::unique_ptr<MapMath> math(MapMath::create(&engine, nullptr));
        QCOMPARE(math->tileServer(), QStringLiteral("http://127.0.0.1:8090/tiles"));
        std::unique_ptr<MapMath> none(MapMath::create(&bare, nullptr));
        QCOMPARE(none->tileServer(), QString());
    }
};

QTEST_MAIN(MapMathTest)
#include "tst_map_math.moc"
