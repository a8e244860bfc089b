// The tiles under the map, drawn straight into the scene graph: panning and zooming within a
// zoom level only move one transform; the tile nodes are rebuilt when the set of visible
// tiles changes or a tile arrives. A tile still loading is drawn from a cached ancestor,
// magnified, so zooming in never shows a blank map.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>
#include <QRect>
#include <QSet>

namespace pantrelo {

class TileSource;

class TileLayer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The server's root address; empty shows no tiles.
    Q_PROPERTY(QString server READ server WRITE setServer NOTIFY serverChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY viewChanged)
    // The world pixel (at `zoom`) under the item's top-left corner.
    Q_PROPERTY(double originX READ originX WRITE setOriginX NOTIFY viewChanged)
    Q_PROPERTY(double originY READ originY WRITE setOriginY NOTIFY viewChanged)
    // Visible tiles drawn from their own image (the others are loading, failed or magnified).
    Q_PROPERTY(int tilesShown READ tilesShown NOTIFY tilesShownChanged)

public:
    explicit TileLayer(QQuickItem* parent = nullptr);
    ~TileLayer() override;

    [[nodiscard]] QString server() const { return m_server; }
    void setServer(const QString& server);
    [[nodiscard]] double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    [[nodiscard]] double originX() const { return m_originX; }
    void setOriginX(double x);
    [[nodiscard]] double originY() const { return m_originY; }
    void setOriginY(double y);
    [[nodiscard]] int tilesShown() const { return m_tilesShown; }

    // For tests and benchmarks: a source of the caller's making instead of the shared one.
    void setSource(TileSource* source);
    // The tiles of the view as worked out for the last frame.
    [[nodiscard]] QList<quint64> visibleTiles() const { return keysOf(m_range); }

signals:
    void serverChanged();
    void viewChanged();
    void tilesShownChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    // The whole zoom level whose tiles are shown, and the tiles (columns may run past the
    // world's edge and wrap; rows are clamped to it).
    struct Range {
        int zoom = -1;
        QRect tiles;
        bool operator==(const Range&) const = default;
    };
    [[nodiscard]] Range visibleRange() const;
    [[nodiscard]] static QList<quint64> keysOf(const Range& range);
    void viewMoved();
    void tileReady(quint64 key);
    void releaseAll();
    void countShown();

    QString m_server;
    QPointer<TileSource> m_source;
    double m_zoom = 0;
    double m_originX = 0;
    double m_originY = 0;
    Range m_range;
    // Tiles this layer asked the source for and is still waiting for.
    QSet<quint64> m_wanted;
    bool m_nodesDirty = true;
    int m_tilesShown = 0;
};

}  // namespace pantrelo
