// Map tiles against the fake tile server: the requests, the caches, failures, and the layer
// that draws them.
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

#include "map/view/tile_layer.h"
#include "map/view/tile_source.h"
#include "platform/app_info.h"
#include "tst_stores_support.h"

using namespace pantrelo;

using namespace pantrelo::tiles;

namespace {

constexpr qint64 kTileBytes = 256 * 256 * 4;

class FakeTiles : public FakeServer {
public:
    explicit FakeTiles(QStringList arguments = {})
        : FakeServer(QStringLiteral(PANTRELO_SOURCE_DIR "/tests/fakes/fake_tiles.py"), arguments) {}
    [[nodiscard]] QString root() const { return QStringLiteral("http://") + host(); }
    [[nodiscard]] QStringList paths() {
        QStringList out;
        for (const QJsonValue& r : requests()) out << r[QStringLiteral("path")].toString();
        return out;
    }
};

// The colour the fake paints inside a tile, away from its streets and border.
QColor landColour(int z, int x, int y) {
    return QColor(226 + (x * 7) % 20, 232 + (y * 5) % 16, 214 + (z * 3) % 24);
}

bool waitForTile(QSignalSpy& ready, quint64 key) {
    return QTest::qWaitFor(
        [&] {
            for (const QList<QVariant>& args : ready)
                if (args.at(0).toULongLong() == key) return true;
            return false;
        },
        10000);
}

}  // namespace

