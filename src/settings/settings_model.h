// The user's settings: colour theme, recipe order and store search radius, kept in the box
// "settings", and the effective brightness derived from the theme.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/box_saver.h"
#include "core/model_registry.h"
#include "core/observable_model.h"
#include "storage/value.h"

namespace varn {
class BoxBase;
class BoxStore;
}  // namespace varn

namespace pantrelo {

class PlatformBrightness;

class SettingsModel : public ObservableModel {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString theme READ theme WRITE setTheme NOTIFY changed)
    Q_PROPERTY(Brightness brightness READ brightness NOTIFY changed)
    Q_PROPERTY(bool dark READ isDark NOTIFY changed)
    // The position of the order in RecipesSort, for the settings drop-down.
    Q_PROPERTY(int recipesSort READ recipesSortIndex WRITE setRecipesSortIndex NOTIFY changed)
    Q_PROPERTY(qint64 storeDistance READ storeDistance NOTIFY changed)
    // Where the nearby stores come from, in Polish, with any configuration value refused;
    // set once by the application (empty in models made without it).
    Q_PROPERTY(QString storesSource READ storesSource CONSTANT)

public:
    // The screens' instance: made by the engine's model registry when first used.
    static SettingsModel* create(QQmlEngine* engine, QJSEngine*) {
        return ModelRegistry::singleton<SettingsModel>(engine);
    }

    enum class Brightness { Light, Dark };
    Q_ENUM(Brightness)
    // Member names are stored as they stand, so they keep the lower-case spelling.
    enum class RecipesSort { alphabetically, byCategory, none };
    Q_ENUM(RecipesSort)

    static constexpr qint64 kDefaultStoreDistance = 3000;
    static constexpr qint64 kMinStoreDistance = 500;
    static constexpr qint64 kMaxStoreDistance = 10000;

    // Starts opening the box "settings" and returns at once; the stored values replace the
    // initial ones when it has opened.
    SettingsModel(varn::BoxStore& store, PlatformBrightness& platform,
                  SaveStatus* saveStatus = nullptr, QObject* parent = nullptr);
    ~SettingsModel() override;

    [[nodiscard]] QString theme() const { return m_theme; }
    [[nodiscard]] Brightness brightness() const { return m_brightness; }
    [[nodiscard]] bool isDark() const { return m_brightness == Brightness::Dark; }
    [[nodiscard]] RecipesSort recipesSort() const { return m_recipesSort; }
    [[nodiscard]] int recipesSortIndex() const { return static_cast<int>(m_recipesSort); }
    [[nodiscard]] qint64 storeDistance() const { return m_storeDistance; }
    [[nodiscard]] QString storesSource() const { return m_storesSource; }
    void setStoresSource(const QString& text) { m_storesSource = text; }
    // True once the stored settings have been read (never, if the box did not open).
    [[nodiscard]] bool isLoaded() const { return m_loaded; }

    // Every setter writes and notifies, even when the value does not change.
    Q_INVOKABLE void setTheme(const QString& theme);
    void setRecipesSort(RecipesSort sort);
    Q_INVOKABLE void setRecipesSortIndex(int index);
    // Values outside 500..10000 are ignored: nothing changes, nothing is written.
    void setStoreDistance(qint64 metres);

    [[nodiscard]] static QString recipesSortName(RecipesSort sort);
    [[nodiscard]] static std::optional<RecipesSort> recipesSortFromName(std::string_view name);

signals:
    // The box has opened and its values have been taken (for tests and tools).
    void loaded();

private:
    void onPlatformBrightnessChanged();
    void onBoxOpened(std::shared_ptr<varn::BoxBase> box);
    void load();
    void write(const char* key, varn::Value value);
    [[nodiscard]] bool platformDark() const;

    PlatformBrightness& m_platform;
    std::shared_ptr<varn::BoxBase> m_box;
    // Every value this model has written, for writing them again after a failure.
    std::map<std::string, varn::Value> m_written;
    BoxSaver m_saver;
    // Values set before the box had opened; they win over the stored ones and are written
    // once it has.
    std::map<std::string, varn::Value> m_pending;
    bool m_loaded = false;

    QString m_theme = QStringLiteral("auto");
    Brightness m_brightness;
    RecipesSort m_recipesSort = RecipesSort::alphabetically;
    qint64 m_storeDistance = kDefaultStoreDistance;
    QString m_storesSource;
};

}  // namespace pantrelo
