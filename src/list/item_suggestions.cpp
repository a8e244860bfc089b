#include "list/item_suggestions.h"

#include <QHash>
#include <QQmlEngine>
#include <algorithm>

#include "core/logging.h"
#include "core/model_registry.h"
#include "core/recipe_products.h"
#include "core/search_fold.h"
#include "list/lists_model.h"
#include "products/ingredient_line.h"

namespace pantrelo {

ItemSuggestions::ItemSuggestions(QObject* parent) : QAbstractListModel(parent) {}

QString ItemSuggestions::fold(const QString& text) {
    return foldText(text);
}

void ItemSuggestions::useApplicationModels() {
    ModelRegistry* registry = ModelRegistry::of(qmlEngine(this));
    if (!registry) {
        qCWarning(lcLists, "ItemSuggestions: no model registry in this engine");
        return;
    }
    // The recipes only if something has made them already: quick add does not load the book.
    setSources(registry->obtain<GroceryListModel>(),
               dynamic_cast<QObject*>(registry->existing<RecipeProductSource>()));
}

void ItemSuggestions::setSources(QObject* lists, QObject* recipes) {
    m_lists = qobject_cast<GroceryListModel*>(lists);
    m_recipes = dynamic_cast<RecipeProductSource*>(recipes) ? recipes : nullptr;
    collect();
    refresh();
}

void ItemSuggestions::setPrefix(const QString& prefix) {
    if (prefix == m_prefix) return;
    m_prefix = prefix;
    emit prefixChanged();
    refresh();
}

void ItemSuggestions::collect() {
    m_candidates.clear();
    QHash<QString, std::size_t> byName;  // exact name -> candidate
    if (m_lists) {
        for (const auto& list : m_lists->lists()) {
            for (const auto& item : list->items) {
                const QString name = QString::fromStdString(item->name);
                if (name.trimmed().isEmpty()) continue;
                auto it = byName.find(name);
                if (it == byName.end()) {
                    it = byName.insert(name, m_candidates.size());
                    m_candidates.push_back({name, fold(name), 0, {}, kDefaultUnit});
                }
                Candidate& c = m_candidates[*it];
                ++c.uses;
                // Lists and items in order, so the last one seen is the latest added.
                // A recipe's product carries no quantity (-1): nothing to bring along.
                c.quantityText = item->quantity < 0 ? QString() : QString::number(item->quantity);
                c.unit = static_cast<int>(item->unit);
            }
        }
    }
    if (auto* source = dynamic_cast<RecipeProductSource*>(m_recipes.data())) {
        // A recipe's line offers its product, with the amount the line gives.
        for (const auto& line : source->ingredientLines()) {
            const auto read = pantrelo::products::readIngredientLine(line);
            const QString name = QString::fromStdString(read.name);
            if (name.trimmed().isEmpty() || byName.contains(name)) continue;
            byName.insert(name, m_candidates.size());
            m_candidates.push_back({name, fold(name), 0,
                                    read.quantity < 0 ? QString() : QString::number(read.quantity),
                                    static_cast<int>(read.unit)});
        }
    }
}

void ItemSuggestions::refresh() {
    beginResetModel();
    m_shown.clear();
    const QString wanted = fold(m_prefix.trimmed());
    if (!wanted.isEmpty()) {
        for (std::size_t i = 0; i < m_candidates.size(); ++i) {
            const Candidate& c = m_candidates[i];
            // A name typed in full is no suggestion.
            if (c.folded.startsWith(wanted) && c.name != m_prefix)
                m_shown.push_back(static_cast<int>(i));
        }
        std::stable_sort(m_shown.begin(), m_shown.end(), [this](int a, int b) {
            const Candidate& x = m_candidates[static_cast<std::size_t>(a)];
            const Candidate& y = m_candidates[static_cast<std::size_t>(b)];
            if (x.uses != y.uses) return x.uses > y.uses;
            return x.folded < y.folded;
        });
        if (m_shown.size() > kMaxSuggestions) m_shown.resize(kMaxSuggestions);
    }
    endResetModel();
    emit countChanged();
}

int ItemSuggestions::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant ItemSuggestions::data(const QModelIndex& index, int role) const {
    Q_ASSERT(checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid));
    const Candidate& c =
        m_candidates[static_cast<std::size_t>(m_shown[static_cast<std::size_t>(index.row())])];
    switch (role) {
        case NameRole:
            return c.name;
        case QuantityTextRole:
            return c.quantityText;
        case UnitRole:
            return c.unit;
        default:
            return {};
    }
}

QHash<int, QByteArray> ItemSuggestions::roleNames() const {
    return {{NameRole, "name"}, {QuantityTextRole, "quantityText"}, {UnitRole, "unit"}};
}

QVariantMap ItemSuggestions::get(int row) const {
    if (row < 0 || row >= count()) return {};
    const QModelIndex at = index(row);
    return {{QStringLiteral("name"), data(at, NameRole)},
            {QStringLiteral("quantityText"), data(at, QuantityTextRole)},
            {QStringLiteral("unit"), data(at, UnitRole)}};
}

}  // namespace pantrelo