class TileSourceTest : public QObject {
    Q_OBJECT

private slots:
    void aTileIsAskedForOnceWithOurUserAgent() {
        FakeTiles server;
        QVERIFY(server.running());
        QTemporaryDir cache;
        TileSource source(server.root(), cache.path());
        QSignalSpy ready(&source, &TileSource::tileReady);
        const quint64 key = keyOf(13, 4549, 2776);
        source.fetch(key);
        source.fetch(key);  // joins the load under way
        QVERIFY(waitForTile(ready, key));
        QCOMPARE(ready.count(), 1);
        QVERIFY(source.hasImage(key));
        QCOMPARE(source.image(key)->size(), QSize(256, 256));
        QVERIFY(!source.hasFailed(key));

        source.fetch(key);  // in memory: nothing to do
        QTest::qWait(50);
        const QJsonArray requests = server.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0][QStringLiteral("path")].toString(),
                 QStringLiteral("/13/4549/2776.png"));
        QCOMPARE(requests[0][QStringLiteral("user_agent")].toString(),
                 QString::fromLatin1(pantrelo::userAgent()));
        QVERIFY(requests[0][QStringLiteral("user_agent")].toString().startsWith(
            QStringLiteral("Pantrelo/" PANTRELO_VERSION)));
        QCOMPARE(ready.count(), 1);
    }

    void aFailedTileIsNeverAskedForAgain() {
        // The fake fails tiles whose column and row add up to an even number.
        FakeTiles server({QStringLiteral("--fail-every"), QStringLiteral("2")});
        QVERIFY(server.running());
        TileSource source(server.root(), {});
        QSignalSpy ready(&source, &TileSource::tileReady);
        const quint64 failing = keyOf(3, 1, 1);
        source.fetch(failing);
        QVERIFY(waitForTile(ready, failing));
        QVERIFY(source.hasFailed(failing));
        QVERIFY(!source.hasImage(failing));
        QVERIFY(!source.isLoading(failing));

        source.fetch(failing);
        const quint64 good = keyOf(3, 1, 2);
        source.fetch(good);
        QVERIFY(waitForTile(ready, good));
        QVERIFY(source.hasImage(good));
        QCOMPARE(server.paths(), QStringList({"/3/1/1.png", "/3/1/2.png"}));
    }

    void theMemoryCacheIsBoundedAndTheDiskKeepsTheRest() {
        FakeTiles server;
        QVERIFY(server.running());
        QTemporaryDir cache;
        TileSource source(server.root(), cache.path(), 4 * kTileBytes);
        QSignalSpy ready(&source, &TileSource::tileReady);
        for (int x = 0; x < 10; ++x) {
            source.fetch(keyOf(5, x, 7));
            QVERIFY(waitForTile(ready, keyOf(5, x, 7)));
            QVERIFY(source.memoryBytes() <= 4 * kTileBytes);
        }
        QCOMPARE(source.tilesInMemory(), 4);
        QVERIFY(!source.hasImage(keyOf(5, 0, 7)));
        QVERIFY(source.hasImage(keyOf(5, 9, 7)));

        // The first tile left memory; the disk cache answers for it without the server.
        ready.clear();
        source.fetch(keyOf(5, 0, 7));
        QVERIFY(waitForTile(ready, keyOf(5, 0, 7)));
        QVERIFY(source.hasImage(keyOf(5, 0, 7)));
        QCOMPARE(server.paths().size(), 10);
    }

    void aReleasedLoadIsDroppedAndNotCountedAsFailed() {
        FakeTiles server;
        QVERIFY(server.running());
        TileSource source(server.root(), {});
        QSignalSpy ready(&source, &TileSource::tileReady);
        const quint64 key = keyOf(10, 5, 5);
        source.fetch(key);
        source.fetch(key);
        source.release(key);
        QVERIFY(source.isLoading(key));  // one caller still wants it
        source.release(key);
        QVERIFY(!source.isLoading(key));
        QTest::qWait(300);
        QCOMPARE(ready.count(), 0);
        QVERIFY(!source.hasFailed(key));
        QVERIFY(!source.hasImage(key));

        // Asked for again later, it loads.
        source.fetch(key);
        QVERIFY(waitForTile(ready, key));
        QVERIFY(source.hasImage(key));
    }

    void theLayerDrawsTheVisibleTilesWhereTheyBelong_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QPointF>("origin");
        QTest::addColumn<QStringList>("expected");
        // 300 × 200 pixels starting 240 and 100 pixels into a tile: 3 columns, 2 rows.
        QTest::newRow("Kraków at 13")
            << 13 << QPointF(4549 * 256 + 240, 2776 * 256 + 100)
            << QStringList{"/13/4549/2776.png", "/13/4550/2776.png", "/13/4551/2776.png",
                           "/13/4549/2777.png", "/13/4550/2777.png", "/13/4551/2777.png"};
        // Across the date line the columns wrap; above the world's top edge there is nothing.
        QTest::newRow("wrapped at 2")
            << 2 << QPointF(-100, -60) << QStringList{"/2/3/0.png", "/2/0/0.png"};
    }
    void theLayerDrawsTheVisibleTilesWhereTheyBelong() {
        QFETCH(int, zoom);
        QFETCH(QPointF, origin);
        QFETCH(QStringList, expected);
        FakeTiles server;
        QVERIFY(server.running());
        TileSource source(server.root(), {});
        QQuickWindow window;
        window.resize(300, 200);
        auto* layer = new TileLayer(window.contentItem());
        layer->setSize(QSizeF(300, 200));
        layer->setZoom(zoom);
        layer->setOriginX(origin.x());
        layer->setOriginY(origin.y());
        layer->setSource(&source);
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(layer->tilesShown(), expected.size(), 10000);
        QStringList paths = server.paths();
        std::sort(paths.begin(), paths.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(paths, expected);

        // A pixel 20 pixels into a tile, inside its land: the tile's own colour.
        const QImage shown = window.grabWindow();
        const QPoint screen((20 - (int(origin.x()) & 255) + 256) & 255,
                            (20 - (int(origin.y()) & 255) + 256) & 255);
        const int worldX = int(origin.x()) + screen.x();
        const int worldY = int(origin.y()) + screen.y();
        const int n = 1 << zoom;
        const int column = (((worldX >> 8) % n) + n) % n;
        QCOMPARE(shown.pixelColor(screen * shown.devicePixelRatio()).rgb(),
                 landColour(zoom, column, worldY >> 8).rgb());

        // Panning within the same tiles asks for nothing more.
        layer->setOriginX(origin.x() + 10);
        layer->setOriginY(origin.y() + 5);
        QTest::qWait(100);
        QCOMPARE(server.paths().size(), expected.size());

        // A zoom step about the middle sets the zoom and then the origin, as the map's
        // bindings do; the zoom with the old origin shows a place far away, which must not
        // be asked for.
        const double scale = std::exp2(0.2);
        const QPointF middle(150, 100);
        const QPointF zoomed = (origin + QPointF(10, 5) + middle) * scale - middle;
        layer->setZoom(zoom + 0.2);
        layer->setOriginX(zoomed.x());
        layer->setOriginY(zoomed.y());
        QSet<QString> now;
        const double tileWidth = 256 * scale;
        for (int y = std::max(0, int(std::floor(zoomed.y() / tileWidth)));
             y <= std::min(n - 1, int(std::ceil((zoomed.y() + 200) / tileWidth)) - 1); ++y)
            for (int x = int(std::floor(zoomed.x() / tileWidth));
                 x <= int(std::ceil((zoomed.x() + 300) / tileWidth)) - 1; ++x)
                now << QStringLiteral("/%1/%2/%3.png").arg(zoom).arg(((x % n) + n) % n).arg(y);
        QTRY_COMPARE_WITH_TIMEOUT(layer->tilesShown(), now.size(), 10000);
        const QSet<QString> allowed = now + QSet<QString>(expected.begin(), expected.end());
        for (const QString& path : server.paths())
            QVERIFY2(allowed.contains(path), qPrintable(path));
    }

    void aLoadingTileShowsItsAncestorMagnified() {
        auto server = std::make_unique<FakeTiles>();
        QVERIFY(server->running());
        TileSource source(server->root(), {});
        QSignalSpy ready(&source, &TileSource::tileReady);
        source.fetch(keyOf(4, 8, 5));
        QVERIFY(waitForTile(ready, keyOf(4, 8, 5)));
        // With the server gone, the tile at zoom 6 cannot load: only its ancestor can show.
        server.reset();

        // At zoom 6, tile (33, 21) is the part (64, 64, 64, 64) of (8, 5) at zoom 4.
        QQuickWindow window;
        window.resize(256, 256);
        auto* layer = new TileLayer(window.contentItem());
        layer->setSize(QSizeF(256, 256));
        layer->setZoom(6);
        layer->setOriginX(33 * 256);
        layer->setOriginY(21 * 256);
        layer->setSource(&source);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage shown = window.grabWindow();
        QCOMPARE(layer->tilesShown(), 0);
        // The ancestor's land colour, magnified four times.
        QCOMPARE(shown.pixelColor(QPoint(128, 100) * shown.devicePixelRatio()).rgb(),
                 landColour(4, 8, 5).rgb());
    }
};

QTEST_MAIN(TileSourceTest)
#include "tst_tile_source.moc"
