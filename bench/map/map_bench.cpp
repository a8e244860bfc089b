// map_bench: the stores map (the real map tab, with fake models) under a real window. It
// prints the frame time while panning and while zooming with 300 pins against the same map
// without pins, measured in the same run over the same path with the same tiles in memory;
// then the same with 500 OpenStreetMap stores (read from an Overpass answer, each with
// opening hours) on the map, and the list tab scrolling through them against a short list;
// then the process's memory while panning across 2 000 distinct tiles from the fake tile
// server. Figures only: nothing here asserts a speed. Run it through bench/map/run (Xvfb).
//
//   map_bench [--pins N] [--osm N] [--tiles N] [--frames N]
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QSurfaceFormat>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/qml_modules.h"
#include "core/model_registry.h"
#include "map/stores/overpass_client.h"
#include "map/stores/store_list_model.h"
#include "map/view/tile_layer.h"
#include "map/view/tile_source.h"
#include "map/view/web_mercator.h"

using namespace pantrelo;

namespace {

struct Options {
    int pins = 300;
    int osm = 500;
    int tiles = 2000;
    int frames = 360;
};

constexpr double kLat = 50.0614;
constexpr double kLng = 19.9366;

const char* kScene = R"(
import QtQuick
import Pantrelo
Item {
    id: root
    property QtObject stores: null
    property QtObject listStores: null
    readonly property var map: tab.map
    readonly property var list: list
    readonly property bool ready: tab.ready
    QtObject {
        id: position
        property bool hasPosition: true
        property real latitude: 50.0614
        property real longitude: 19.9366
    }
    QtObject {
        id: storesModel
        property bool loading: false
        property bool failed: false
        property bool hasCentre: true
        property real centreLatitude: 50.0614
        property real centreLongitude: 19.9366
        property QtObject stores: root.stores
    }
    NearbyStoresMap {
        id: tab
        anchors.fill: parent
        storesModel: storesModel
        positionModel: position
        searchState: "ready"
    }
    NearbyStoresList {
        id: list
        anchors.fill: parent
        visible: root.listStores !== null
        stores: root.listStores
    }
}
)";

long rssKib() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0) kib = std::atol(line + 6);
    std::fclose(f);
    return kib;
}

// Stores scattered within 3 km of the centre: all on screen at zoom 13.
std::vector<StoreListModel::StorePtr> stores(int count) {
    std::vector<StoreListModel::StorePtr> out;
    QRandomGenerator random(42);
    for (int i = 0; i < count; ++i) {
        const double r = 3.0 * std::sqrt(random.generateDouble());
        const double a = 2 * M_PI * random.generateDouble();
        auto s = std::make_shared<pantrelo::Store>();
        s->id = "s" + std::to_string(i);
        s->name = "Sklep " + std::to_string(i);
        s->address = "ul. Testowa " + std::to_string(i);
        s->location = {kLat + r * std::sin(a) / 111.0,
                       kLng + r * std::cos(a) / (111.0 * std::cos(kLat * M_PI / 180))};
        out.push_back(std::move(s));
    }
    return out;
}

// An Overpass answer with `count` shops within 3 km of the centre, each with opening hours,
// read by the client as the application reads it.
pantrelo::StoresAnswer osmAnswer(int count) {
    QRandomGenerator random(7);
    QByteArray json = "{\"elements\":[";
    const char* kinds[] = {"supermarket", "convenience", "bakery", "greengrocer", "butcher"};
    for (int i = 0; i < count; ++i) {
        const double r = 3.0 * std::sqrt(random.generateDouble());
        const double a = 2 * M_PI * random.generateDouble();
        const double lat = kLat + r * std::sin(a) / 111.0;
        const double lng = kLng + r * std::cos(a) / (111.0 * std::cos(kLat * M_PI / 180));
        json += QStringLiteral(
                    "%1{\"type\":\"%2\",\"id\":%3,%4,\"tags\":{\"shop\":\"%5\","
                    "\"name\":\"Sklep OSM %3\",\"addr:street\":\"Testowa\","
                    "\"addr:housenumber\":\"%3\",\"addr:city\":\"Kraków\","
                    "\"opening_hours\":\"Mo-Sa 06:00-22:00; Su 09:00-20:00; PH off\"}}")
                    .arg(i ? "," : "")
                    .arg(i % 3 ? "node" : "way")
                    .arg(1000 + i)
                    .arg(i % 3 ? QStringLiteral("\"lat\":%1,\"lon\":%2")
                                     .arg(lat, 0, 'f', 7)
                                     .arg(lng, 0, 'f', 7)
                               : QStringLiteral("\"center\":{\"lat\":%1,\"lon\":%2}")
                                     .arg(lat, 0, 'f', 7)
                                     .arg(lng, 0, 'f', 7))
                    .arg(QLatin1String(kinds[i % 5]))
                    .toUtf8();
    }
    json += "]}";
    return pantrelo::OverpassClient::decode(200, "application/json", json);
}

