#include "recipes/recipes_model.h"

#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <algorithm>
#include <limits>

#include "list/lists_model.h"
#include "records/box_names.h"
#include "records/list_records.h"

namespace pantrelo {

using recipes::RecipePtr;
using recipes::toQString;

namespace {

// Box keys are unsigned 32-bit integers.
constexpr std::int64_t kMaxKey = 4294967295LL;

QStringList toStringList(const std::vector<std::string>& texts) {
    QStringList out;
    for (const auto& t : texts) out << toQString(t);
    return out;
}

std::vector<std::string> toStdStrings(const QStringList& texts) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(texts.size()));
    for (const QString& t : texts) out.push_back(t.toStdString());
    return out;
}

void appendNew(QStringList& set, const QString& name) {
    if (!set.contains(name)) set << name;
}

}  // namespace

QString RecipesModel::defaultBookPath() {
    return QStringLiteral(":/Pantrelo/assets/recipes.json");
}

RecipesModel::RecipesModel(varn::BoxStore& store, SaveStatus* saveStatus, QObject* parent)
    : RecipesModel(
          store,
          [] {
              QFile file(defaultBookPath());
              if (!file.open(QIODevice::ReadOnly)) return QByteArray();
              return file.readAll();
          },
          saveStatus, parent) {}

// Stored without the favourite mark, which comes from the favourites list; a copy, so that
// later changes in memory do not reach a pending write.
static varn::Value storedForm(const Recipe& recipe) {
    auto stored = std::make_shared<Recipe>(recipe);
    stored->isFavorite = false;
    return varn::Value(std::shared_ptr<const varn::Object>(std::move(stored)));
}

RecipesModel::RecipesModel(varn::BoxStore& store, BookSource source, SaveStatus* saveStatus,
                           QObject* parent)
    : ObservableModel(parent),
      m_store(store),
      m_customSaver(saveStatus,
                    [this] {
                        BoxSaver::Entries entries;
                        for (const auto& recipe : m_customRecipes)
                            entries.emplace_back(varn::Key(recipe->id), storedForm(*recipe));
                        return entries;
                    }),
      m_favoritesSaver(
          saveStatus,
          [this] {
              return BoxSaver::Entries{
                  {varn::Key(box_names::kFavoriteRecipesKey), varn::Value::intList(m_favoriteIds)}};
          },
          BoxSaver::Others::Keep) {
    // Both loads start now. The file is read and parsed on a worker; its result comes back
    // to this thread, and nothing else crosses over.
    auto promise = std::make_shared<QPromise<recipes::BookReading>>();
    promise->future().then(this,
                           [this](const recipes::BookReading& reading) { onBookRead(reading); });
    QThreadPool::globalInstance()->start([promise, source = std::move(source)] {
        promise->start();
        promise->addResult(recipes::readRecipeBook(source()));
        promise->finish();
    });

    openCustomBox();
}

void RecipesModel::openCustomBox() {
    // Own recipes made while the box does not open are kept and written once a retry opens it.
    m_customSaver.open(
        m_store, box_names::kCustomRecipes,
        [this](std::shared_ptr<varn::BoxBase> box) { onCustomBox(varn::Box<Recipe>(box)); },
        [this] { onCustomBox(std::nullopt); }, varn::ValueType::of<Recipe>());
}

RecipesModel::~RecipesModel() = default;

void RecipesModel::notify() {
    emit changed();
}

void RecipesModel::onCustomBox(std::optional<varn::Box<Recipe>> box) {
    // A box that cannot be opened leaves out the stored own recipes; loading goes on.
    if (box) {
        m_customBox = std::move(box);
        // Recipes saved before the box opened stay after the stored ones, and are written
        // once the saver has the box.
        std::vector<RecipePtr> stored;
        try {
            for (const auto& value : m_customBox->values())
                if (value && std::none_of(m_customRecipes.begin(), m_customRecipes.end(),
                                          [&](const RecipePtr& r) { return r->id == value->id; }))
                    stored.push_back(std::make_shared<Recipe>(*value));
        } catch (const std::exception&) {
            // A value of another type: what was read so far stays.
        }
        for (auto& recipe : stored) recipe->isCustom = true;
        m_customRecipes.insert(m_customRecipes.begin(), stored.begin(), stored.end());
        m_recipes.insert(m_recipes.begin(), stored.begin(), stored.end());
        m_customCategories = getCategories(m_customRecipes);
        m_customSaver.setBox(m_customBox->shared());
        m_keysValid = false;
        m_customLoaded = true;
        notify();
    } else {
        m_customLoaded = true;
    }
    applyPending();
}

