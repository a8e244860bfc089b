// Everything the application holds while it runs, apart from its screens: the box store
// on the Qt event loop, the model registry with the declared models, the transient-message
// key, the platform's brightness and position service, and the configuration. main() and the
// screen tests build one the same way.
#pragma once

#include <QObject>
#include <memory>
#include <optional>

#include "app/configuration.h"
#include "core/startup.h"

namespace varn {
class BoxStore;
}
class QQmlEngine;

namespace pantrelo {

class QtExecutor;
class ModelRegistry;
class MessageHostKey;
class PlatformBrightness;
class SaveStatus;
class BackupModel;
class PositionService;
class TileServer;

class AppRuntime : public QObject {
    Q_OBJECT

public:
    AppRuntime(std::unique_ptr<PlatformBrightness> brightness, Configuration configuration,
               QObject* parent = nullptr);
    ~AppRuntime() override;

    // The box store at `home` (after finishing a restore left for this start), its codecs and
    // three boxes, then the models' declarations. Nothing is declared when it fails.
    [[nodiscard]] std::optional<StartupFailure> start(const QString& home);
    // Disposes of the models, then closes every open box and waits until they are closed.
    void shutdown();

    // Makes the registry, with every model and service the screens reach, the one of
    // `engine`.
    void install(QQmlEngine& engine);

    [[nodiscard]] varn::BoxStore& store() const { return *m_store; }
    [[nodiscard]] ModelRegistry& models() const { return *m_models; }
    [[nodiscard]] MessageHostKey& messageHostKey() const { return *m_messageHostKey; }
    [[nodiscard]] SaveStatus& saveStatus() const { return *m_saveStatus; }
    [[nodiscard]] PlatformBrightness& brightness() const { return *m_brightness; }
    // Null until start() has succeeded.
    [[nodiscard]] BackupModel* backup() const { return m_backup.get(); }
    [[nodiscard]] const Configuration& configuration() const { return m_configuration; }
    // The configured one; the screen tests empty it, as they reach no tile server.
    [[nodiscard]] TileServer& tileServer() const { return *m_tileServer; }

private:
    void declareModels();

    std::unique_ptr<QtExecutor> m_executor;
    std::unique_ptr<varn::BoxStore> m_store;
    std::unique_ptr<PlatformBrightness> m_brightness;
    std::unique_ptr<MessageHostKey> m_messageHostKey;
    std::unique_ptr<SaveStatus> m_saveStatus;
    std::unique_ptr<ModelRegistry> m_models;
    std::unique_ptr<BackupModel> m_backup;
    // The platform's, shared by the position model and the map's live location; a child of
    // this runtime, so that the position model, which adopts an orphan service, leaves it be.
    PositionService* m_positionService;
    Configuration m_configuration;
    std::unique_ptr<TileServer> m_tileServer;
    bool m_closed = false;
};

}  // namespace pantrelo
