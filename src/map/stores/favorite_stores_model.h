// The stores the user marked as favourites, in memory and in the box "favorite_stores"
// (key: the store's id, value: the whole Store record), so that the favourites tab works
// without the places service. Their opening hours come from StoreHours, which keeps them
// across restarts.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "core/box_saver.h"
#include "core/model_registry.h"
#include "core/observable_model.h"
#include "map/stores/store_list_model.h"
#include "records/store_record.h"
#include "storage/future.h"

namespace varn {
class BoxBase;
class BoxStore;
}  // namespace varn

namespace pantrelo {

class StoreHours;

class FavoriteStoresModel : public ObservableModel {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The favourites as rows, in the model's order.
    Q_PROPERTY(StoreListModel* stores READ stores CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    // The screens' instance: made by the engine's model registry when first used.
    static FavoriteStoresModel* create(QQmlEngine* engine, QJSEngine*) {
        return ModelRegistry::singleton<FavoriteStoresModel>(engine);
    }

    using StorePtr = std::shared_ptr<const pantrelo::Store>;

    // Starts opening the box and returns at once; the stored favourites arrive when it opens.
    // `hours`, when given, gives the rows their opening hours.
    explicit FavoriteStoresModel(varn::BoxStore& store, SaveStatus* saveStatus = nullptr,
                                 StoreHours* hours = nullptr, QObject* parent = nullptr);
    // Closes the box (dispose), if that was not done before.
    ~FavoriteStoresModel() override;
    // Closes the box; completes when its pending writes have reached the file.
    varn::Future<void> dispose();

    [[nodiscard]] const std::vector<std::pair<std::string, StorePtr>>& favorites() const {
        return m_favorites;
    }
    [[nodiscard]] StoreListModel* stores() const { return m_stores; }
    [[nodiscard]] int count() const { return static_cast<int>(m_favorites.size()); }
    // The favourite held under `id`, or nullptr.
    [[nodiscard]] StorePtr favorite(const std::string& id) const;

    [[nodiscard]] bool isFavorite(const std::string& id) const { return favorite(id) != nullptr; }
    Q_INVOKABLE bool isFavorite(const QString& id) const { return isFavorite(id.toStdString()); }

    // Marking and unmarking both write to the box: until it has opened (or when it could not
    // be opened) they change nothing, so that the screens never show a mark that would be
    // lost.
    void toggleFavorite(const StorePtr& store);
    void addToFavorites(const StorePtr& store);
    void removeFromFavorites(const std::string& id);

    // A fresher record of a favourite found again by a search: memory only, then notifies.
    void refresh(const StorePtr& store);

    // Gives `rows` this model's marks: its hearts show them and toggle them.
    void serve(StoreListModel& rows);

    [[nodiscard]] bool isBoxOpen() const { return m_box != nullptr; }

signals:
    // The mark of that store changed (added, removed, or its record refreshed).
    void favoriteChanged(const QString& id);

private:
    void onBoxOpened(std::shared_ptr<varn::BoxBase> box);

    std::shared_ptr<varn::BoxBase> m_box;
    BoxSaver m_saver;
    std::vector<std::pair<std::string, StorePtr>> m_favorites;
    StoreListModel* m_stores;
};

}  // namespace pantrelo
