#include "core/observable_model.h"

namespace pantrelo {

ObservableModel::ObservableModel(QObject* parent) : QObject(parent) {
    // Connected first, so every other listener already sees the new revision.
    connect(this, &ObservableModel::changed, this, [this] { ++m_revision; });
}

}  // namespace pantrelo
