// Items pinned to points of the map (the store pins and their card). Each child that has the
// properties `nx` and `ny` (its point as a fraction of the world's width and height) is
// placed with the middle of its lower edge on that point, raised by its `lift` property when
// it has one. Placing hundreds of pins on every zoom step is plain arithmetic here, not one
// binding per pin.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickItem>

namespace pantrelo {

class WorldLayer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The world's width in pixels at the map's zoom.
    Q_PROPERTY(double worldSize READ worldSize WRITE setWorldSize NOTIFY placementChanged)
    // The point, as a fraction of the world, at this layer's (0, 0).
    Q_PROPERTY(QPointF anchor READ anchor WRITE setAnchor NOTIFY placementChanged)

public:
    explicit WorldLayer(QQuickItem* parent = nullptr);

    [[nodiscard]] double worldSize() const { return m_worldSize; }
    void setWorldSize(double size);
    [[nodiscard]] QPointF anchor() const { return m_anchor; }
    void setAnchor(QPointF anchor);

signals:
    void placementChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private slots:
    void placeSender();

private:
    void placeAll();
    void place(QQuickItem* item);
    void watch(QQuickItem* item);

    double m_worldSize = 256;
    QPointF m_anchor;
};

}  // namespace pantrelo
