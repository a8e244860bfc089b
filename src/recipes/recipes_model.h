// The recipe book: the built-in recipes of "assets/recipes.json", the user's own recipes in
// the box "customRecipes", the favourites in "favoriteRecipes" ("favorite"), the category
// sets the browser offers and the category selection its three tabs share.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/box_saver.h"
#include "core/model_registry.h"
#include "core/observable_model.h"
#include "core/recipe_products.h"
#include "recipes/recipe_book.h"
#include "storage/varn.h"

namespace pantrelo {

class GroceryListModel;

class RecipesModel : public ObservableModel, public RecipeProductSource {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(int numberOfCustomRecipes READ numberOfCustomRecipes NOTIFY changed)
    Q_PROPERTY(QStringList allCategories READ allCategories NOTIFY changed)
    Q_PROPERTY(QStringList customCategories READ customCategories NOTIFY changed)
    Q_PROPERTY(QStringList favoriteCategories READ favoriteCategories NOTIFY changed)
    Q_PROPERTY(QStringList selectedCategories READ selectedCategories NOTIFY changed)
    Q_PROPERTY(QStringList unselectedCategories READ unselectedCategories WRITE
                   setUnselectedCategories NOTIFY changed)

public:
    // The screens' instance: made by the engine's model registry when first used.
    static RecipesModel* create(QQmlEngine* engine, QJSEngine*) {
        return ModelRegistry::singleton<RecipesModel>(engine);
    }

    using RecipePtr = recipes::RecipePtr;
    // Reads the built-in file; the application reads it from its resources.
    using BookSource = std::function<QByteArray()>;

    static QString defaultBookPath();

    // Starts both loads and returns at once.
    explicit RecipesModel(varn::BoxStore& store, SaveStatus* saveStatus = nullptr,
                          QObject* parent = nullptr);
    RecipesModel(varn::BoxStore& store, BookSource source, SaveStatus* saveStatus = nullptr,
                 QObject* parent = nullptr);
    ~RecipesModel() override;

    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] const std::vector<RecipePtr>& recipes() const { return m_recipes; }
    [[nodiscard]] std::vector<std::string> ingredientLines() const override;
    [[nodiscard]] const std::vector<RecipePtr>& customRecipes() const { return m_customRecipes; }
    [[nodiscard]] const std::vector<std::int64_t>& favoriteIds() const { return m_favoriteIds; }
    [[nodiscard]] int count() const { return static_cast<int>(m_recipes.size()); }
    [[nodiscard]] int numberOfCustomRecipes() const {
        return static_cast<int>(m_customRecipes.size());
    }
    [[nodiscard]] QStringList allCategories() const { return m_allCategories; }
    [[nodiscard]] QStringList customCategories() const { return m_customCategories; }
    [[nodiscard]] QStringList favoriteCategories() const { return m_favoriteCategories; }
    [[nodiscard]] QStringList selectedCategories() const { return m_selectedCategories; }
    [[nodiscard]] QStringList unselectedCategories() const { return m_unselectedCategories; }
    void setUnselectedCategories(const QStringList& names);

    Q_INVOKABLE QStringList sortCategories(const QStringList& names) const {
        return recipes::sortCategories(names);
    }
    [[nodiscard]] QStringList getCategories(const std::vector<RecipePtr>& list) const {
        return recipes::getCategories(list);
    }

    Q_INVOKABLE void toggleFavorites(int position);
    void addCustomRecipe(RecipePtr recipe);
    void updateCustomRecipe(std::int64_t id, RecipePtr recipe);
    Q_INVOKABLE void removeCustomRecipe(qint64 id);

    Q_INVOKABLE void selectCategory(const QString& name);
    Q_INVOKABLE void unselectCategory(const QString& name);
    Q_INVOKABLE void unselectAllCategories();

    // The id a new custom recipe gets: "2137", the number of custom recipes and "69" when no
    // recipe holds it and it is not among the favourites; otherwise the next free value of
    // that form, or, past the box key range, the smallest free integer.
    [[nodiscard]] Q_INVOKABLE qint64 nextCustomId() const;

