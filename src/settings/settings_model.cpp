#include "settings/settings_model.h"

#include <array>

#include "platform/platform_brightness.h"
#include "records/box_names.h"
#include "storage/varn.h"

namespace pantrelo {

namespace {
constexpr const char* kThemeKey = "theme";
constexpr const char* kDistanceKey = "distance";
constexpr const char* kRecipesSortKey = "recipesSort";
constexpr std::array kRecipesSortNames = {"alphabetically", "byCategory", "none"};
}  // namespace

SettingsModel::SettingsModel(varn::BoxStore& store, PlatformBrightness& platform,
                             SaveStatus* saveStatus, QObject* parent)
    : ObservableModel(parent),
      m_platform(platform),
      m_saver(
          saveStatus,
          [this] {
              BoxSaver::Entries entries;
              for (const auto& [key, value] : m_written)
                  entries.emplace_back(varn::Key(key), value);
              return entries;
          },
          BoxSaver::Others::Keep),
      m_brightness(platform.isDark() ? Brightness::Dark : Brightness::Light) {
    connect(&m_platform, &PlatformBrightness::brightnessChanged, this,
            &SettingsModel::onPlatformBrightnessChanged);
    // Until the box opens the initial values stay in force and changes wait.
    m_saver.open(store, pantrelo::box_names::kSettings,
                 [this](std::shared_ptr<varn::BoxBase> box) { onBoxOpened(std::move(box)); });
}

SettingsModel::~SettingsModel() = default;

bool SettingsModel::platformDark() const {
    return m_platform.isDark();
}

void SettingsModel::setTheme(const QString& theme) {
    m_theme = theme;
    if (theme == QLatin1String("light"))
        m_brightness = Brightness::Light;
    else if (theme == QLatin1String("dark"))
        m_brightness = Brightness::Dark;
    else
        m_brightness = platformDark() ? Brightness::Dark : Brightness::Light;
    write(kThemeKey, varn::Value(theme.toStdString()));
    emit changed();
}

void SettingsModel::setStoreDistance(qint64 metres) {
    if (metres < kMinStoreDistance || metres > kMaxStoreDistance) return;
    m_storeDistance = metres;
    write(kDistanceKey, varn::Value(static_cast<std::int64_t>(metres)));
    emit changed();
}

void SettingsModel::setRecipesSort(RecipesSort sort) {
    m_recipesSort = sort;
    write(kRecipesSortKey, varn::Value(recipesSortName(sort).toStdString()));
    emit changed();
}

void SettingsModel::setRecipesSortIndex(int index) {
    if (index < 0 || index >= static_cast<int>(kRecipesSortNames.size())) return;
    setRecipesSort(static_cast<RecipesSort>(index));
}

QString SettingsModel::recipesSortName(RecipesSort sort) {
    return QString::fromLatin1(kRecipesSortNames.at(static_cast<std::size_t>(sort)));
}

std::optional<SettingsModel::RecipesSort> SettingsModel::recipesSortFromName(
    std::string_view name) {
    for (std::size_t i = 0; i < kRecipesSortNames.size(); ++i)
        if (name == kRecipesSortNames[i]) return static_cast<RecipesSort>(i);
    return std::nullopt;
}

void SettingsModel::onPlatformBrightnessChanged() {
    if (m_theme != QLatin1String("auto")) return;
    m_brightness = platformDark() ? Brightness::Dark : Brightness::Light;
    emit changed();
}

void SettingsModel::write(const char* key, varn::Value value) {
    if (!m_box) {
        m_pending.insert_or_assign(key, std::move(value));
        // The saver counts the change as unsaved until the box opens, so that it is retried
        // and the close waits for it.
        m_saver.write([](varn::BoxBase&) { return varn::Future<void>::ready(); });
        return;
    }
    m_written.insert_or_assign(key, value);
    m_saver.write([&](varn::BoxBase& box) { return box.put(varn::Key(key), std::move(value)); });
}

void SettingsModel::onBoxOpened(std::shared_ptr<varn::BoxBase> box) {
    m_box = std::move(box);
    m_saver.setBox(m_box);
    load();
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (auto& [key, value] : pending) write(key.c_str(), std::move(value));
    m_loaded = true;
    emit loaded();
}

void SettingsModel::load() {
    // Loading goes through the setters, so every stored value is written back and notified
    // once; a value of the wrong kind stops loading at its key.
    try {
        if (!m_pending.count(kThemeKey)) {
            if (auto theme = m_box->get(varn::Key(kThemeKey))) {
                if (!theme->isText()) return;
                setTheme(QString::fromUtf8(theme->asText().data(),
                                           static_cast<qsizetype>(theme->asText().size())));
            }
        }
        if (!m_pending.count(kDistanceKey)) {
            if (auto distance = m_box->get(varn::Key(kDistanceKey))) {
                if (!distance->isInt()) return;
                setStoreDistance(distance->asInt());
            }
        }
        if (!m_pending.count(kRecipesSortKey)) {
            if (auto sort = m_box->get(varn::Key(kRecipesSortKey))) {
                if (!sort->isText()) return;
                const auto member = recipesSortFromName(sort->asText());
                if (!member) return;
                setRecipesSort(*member);
            }
        }
    } catch (const std::exception&) {
        // The box was closed meanwhile; what was loaded stays.
    }
}

}  // namespace pantrelo
