#include "map/view/tile_layer.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QSGTransformNode>
#include <algorithm>
#include <cmath>

#include "map/view/tile_source.h"
#include "map/view/web_mercator.h"

namespace pantrelo {

using namespace pantrelo::tiles;
using pantrelo::mercator::kMaxZoom;
using pantrelo::mercator::kMinZoom;
using pantrelo::mercator::kTileSize;

namespace {

// No view shows more than this many tiles (a 4K screen at a fractional zoom shows about 300).
constexpr qint64 kMaxVisibleTiles = 4096;
// How far round the world the origin may lie, in world widths.
constexpr double kMaxWorldTurns = 64;

// How many zoom levels up a loading tile looks for a cached ancestor to magnify.
constexpr int kAncestorLevels = 4;

// Columns repeat around the world; the server knows only 0 to 2^zoom - 1.
int wrapColumn(int x, int zoom) {
    const int n = 1 << zoom;
    return ((x % n) + n) % n;
}

// The transform of the visible tiles, with the textures they use. The scene graph deletes it
// on its own thread, which is where the textures must go too.
class TileRoot : public QSGTransformNode {
public:
    ~TileRoot() override { qDeleteAll(textures); }
    QHash<quint64, QSGTexture*> textures;
    int baseColumn = 0;
    int baseRow = 0;
    int zoom = -1;
};

}  // namespace

TileLayer::TileLayer(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

TileLayer::~TileLayer() {
    releaseAll();
}

void TileLayer::setServer(const QString& server) {
    if (server == m_server) return;
    m_server = server;
    setSource(server.isEmpty() ? nullptr : TileSource::shared(server));
    emit serverChanged();
}

void TileLayer::setSource(TileSource* source) {
    releaseAll();
    if (m_source) disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source) connect(m_source, &TileSource::tileReady, this, &TileLayer::tileReady);
    m_range = {};
    m_nodesDirty = true;
    viewMoved();
}

void TileLayer::setZoom(double zoom) {
    zoom = std::clamp(zoom, double(kMinZoom), double(kMaxZoom));
    if (zoom == m_zoom) return;
    m_zoom = zoom;
    polish();
    emit viewChanged();
}

void TileLayer::setOriginX(double x) {
    if (x == m_originX) return;
    m_originX = x;
    polish();
    emit viewChanged();
}

void TileLayer::setOriginY(double y) {
    if (y == m_originY) return;
    m_originY = y;
    polish();
    emit viewChanged();
}

void TileLayer::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    polish();
}

// The zoom and the origin arrive one binding at a time; between them the view is
// inconsistent (a new zoom with the old origin lies thousands of tiles away), so the tiles
// are worked out once all of them have settled, just before the frame.
void TileLayer::updatePolish() {
    viewMoved();
}

void TileLayer::itemChange(ItemChange change, const ItemChangeData& value) {
    // A new window means new nodes, and new textures from the tiles in memory.
    if (change == ItemSceneChange) m_nodesDirty = true;
    QQuickItem::itemChange(change, value);
}

TileLayer::Range TileLayer::visibleRange() const {
    if (!m_source || width() <= 0 || height() <= 0) return {};
    // The tiles are counted from the origin: one that is not a finite place within a few
    // turns round the world (a coordinate that slipped past its check) shows no tiles rather
    // than asking for billions of them.
    const int zoom = std::clamp(int(std::lround(m_zoom)), kMinZoom, kMaxZoom);
    const double shown = kTileSize * std::exp2(m_zoom - zoom);
    const double world = shown * double(1 << zoom);
    const double reach = world * kMaxWorldTurns;
    if (!std::isfinite(m_originX) || !std::isfinite(m_originY) || std::abs(m_originX) > reach ||
        std::abs(m_originY) > reach || width() > reach || height() > reach)
        return {};
    const int last = (1 << zoom) - 1;
    const int left = int(std::floor(m_originX / shown));
    const int right = int(std::ceil((m_originX + width()) / shown)) - 1;
    const int top = std::max(0, int(std::floor(m_originY / shown)));
    const int bottom = std::min(last, int(std::ceil((m_originY + height()) / shown)) - 1);
    if (qint64(right - left + 1) * qint64(std::max(0, bottom - top + 1)) > kMaxVisibleTiles)
        return {};
    return {zoom, QRect(QPoint(left, top), QPoint(right, bottom))};
}