    // For the screens: the recipe at `position` as a map (id, title, products, steps,
    // isFavorite, isCustom, categories); empty when there is none.
    Q_INVOKABLE QVariantMap recipeAt(int position) const;
    // Position of the first recipe with `id`, or -1.
    Q_INVOKABLE int positionOf(qint64 id) const;
    // The editor's save: a new custom recipe (id < 0 takes nextCustomId()) or the
    // replacement of the custom recipe `id`.
    Q_INVOKABLE void saveCustomRecipe(qint64 id, const QString& title, const QStringList& products,
                                      const QStringList& steps, const QStringList& categories);
    // A shopping list made of the recipe at `position`, added to `lists` and made current;
    // returns its position in `lists`.
    Q_INVOKABLE int makeShoppingList(int position, QObject* lists);
    // Adds the products of the recipe at `position` to the current list of `lists`, joining
    // those the list holds already; returns how many, or -1 when there is no current list.
    Q_INVOKABLE int addToCurrentList(int position, QObject* lists);

    // Keys of the recipes for the browser, parallel to recipes().
    [[nodiscard]] const std::vector<recipes::RecipeKeys>& keys() const;

private:
    void openCustomBox();
    void onCustomBox(std::optional<varn::Box<pantrelo::Recipe>> box);
    void onBookRead(recipes::BookReading reading);
    void applyPending();
    void loadFavorites();
    void onFavoritesBox(std::shared_ptr<varn::BoxBase> box);
    void loadStoredFavorites();
    void refreshFavoriteCategories();
    void storeFavorites();
    void writeCustom(const RecipePtr& recipe);
    [[nodiscard]] bool idTaken(std::int64_t id) const;
    void notify();

    varn::BoxStore& m_store;
    std::optional<varn::Box<pantrelo::Recipe>> m_customBox;
    std::shared_ptr<varn::BoxBase> m_favoritesBox;
    BoxSaver m_customSaver;
    BoxSaver m_favoritesSaver;

    // The two loads finish in any order; their results are applied custom first.
    bool m_customLoaded = false;
    std::optional<recipes::BookReading> m_pendingBook;

    std::vector<RecipePtr> m_recipes;
    std::vector<RecipePtr> m_customRecipes;
    std::vector<std::int64_t> m_favoriteIds;
    bool m_isLoading = true;
    QStringList m_allCategories;
    QStringList m_customCategories;
    QStringList m_favoriteCategories;
    QStringList m_selectedCategories;
    QStringList m_unselectedCategories;

    mutable std::vector<recipes::RecipeKeys> m_keys;
    mutable bool m_keysValid = false;
};

// The entries of one browser tab as a list model: rebuilt whenever the recipe book notifies
// or the tab, order or search changes.
class RecipeEntries : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* recipes READ recipes WRITE setRecipes NOTIFY recipesChanged)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY queryChanged)
    Q_PROPERTY(int order READ order WRITE setOrder NOTIFY queryChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY queryChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The tags, in order, each once.
    Q_PROPERTY(QStringList tags READ tags NOTIFY countChanged)

public:
    enum Role {
        IndexRole = Qt::UserRole + 1,
        TitleRole,
        TagRole,
        ShowsHeaderRole,
        IsFavoriteRole,
        IsCustomRole,
        RecipeIdRole
    };

    explicit RecipeEntries(QObject* parent = nullptr);

    [[nodiscard]] QObject* recipes() const { return m_model; }
    void setRecipes(QObject* model);
    [[nodiscard]] int tab() const { return static_cast<int>(m_query.tab); }
    void setTab(int tab);
    [[nodiscard]] int order() const { return static_cast<int>(m_query.order); }
    void setOrder(int order);
    [[nodiscard]] QString search() const { return m_query.search; }
    void setSearch(const QString& search);
    [[nodiscard]] int count() const { return static_cast<int>(m_entries.size()); }
    [[nodiscard]] QStringList tags() const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // Row of the first entry tagged `tag`, or -1.
    Q_INVOKABLE int firstRowOfTag(const QString& tag) const;
    Q_INVOKABLE QVariantMap get(int row) const;

signals:
    void recipesChanged();
    void queryChanged();
    void countChanged();

private:
    void rebuild();

    QPointer<RecipesModel> m_model;
    recipes::EntryQuery m_query;
    std::vector<recipes::Entry> m_entries;
};

}  // namespace pantrelo
