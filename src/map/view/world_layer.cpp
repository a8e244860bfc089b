#include "map/view/world_layer.h"

#include <QMetaProperty>

namespace pantrelo {

namespace {

bool number(const QQuickItem* item, const char* name, double& out) {
    const QVariant value = item->property(name);
    if (!value.isValid()) return false;
    bool ok = false;
    out = value.toDouble(&ok);
    return ok;
}

}  // namespace

WorldLayer::WorldLayer(QQuickItem* parent) : QQuickItem(parent) {}

void WorldLayer::setWorldSize(double size) {
    if (size == m_worldSize) return;
    m_worldSize = size;
    placeAll();
    emit placementChanged();
}

void WorldLayer::setAnchor(QPointF anchor) {
    if (anchor == m_anchor) return;
    m_anchor = anchor;
    placeAll();
    emit placementChanged();
}

void WorldLayer::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemChildAddedChange) {
        watch(value.item);
        place(value.item);
    }
    QQuickItem::itemChange(change, value);
}

void WorldLayer::placeAll() {
    for (QQuickItem* child : childItems()) place(child);
}

void WorldLayer::place(QQuickItem* item) {
    double nx = 0, ny = 0, lift = 0;
    if (!number(item, "nx", nx) || !number(item, "ny", ny)) return;
    number(item, "lift", lift);
    item->setPosition(QPointF((nx - m_anchor.x()) * m_worldSize - item->width() / 2,
                              (ny - m_anchor.y()) * m_worldSize - item->height() - lift));
}

void WorldLayer::placeSender() {
    if (auto* item = qobject_cast<QQuickItem*>(sender())) place(item);
}

// A child's point or size may change after it arrives (the card moving to another pin).
void WorldLayer::watch(QQuickItem* item) {
    static const QMetaMethod placeSender =
        staticMetaObject.method(staticMetaObject.indexOfSlot("placeSender()"));
    const QMetaObject* meta = item->metaObject();
    for (const char* name : {"nx", "ny", "lift"}) {
        const int index = meta->indexOfProperty(name);
        if (index < 0) continue;
        const QMetaProperty property = meta->property(index);
        if (property.hasNotifySignal())
            connect(item, property.notifySignal(), this, placeSender, Qt::UniqueConnection);
    }
    connect(item, &QQuickItem::widthChanged, this, &WorldLayer::placeSender, Qt::UniqueConnection);
    connect(item, &QQuickItem::heightChanged, this, &WorldLayer::placeSender, Qt::UniqueConnection);
}

}  // namespace pantrelo