void RecipesModel::onBookRead(recipes::BookReading reading) {
    m_pendingBook = std::move(reading);
    applyPending();
}

void RecipesModel::applyPending() {
    if (!m_customLoaded || !m_pendingBook) return;
    recipes::BookReading reading = std::move(*m_pendingBook);
    m_pendingBook.reset();
    m_recipes.insert(m_recipes.end(), reading.recipes.begin(), reading.recipes.end());
    m_keysValid = false;
    // A broken file stops loading here: the browser keeps its progress indicator.
    if (!reading.complete) return;
    m_allCategories = getCategories(m_recipes);
    notify();
    loadFavorites();
}

void RecipesModel::loadFavorites() {
    m_favoritesSaver.open(
        m_store, box_names::kFavoriteRecipes,
        [this](std::shared_ptr<varn::BoxBase> box) { onFavoritesBox(std::move(box)); },
        [this] {
            // The recipes are all there; only the stored marks are missing.
            m_isLoading = false;
            notify();
        });
}

void RecipesModel::onFavoritesBox(std::shared_ptr<varn::BoxBase> box) {
    m_favoritesBox = std::move(box);
    // Marks changed while the box could not be opened are what the screen shows: they win
    // and are written, as the saver is behind.
    if (!m_favoritesSaver.unsaved()) loadStoredFavorites();
    m_favoritesSaver.setBox(m_favoritesBox);
    refreshFavoriteCategories();
    m_isLoading = false;
    notify();
}

void RecipesModel::loadStoredFavorites() {
    try {
        if (auto stored = m_favoritesBox->get(varn::Key(box_names::kFavoriteRecipesKey))) {
            std::vector<std::int64_t> ids;
            if (stored->isAnyList())
                for (std::size_t i = 0; i < stored->listSize(); ++i)
                    ids.push_back(stored->listAt(i).asInt());
            m_favoriteIds = std::move(ids);
            for (auto& recipe : m_recipes)
                if (std::find(m_favoriteIds.begin(), m_favoriteIds.end(), recipe->id) !=
                    m_favoriteIds.end())
                    recipe->isFavorite = true;
        }
    } catch (const std::exception&) {
        // Not a list of integers: no favourites.
    }
}

void RecipesModel::refreshFavoriteCategories() {
    std::vector<RecipePtr> favorites;
    for (const auto& recipe : m_recipes)
        if (recipe->isFavorite) favorites.push_back(recipe);
    m_favoriteCategories = getCategories(favorites);
}

void RecipesModel::storeFavorites() {
    m_favoritesSaver.write([&](varn::BoxBase& box) {
        return box.put(varn::Key(box_names::kFavoriteRecipesKey),
                       varn::Value::intList(m_favoriteIds));
    });
}

void RecipesModel::writeCustom(const RecipePtr& recipe) {
    m_customSaver.write(
        [&](varn::BoxBase& box) { return box.put(varn::Key(recipe->id), storedForm(*recipe)); });
}

void RecipesModel::toggleFavorites(int position) {
    if (position < 0 || position >= count()) return;
    auto& recipe = m_recipes[static_cast<std::size_t>(position)];
    recipe->isFavorite = !recipe->isFavorite;
    auto it = std::find(m_favoriteIds.begin(), m_favoriteIds.end(), recipe->id);
    if (it != m_favoriteIds.end())
        m_favoriteIds.erase(it);
    else
        m_favoriteIds.push_back(recipe->id);
    refreshFavoriteCategories();
    storeFavorites();
    notify();
}

void RecipesModel::addCustomRecipe(RecipePtr recipe) {
    for (const QString& name : recipes::categoriesOf(*recipe)) appendNew(m_customCategories, name);
    m_customRecipes.push_back(recipe);
    m_recipes.push_back(recipe);
    m_keysValid = false;
    writeCustom(recipe);
    notify();
}

void RecipesModel::updateCustomRecipe(std::int64_t id, RecipePtr recipe) {
    recipe->id = id;
    auto replace = [&](std::vector<RecipePtr>& list) {
        auto it =
            std::find_if(list.begin(), list.end(), [id](const auto& r) { return r->id == id; });
        if (it != list.end()) *it = recipe;
    };
    replace(m_recipes);
    replace(m_customRecipes);
    m_keysValid = false;
    m_customCategories = getCategories(m_customRecipes);
    recipe->isFavorite = false;
    writeCustom(recipe);
    recipe->isFavorite =
        std::find(m_favoriteIds.begin(), m_favoriteIds.end(), id) != m_favoriteIds.end();
    notify();
}

