#include "app/app_runtime.h"

#include <QQmlEngine>

#include "backup/backup_files.h"
#include "backup/backup_model.h"
#include "core/message_host_key.h"
#include "core/model_registry.h"
#include "core/qt_executor.h"
#include "core/save_status.h"
#include "list/lists_model.h"
#include "map/position/chosen_place_model.h"
#include "map/position/position_model.h"
#include "map/stores/favorite_stores_model.h"
#include "map/stores/overpass_client.h"
#include "map/stores/places_client.h"
#include "map/stores/store_hours.h"
#include "map/stores/stores_model.h"
#include "map/view/web_mercator.h"
#include "platform/platform_brightness.h"
#include "platform/qt_position_service.h"
#include "recipes/recipes_model.h"
#include "settings/settings_model.h"
#include "storage/varn.h"

namespace pantrelo {

AppRuntime::AppRuntime(std::unique_ptr<PlatformBrightness> brightness, Configuration configuration,
                       QObject* parent)
    : QObject(parent),
      m_executor(std::make_unique<QtExecutor>(this)),
      m_store(std::make_unique<varn::BoxStore>(*m_executor)),
      m_brightness(std::move(brightness)),
      m_messageHostKey(std::make_unique<MessageHostKey>(nullptr)),
      m_saveStatus(std::make_unique<SaveStatus>(nullptr)),
      m_models(std::make_unique<ModelRegistry>(nullptr)),
      m_positionService(new QtPositionService(this)),
      m_configuration(std::move(configuration)),
      m_tileServer(std::make_unique<TileServer>(m_configuration.tileServer())) {
    m_saveStatus->setMessageHost(m_messageHostKey.get());
    // The services the screens reach beside the models, made here and only handed out.
    m_models->provide<MessageHostKey>(m_messageHostKey.get());
    m_models->provide<SaveStatus>(m_saveStatus.get());
    m_models->provide<PositionService>(m_positionService);
    m_models->provide<TileServer>(m_tileServer.get());
    // Failed writes that no model watches (the stores cache) are told like any other.
    m_store->setUnobservedFailureHandler(
        [status = m_saveStatus.get()](const std::string& box, std::exception_ptr error) {
            status->reportFailure(box, std::move(error));
        });
    // A box mended at open is told once, when the window can show it.
    m_store->setRecoveryHandler([status = m_saveStatus.get()](const varn::RecoveryReport& report) {
        status->reportRecovery(report);
    });
}

AppRuntime::~AppRuntime() {
    shutdown();
}

std::optional<StartupFailure> AppRuntime::start(const QString& home) {
    // A restore from a backup waiting since the last run goes in before any box is read.
    if (!home.isEmpty()) {
        try {
            (void)pantrelo::backup::finishPendingRestore(m_store->env(), home.toStdString());
        } catch (const pantrelo::backup::DataInUse&) {
            // Another Pantrelo has the boxes: opening them below says so.
        } catch (const pantrelo::backup::BackupError& e) {
            return StartupFailure{StartupFailure::Kind::RestoreUnfinished, {}, e.message()};
        }
    }
    auto failure = startBoxStore(*m_store, home);
    if (failure) return failure;
    m_backup = std::make_unique<BackupModel>(*m_store, home, nullptr);
    m_models->provide<BackupModel>(m_backup.get());
    declareModels();
    return std::nullopt;
}

void AppRuntime::declareModels() {
    // In this order: PositionModel, StoreHours, FavoriteStoresModel, GroceryListModel,
    // SettingsModel, RecipesModel, ChosenPlaceModel, StoresModel. A model may obtain only
    // those declared before it; each is declared here when it comes into being.
    m_models->declare<PositionModel>([this](ModelRegistry&) {
        return new PositionModel(m_positionService, m_messageHostKey.get());
    });
    m_models->declare<StoreHours>([this](ModelRegistry&) { return new StoreHours(*m_store); });
    m_models->declare<FavoriteStoresModel>([this](ModelRegistry& models) {
        return new FavoriteStoresModel(*m_store, m_saveStatus.get(), models.obtain<StoreHours>());
    });
    m_models->declare<GroceryListModel>(
        [this](ModelRegistry&) { return new GroceryListModel(*m_store, m_saveStatus.get()); });
    // The source of the stores, chosen once: the places service when a key is configured,
    // OpenStreetMap otherwise.
    std::shared_ptr<pantrelo::StoresSource> source;
    if (m_configuration.hasPlacesApiKey())
        source = std::make_shared<pantrelo::PlacesClient>(m_configuration.placesHost(),
                                                          m_configuration.placesApiKey());
    else
        source = std::make_shared<pantrelo::OverpassClient>(QUrl(m_configuration.overpassUrl()));
    const QString sourceText =
        (QStringList{source->description()} + m_configuration.problems()).join(QLatin1Char('\n'));
    m_models->declare<SettingsModel>([this, sourceText](ModelRegistry&) {
        auto* settings = new SettingsModel(*m_store, *m_brightness, m_saveStatus.get());
        settings->setStoresSource(sourceText);
        return settings;
    });
    m_models->declare<RecipesModel>(
        [this](ModelRegistry&) { return new RecipesModel(*m_store, m_saveStatus.get()); });
    // Quick add reads the recipes' products through core's interface.
    m_models->publishAs<RecipeProductSource, RecipesModel>();
    // The place the user chose to search around instead of the device.
    m_models->declare<ChosenPlaceModel>(
        [this](ModelRegistry&) { return new ChosenPlaceModel(*m_store, m_saveStatus.get()); });
    // One stores model for the session; it searches again on its own when the position,
    // the chosen place or the radius changes.
    m_models->declare<StoresModel>([this, source](ModelRegistry& models) {
        return makeStoresModel(models, *m_store, source, m_messageHostKey.get());
    });
}

void AppRuntime::install(QQmlEngine& engine) {
    m_models->install(engine);
}

void AppRuntime::shutdown() {
    if (m_closed) return;
    m_closed = true;
    // Models go first: they may still issue writes while they are disposed of, and those
    // reach the files before the boxes close.
    m_models.reset();
    waitForFuture(m_store->close());
    m_store->setUnobservedFailureHandler(nullptr);
    m_store->setRecoveryHandler(nullptr);
}

}  // namespace pantrelo