QList<quint64> TileLayer::keysOf(const Range& range) {
    QList<quint64> keys;
    if (range.zoom < 0) return keys;
    for (int y = range.tiles.top(); y <= range.tiles.bottom(); ++y)
        for (int x = range.tiles.left(); x <= range.tiles.right(); ++x)
            keys.append(keyOf(range.zoom, wrapColumn(x, range.zoom), y));
    return keys;
}

void TileLayer::viewMoved() {
    const Range range = visibleRange();
    if (range != m_range) {
        QSet<quint64> wanted;
        for (const quint64 key : keysOf(range)) {
            if (m_wanted.contains(key)) {
                wanted.insert(key);
            } else {
                m_source->fetch(key);
                if (m_source->isLoading(key)) wanted.insert(key);
            }
        }
        // Tiles scrolled away stop loading, so fast panning does not queue up the whole way.
        for (const quint64 key : std::as_const(m_wanted))
            if (!wanted.contains(key) && m_source) m_source->release(key);
        m_wanted = std::move(wanted);
        m_range = range;
        m_nodesDirty = true;
        countShown();
    }
    update();
}

void TileLayer::tileReady(quint64 key) {
    if (!m_wanted.remove(key)) return;
    m_nodesDirty = true;
    countShown();
    update();
}

void TileLayer::countShown() {
    int shown = 0;
    if (m_source)
        for (const quint64 key : keysOf(m_range)) shown += m_source->hasImage(key);
    if (shown == m_tilesShown) return;
    m_tilesShown = shown;
    emit tilesShownChanged();
}

void TileLayer::releaseAll() {
    if (m_source)
        for (const quint64 key : std::as_const(m_wanted)) m_source->release(key);
    m_wanted.clear();
}

QSGNode* TileLayer::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* root = static_cast<TileRoot*>(old);
    if (!m_source || m_range.zoom < 0 || !window()) {
        delete root;
        return nullptr;
    }
    if (!root) {
        root = new TileRoot;
        m_nodesDirty = true;
    }
    const int zoom = m_range.zoom;
    if (m_nodesDirty || root->zoom != zoom) {
        m_nodesDirty = false;
        while (QSGNode* child = root->firstChild()) {
            root->removeChildNode(child);
            delete child;
        }
        QSet<quint64> used;
        const QRect& tiles = m_range.tiles;
        for (int y = tiles.top(); y <= tiles.bottom(); ++y) {
            for (int x = tiles.left(); x <= tiles.right(); ++x) {
                const int column = wrapColumn(x, zoom);
                quint64 key = keyOf(zoom, column, y);
                const QImage* image = m_source->image(key);
                QRectF part(0, 0, kTileSize, kTileSize);
                for (int up = 1; !image && up <= std::min(kAncestorLevels, zoom); ++up) {
                    key = keyOf(zoom - up, column >> up, y >> up);
                    image = m_source->image(key);
                    const double size = double(kTileSize) / (1 << up);
                    const int mask = (1 << up) - 1;
                    part = QRectF((column & mask) * size, (y & mask) * size, size, size);
                }
                if (!image) continue;
                QSGTexture*& texture = root->textures[key];
                if (!texture) texture = window()->createTextureFromImage(*image);
                if (!texture) {
                    root->textures.remove(key);
                    continue;
                }
                used.insert(key);
                QSGImageNode* node = window()->createImageNode();
                node->setOwnsTexture(false);
                node->setTexture(texture);
                node->setFiltering(QSGTexture::Linear);
                node->setSourceRect(part);
                node->setRect(QRectF((x - tiles.left()) * kTileSize, (y - tiles.top()) * kTileSize,
                                     kTileSize, kTileSize));
                root->appendChildNode(node);
            }
        }
        for (auto it = root->textures.begin(); it != root->textures.end();) {
            if (used.contains(it.key())) {
                ++it;
            } else {
                delete it.value();
                it = root->textures.erase(it);
            }
        }
        root->baseColumn = tiles.left();
        root->baseRow = tiles.top();
        root->zoom = zoom;
    }
    const double scale = std::exp2(m_zoom - zoom);
    QMatrix4x4 matrix;
    matrix.translate(float(root->baseColumn * kTileSize * scale - m_originX),
                     float(root->baseRow * kTileSize * scale - m_originY));
    matrix.scale(float(scale));
    root->setMatrix(matrix);
    return root;
}

}  // namespace pantrelo