void RecipesModel::removeCustomRecipe(qint64 id) {
    auto drop = [id](std::vector<RecipePtr>& list) {
        list.erase(
            std::remove_if(list.begin(), list.end(), [id](const auto& r) { return r->id == id; }),
            list.end());
    };
    drop(m_recipes);
    drop(m_customRecipes);
    m_keysValid = false;
    m_customCategories = getCategories(m_customRecipes);
    m_customSaver.write([id](varn::BoxBase& box) { return box.deleteKey(varn::Key(id)); });
    notify();
}

void RecipesModel::selectCategory(const QString& name) {
    appendNew(m_selectedCategories, name);
    m_unselectedCategories.removeAll(name);
    notify();
}

void RecipesModel::unselectCategory(const QString& name) {
    m_selectedCategories.removeAll(name);
    appendNew(m_unselectedCategories, name);
    m_unselectedCategories = sortCategories(m_unselectedCategories);
    notify();
}

void RecipesModel::unselectAllCategories() {
    for (const QString& name : m_selectedCategories) appendNew(m_unselectedCategories, name);
    m_selectedCategories.clear();
    notify();
}

void RecipesModel::setUnselectedCategories(const QStringList& names) {
    m_unselectedCategories = sortCategories(names);
    notify();
}

bool RecipesModel::idTaken(std::int64_t id) const {
    if (std::find(m_favoriteIds.begin(), m_favoriteIds.end(), id) != m_favoriteIds.end())
        return true;
    if (m_customBox && m_customBox->base().containsKey(varn::Key(id))) return true;
    return std::any_of(m_recipes.begin(), m_recipes.end(),
                       [id](const auto& r) { return r->id == id; });
}

qint64 RecipesModel::nextCustomId() const {
    for (std::int64_t middle = numberOfCustomRecipes();; ++middle) {
        const std::int64_t candidate =
            (QStringLiteral("2137") + QString::number(middle) + QStringLiteral("69")).toLongLong();
        if (candidate > kMaxKey) break;
        if (!idTaken(candidate)) return candidate;
    }
    std::int64_t id = 0;
    while (idTaken(id)) ++id;
    return id;
}

QVariantMap RecipesModel::recipeAt(int position) const {
    if (position < 0 || position >= count()) return {};
    const Recipe& r = *m_recipes[static_cast<std::size_t>(position)];
    return {{QStringLiteral("id"), QVariant::fromValue<qint64>(r.id)},
            {QStringLiteral("title"), toQString(r.title)},
            {QStringLiteral("products"), toStringList(r.products)},
            {QStringLiteral("steps"), toStringList(r.steps)},
            {QStringLiteral("isFavorite"), r.isFavorite},
            {QStringLiteral("isCustom"), r.isCustom},
            {QStringLiteral("categories"), recipes::categoriesOf(r)}};
}

int RecipesModel::positionOf(qint64 id) const {
    for (std::size_t i = 0; i < m_recipes.size(); ++i)
        if (m_recipes[i]->id == id) return static_cast<int>(i);
    return -1;
}

void RecipesModel::saveCustomRecipe(qint64 id, const QString& title, const QStringList& products,
                                    const QStringList& steps, const QStringList& categories) {
    auto recipe = std::make_shared<Recipe>();
    recipe->id = id < 0 ? nextCustomId() : id;
    recipe->title = title.toStdString();
    recipe->products = toStdStrings(products);
    recipe->steps = toStdStrings(steps);
    recipe->categories = varn::Value::textList(toStdStrings(categories));
    recipe->isFavorite = false;
    recipe->isCustom = true;
    if (id < 0)
        addCustomRecipe(std::move(recipe));
    else
        updateCustomRecipe(id, std::move(recipe));
}

int RecipesModel::makeShoppingList(int position, QObject* lists) {
    auto* listsModel = qobject_cast<GroceryListModel*>(lists);
    if (!listsModel || position < 0 || position >= count()) return -1;
    const auto& recipe = *m_recipes[static_cast<std::size_t>(position)];
    return listsModel->addListFromIngredients(QString::fromStdString(recipe.title),
                                              recipe.products);
}

int RecipesModel::addToCurrentList(int position, QObject* lists) {
    auto* listsModel = qobject_cast<GroceryListModel*>(lists);
    if (!listsModel || position < 0 || position >= count() || !listsModel->currentList()) return -1;
    return listsModel
        ->addIngredientsToCurrentList(m_recipes[static_cast<std::size_t>(position)]->products)
        .added;
}