bool waitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

struct Frames {
    double mean = 0, median = 0, p95 = 0;
};

Frames summarize(std::vector<double> ms) {
    Frames f;
    if (ms.empty()) return f;
    std::sort(ms.begin(), ms.end());
    for (double m : ms) f.mean += m;
    f.mean /= double(ms.size());
    f.median = ms[ms.size() / 2];
    f.p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    return f;
}

class Bench {
public:
    Bench(QQuickWindow& window, QQuickItem& root) : m_window(window), m_root(root) {
        m_map = root.property("map").value<QQuickItem*>();
        m_layer = m_map->findChild<TileLayer*>(QStringLiteral("tiles"));
    }

    void reset() {
        QMetaObject::invokeMethod(m_map, "moveTo", Q_ARG(QVariant, kLat), Q_ARG(QVariant, kLng),
                                  Q_ARG(QVariant, 13.0));
    }
    void panBy(double dx, double dy) {
        QMetaObject::invokeMethod(m_map, "panBy", Q_ARG(QVariant, dx), Q_ARG(QVariant, dy));
    }
    void setZoom(double zoom) { m_map->setProperty("zoom", zoom); }

    // Runs `steps` frames, calling step(i) before each; returns each frame's milliseconds
    // (from one swap to the next).
    std::vector<double> frames(int steps, const std::function<void(int)>& step) {
        std::vector<double> out;
        int swapped = 0;
        auto connection =
            QObject::connect(&m_window, &QQuickWindow::frameSwapped, [&swapped] { ++swapped; });
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < steps; ++i) {
            step(i);
            m_window.update();
            const int before = swapped;
            if (!waitUntil([&] { return swapped > before; }, 5000)) break;
            out.push_back(clock.nsecsElapsed() / 1e6);
            clock.restart();
        }
        QObject::disconnect(connection);
        return out;
    }

    std::pair<Frames, Frames> panAndZoom(int count) {
        auto pan = [count, this](int i) {
            const double t = 2 * M_PI * i / count;
            panBy(8 * std::cos(t), 8 * std::sin(t));
        };
        auto zoom = [count, this](int i) {
            const double phase = double(i) / count;  // 13 → 15 → 13
            setZoom(13 + 2 * (phase < 0.5 ? 2 * phase : 2 - 2 * phase));
        };
        // A first pass loads the tiles of the path; the second is measured.
        reset();
        frames(count, pan);
        frames(count, zoom);
        frames(1, [](int) {});
        waitUntil([this] { return settled(); }, 10000);
        reset();
        const Frames panned = summarize(frames(count, pan));
        const Frames zoomed = summarize(frames(count, zoom));
        return {panned, zoomed};
    }

    // Whether every tile of the view, as the layer worked it out for the last frame, shows.
    bool settled() const { return m_layer->tilesShown() == visibleTiles().size(); }
    [[nodiscard]] QSet<quint64> visibleTiles() const {
        const QList<quint64> keys = m_layer->visibleTiles();
        return QSet<quint64>(keys.begin(), keys.end());
    }

    QQuickWindow& m_window;
    QQuickItem& m_root;
    QQuickItem* m_map = nullptr;
    TileLayer* m_layer = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const int value = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--pins")) options.pins = value;
        if (!std::strcmp(argv[i], "--osm")) options.osm = value;
        if (!std::strcmp(argv[i], "--tiles")) options.tiles = value;
        if (!std::strcmp(argv[i], "--frames")) options.frames = value;
    }
    // Frames as fast as they can be drawn, on the GUI thread, so that one frame's time is
    // all of its work.
    qputenv("QSG_RENDER_LOOP", "basic");
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).removeRecursively();

    QProcess server;
    server.start(QStringLiteral("python3"),
                 {QStringLiteral(PANTRELO_SOURCE_DIR "/tests/fakes/fake_tiles.py")});
    server.waitForStarted();
    while (!server.canReadLine() && server.waitForReadyRead(10000)) {
    }
    const QByteArray line = server.readLine().trimmed();
    if (!line.startsWith("PORT ")) {
        std::fprintf(stderr, "the fake tile server did not start\n");
        return 1;
    }
    const QString root = QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(line.mid(5));

    // The scene's map asks the registry of its engine for the tile server, as the application's.
    TileServer tileServer(root);
    ModelRegistry registry(nullptr);
    registry.provide<TileServer>(&tileServer);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    registry.install(engine);
    QQmlComponent component(&engine);
    component.setData(kScene, QUrl(QStringLiteral("qrc:/bench/MapBench.qml")));
    std::unique_ptr<QObject> object(component.create());
    auto* scene = qobject_cast<QQuickItem*>(object.get());
    if (!scene) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    window.resize(1000, 700);
    scene->setParentItem(window.contentItem());
    scene->setSize(QSizeF(1000, 700));
    window.show();
    Bench bench(window, *scene);
    if (!waitUntil([&] { return scene->property("ready").toBool(); }, 10000) || !bench.m_layer) {
        std::fprintf(stderr, "the map did not come up\n");
        return 1;
    }
    std::printf("window 1000x700, basic render loop, swap interval 0\n");

    // 1. Frames: no pins, then the pins, over the same path.
    std::printf("rss with the map shown: %.1f MiB\n", rssKib() / 1024.0);
    StoreListModel rows;
    rows.setCentre(QGeoCoordinate(kLat, kLng));
    scene->setProperty("stores", QVariant::fromValue<QObject*>(&rows));
    const auto [panBare, zoomBare] = bench.panAndZoom(options.frames);
    std::printf("rss after the frames without pins: %.1f MiB\n", rssKib() / 1024.0);
    rows.setStores(stores(options.pins));
    waitUntil([] { return false; }, 300);
    const auto [panPins, zoomPins] = bench.panAndZoom(options.frames);
    auto row = [](const char* name, const Frames& f) {
        std::printf("%-22s mean %6.2f ms  median %6.2f ms  p95 %6.2f ms\n", name, f.mean, f.median,
                    f.p95);
    };
    std::printf("rss after the frames: %.1f MiB\n", rssKib() / 1024.0);
    row("pan, no pins", panBare);
    row("pan, pins", panPins);
    row("zoom, no pins", zoomBare);
    row("zoom, pins", zoomPins);
    std::printf("ratio pan %d pins vs none: %.2f (median %.2f)\n", options.pins,
                panPins.mean / panBare.mean, panPins.median / panBare.median);
    std::printf("ratio zoom %d pins vs none: %.2f (median %.2f)\n", options.pins,
                zoomPins.mean / zoomBare.mean, zoomPins.median / zoomBare.median);
    const double worst = std::max(panPins.mean / panBare.mean, zoomPins.mean / zoomBare.mean);
    std::printf("goal frames with pins at most 1.5x: %s (%.2f)\n", worst <= 1.5 ? "met" : "MISSED",
                worst);

    // 1b. OpenStreetMap's stores: the answer read, the hours evaluated for every row, the
    // pins on the map and the rows of the list.
    {
        QElapsedTimer read;
        read.start();
        const pantrelo::StoresAnswer answer = osmAnswer(options.osm);
        const double readMs = read.nsecsElapsed() / 1e6;
        std::unordered_map<std::string, QString> hours(answer.hours.begin(), answer.hours.end());
        StoreListModel osmRows;
        osmRows.setCentre(QGeoCoordinate(kLat, kLng));
        osmRows.setHoursLookup([&hours](const std::string& id) {
            const auto found = hours.find(id);
            return found == hours.end() ? QString() : found->second;
        });
        QElapsedTimer build;
        build.start();
        osmRows.setStores(answer.stores);
        const double rowsMs = build.nsecsElapsed() / 1e6;
        std::printf("osm: %d stores read in %.1f ms, rows with their hours in %.1f ms\n",
                    osmRows.count(), readMs, rowsMs);
        build.restart();
        osmRows.refreshHours();
        std::printf("osm: the minute's refresh of %d statuses in %.1f ms\n", osmRows.count(),
                    build.nsecsElapsed() / 1e6);
        scene->setProperty("stores", QVariant::fromValue<QObject*>(&osmRows));
        waitUntil([] { return false; }, 300);
        const auto [panOsm, zoomOsm] = bench.panAndZoom(options.frames);
        row("pan, osm pins", panOsm);
        row("zoom, osm pins", zoomOsm);
        const double osmWorst = std::max(panOsm.mean / panBare.mean, zoomOsm.mean / zoomBare.mean);
        std::printf("goal frames with %d osm pins at most 1.5x: %s (%.2f)\n", options.osm,
                    osmWorst <= 1.5 ? "met" : "MISSED", osmWorst);
        scene->setProperty("stores", QVariant::fromValue<QObject*>(&rows));

        // The list: scrolling down and up through the 500 rows, against 30 rows.
        auto* list = scene->property("list").value<QQuickItem*>();
        auto* view = list ? list->findChild<QQuickItem*>(QStringLiteral("storesView")) : nullptr;
        StoreListModel shortRows;
        shortRows.setHoursLookup([&hours](const std::string& id) {
            const auto found = hours.find(id);
            return found == hours.end() ? QString() : found->second;
        });
        shortRows.setStores(
            {answer.stores.begin(),
             answer.stores.begin() + std::min<std::size_t>(30, answer.stores.size())});
        // Both lists move the same way, a short list's height down and back each pass, so
        // that the rows made per frame are the same and only the number behind them differs;
        // then the long list is swept end to end, which makes rows at every frame.
        double amplitude = -1;
        auto scroll = [&](StoreListModel& model, bool sweep) {
            scene->setProperty("listStores", QVariant::fromValue<QObject*>(&model));
            waitUntil([] { return false; }, 300);
            const double range =
                std::max(0.0, view->property("contentHeight").toDouble() - view->height());
            if (amplitude < 0) amplitude = range;
            const double span = sweep ? range : std::min(range, amplitude);
            auto step = [&](int i) {
                const double phase = double(i) / options.frames;  // down, then up
                view->setProperty("contentY", span * (phase < 0.5 ? 2 * phase : 2 - 2 * phase));
            };
            bench.frames(options.frames, step);
            return summarize(bench.frames(options.frames, step));
        };
        if (view) {
            const Frames shortList = scroll(shortRows, false);
            const Frames longList = scroll(osmRows, false);
            const Frames swept = scroll(osmRows, true);
            row("list, 30 rows", shortList);
            row("list, osm rows", longList);
            row("list, osm sweep", swept);
            const double ratio = longList.mean / shortList.mean;
            std::printf("goal list of %d osm rows at most 1.5x of 30: %s (%.2f)\n", options.osm,
                        ratio <= 1.5 ? "met" : "MISSED", ratio);
            std::printf("sweep through all %d rows (%.0f px a frame): %.2fx of 30 rows\n",
                        options.osm,
                        2 * view->property("contentHeight").toDouble() / options.frames,
                        swept.mean / shortList.mean);
        } else {
            std::printf("the list did not come up\n");
        }
        scene->setProperty("listStores", QVariant::fromValue<QObject*>(nullptr));
    }

    // 2. Memory while panning across distinct tiles: a strip a screen high, one tile at a
    // time to the east, then the next strip below, back to the west.
    TileSource* source = TileSource::shared(root);
    bench.reset();
    bench.frames(1, [](int) {});
    waitUntil([&] { return bench.settled(); }, 10000);
    QSet<quint64> seen = bench.visibleTiles();
    int direction = 1;
    int stepsInStrip = 0;
    int nextReport = 250;
    int unsettled = 0;
    long firstFull = 0;
    long lastRss = 0;
    QElapsedTimer clock;
    clock.start();
    std::printf("%8s %10s %12s %10s\n", "tiles", "rss MiB", "memory MiB", "in memory");
    while (seen.size() < options.tiles) {
        if (++stepsInStrip > 40) {
            stepsInStrip = 0;
            direction = -direction;
            bench.panBy(0, -window.height());
        } else {
            bench.panBy(-256 * direction, 0);
        }
        // One frame first: the layer works out its tiles just before a frame.
        bench.frames(1, [](int) {});
        if (!waitUntil([&] { return bench.settled(); }, 5000)) ++unsettled;
        seen.unite(bench.visibleTiles());
        if (seen.size() >= nextReport) {
            lastRss = rssKib();
            std::printf("%8lld %10.1f %12.1f %10lld\n", qlonglong(seen.size()), lastRss / 1024.0,
                        source->memoryBytes() / 1048576.0, qlonglong(source->tilesInMemory()));
            std::fflush(stdout);
            if (nextReport == 500) firstFull = lastRss;
            nextReport += 250;
        }
    }
    std::printf("panned across %lld tiles in %.1f s (%d views not loaded within 5 s)\n",
                qlonglong(seen.size()), clock.elapsed() / 1000.0, unsettled);
    if (firstFull > 0)
        std::printf("memory from 500 to %lld tiles: %+.1f MiB (%.2fx)\n", qlonglong(seen.size()),
                    (lastRss - firstFull) / 1024.0, double(lastRss) / double(firstFull));
    server.kill();
    server.waitForFinished();
    return 0;
}
