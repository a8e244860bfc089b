#include "list/item_suggestions.h"

#include <QHash>
#include <QQmlEngine>
#include <algorithm>

#include "core/model_registry.h"
#include "list/lists_model.h"
#include "recipes/recipe_book.h"
#include "recipes/recipes_model.h"

ItemSuggestions::ItemSuggestions(QObject* parent) : QAbstractListModel(parent) {}

QString ItemSuggestions::fold(const QString& text) {
    return recipes::foldForSearch(text);
}

void ItemSuggestions::useApplicationModels() {
    ModelRegistry* registry = ModelRegistry::of(qmlEngine(this));
    if (!registry) {
        qWarning("ItemSuggestions: no model registry in this engine");
        return;
    }
    setSources(registry->obtain<GroceryListModel>(), registry->existing<RecipesModel>());
}

void ItemSuggestions::setSources(QObject* lists, QObject* recipes) {
    m_lists = qobject_cast<GroceryListModel*>(lists);
    m_recipes = qobject_cast<RecipesModel*>(recipes);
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
                    m_candidates.push_back({name, fold(name), 0, {}, 4});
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
    if (m_recipes) {
        for (const auto& recipe : m_recipes->recipes()) {
            for (const auto& product : recipe->products) {
                const QString name = QString::fromStdString(product);
                if (name.trimmed().isEmpty() || byName.contains(name)) continue;
                byName.insert(name, m_candidates.size());
                m_candidates.push_back({name, fold(name), 0, {}, 4});
            }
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