std::vector<std::string> RecipesModel::ingredientLines() const {
    std::vector<std::string> lines;
    for (const auto& recipe : m_recipes)
        lines.insert(lines.end(), recipe->products.begin(), recipe->products.end());
    return lines;
}

const std::vector<recipes::RecipeKeys>& RecipesModel::keys() const {
    if (!m_keysValid) {
        // Recipes are replaced, never changed in place, except for the favourite mark,
        // which no key reads; rebuilding them all is cheap next to a rendering.
        m_keys.clear();
        m_keys.reserve(m_recipes.size());
        for (const auto& recipe : m_recipes) m_keys.push_back(recipes::makeKeys(*recipe));
        m_keysValid = true;
    }
    return m_keys;
}

// ---- RecipeEntries ----------------------------------------------------------------------

RecipeEntries::RecipeEntries(QObject* parent) : QAbstractListModel(parent) {}

void RecipeEntries::setRecipes(QObject* model) {
    auto* recipesModel = qobject_cast<RecipesModel*>(model);
    if (recipesModel == m_model) return;
    if (m_model) disconnect(m_model, nullptr, this, nullptr);
    m_model = recipesModel;
    if (m_model) connect(m_model, &RecipesModel::changed, this, &RecipeEntries::rebuild);
    emit recipesChanged();
    rebuild();
}

void RecipeEntries::setTab(int tab) {
    if (tab == this->tab() || tab < 0 || tab > 2) return;
    m_query.tab = static_cast<recipes::Tab>(tab);
    emit queryChanged();
    rebuild();
}

void RecipeEntries::setOrder(int order) {
    if (order == this->order() || order < 0 || order > 2) return;
    m_query.order = static_cast<recipes::Order>(order);
    emit queryChanged();
    rebuild();
}

void RecipeEntries::setSearch(const QString& search) {
    if (search == m_query.search) return;
    m_query.search = search;
    emit queryChanged();
    rebuild();
}

void RecipeEntries::rebuild() {
    std::vector<recipes::Entry> entries;
    if (m_model && !m_model->isLoading()) {
        m_query.selectedCategories = m_model->selectedCategories();
        entries = recipes::buildEntries(m_model->recipes(), m_model->keys(), m_query);
    }
    const bool sameRows = std::equal(entries.begin(), entries.end(), m_entries.begin(),
                                     m_entries.end(), [](const auto& a, const auto& b) {
                                         return a.index == b.index && a.tag == b.tag &&
                                                a.showsHeader == b.showsHeader;
                                     });
    if (sameRows) {
        // A heart or a title changed: the rows stay, and so does the list's scroll position.
        if (!m_entries.empty()) emit dataChanged(index(0), index(count() - 1));
        return;
    }
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
    emit countChanged();
}

QStringList RecipeEntries::tags() const {
    QStringList out;
    for (const auto& e : m_entries)
        if (e.showsHeader) out << e.tag;
    return out;
}

int RecipeEntries::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant RecipeEntries::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count() || !m_model) return {};
    const auto& entry = m_entries[static_cast<std::size_t>(index.row())];
    if (entry.index >= m_model->count()) return {};
    const Recipe& recipe = *m_model->recipes()[static_cast<std::size_t>(entry.index)];
    switch (role) {
        case IndexRole:
            return entry.index;
        case TitleRole:
            return toQString(recipe.title);
        case TagRole:
            return entry.tag;
        case ShowsHeaderRole:
            return entry.showsHeader;
        case IsFavoriteRole:
            return recipe.isFavorite;
        case IsCustomRole:
            return recipe.isCustom;
        case RecipeIdRole:
            return QVariant::fromValue<qint64>(recipe.id);
        default:
            return {};
    }
}

QHash<int, QByteArray> RecipeEntries::roleNames() const {
    return {{IndexRole, "recipeIndex"},
            {TitleRole, "title"},
            {TagRole, "tag"},
            {ShowsHeaderRole, "showsHeader"},
            {IsFavoriteRole, "isFavorite"},
            {IsCustomRole, "isCustom"},
            {RecipeIdRole, "recipeId"}};
}

int RecipeEntries::firstRowOfTag(const QString& tag) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].tag == tag) return static_cast<int>(i);
    return -1;
}

QVariantMap RecipeEntries::get(int row) const {
    if (row < 0 || row >= count()) return {};
    QVariantMap out;
    const auto names = roleNames();
    for (auto it = names.begin(); it != names.end(); ++it)
        out.insert(QString::fromLatin1(it.value()), data(index(row), it.key()));
    return out;
}

}  // namespace pantrelo
