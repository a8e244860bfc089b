// The place the user chose to search around instead of the device's position: a town from
// the offline list or a point on the map. Kept in its own box, "chosen_place" (keys "name",
// "latitude", "longitude"; empty when the device's position is used), so that the other boxes
// keep their meaning and the choice survives a restart.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <memory>

#include "core/box_saver.h"
#include "core/model_registry.h"
#include "core/observable_model.h"
#include "storage/future.h"

namespace varn {
class BoxBase;
class BoxStore;
}  // namespace varn

namespace pantrelo {

class ChosenPlaceModel : public ObservableModel {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The box has been read (or could not be opened): until then the choice is not known.
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY changed)
    Q_PROPERTY(bool hasPlace READ hasPlace NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(double latitude READ latitude NOTIFY changed)
    Q_PROPERTY(double longitude READ longitude NOTIFY changed)

public:
    // The screens' instance: made by the engine's model registry when first used.
    static ChosenPlaceModel* create(QQmlEngine* engine, QJSEngine*) {
        return ModelRegistry::singleton<ChosenPlaceModel>(engine);
    }

    // Starts opening the box and returns at once.
    ChosenPlaceModel(varn::BoxStore& store, SaveStatus* saveStatus = nullptr,
                     QObject* parent = nullptr);
    ~ChosenPlaceModel() override;
    // Closes the box; completes when its pending writes have reached the file.
    varn::Future<void> dispose();

    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    [[nodiscard]] bool hasPlace() const { return m_hasPlace; }
    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] double latitude() const { return m_latitude; }
    [[nodiscard]] double longitude() const { return m_longitude; }

    // Searches around this place from now on.
    Q_INVOKABLE void choose(const QString& name, double latitude, double longitude);
    // Back to the device's position.
    Q_INVOKABLE void clear();

private:
    void onBoxOpened(std::shared_ptr<varn::BoxBase> box);
    [[nodiscard]] BoxSaver::Entries entries() const;

    std::shared_ptr<varn::BoxBase> m_box;
    BoxSaver m_saver;
    bool m_loaded = false;
    bool m_hasPlace = false;
    QString m_name;
    double m_latitude = 0;
    double m_longitude = 0;
};

}  // namespace pantrelo
