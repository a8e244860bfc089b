#include "recipes/recipe_book.h"

#include "core/search_fold.h"

#include <algorithm>

namespace pantrelo {

namespace recipes {

namespace {

const QString kInne = QStringLiteral("Inne");

}  // namespace

QString toQString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QStringList categoriesOf(const Recipe& recipe) {
    QStringList out;
    for (const std::string& name : recipe.categoryTexts()) out << toQString(name);
    return out;
}

QStringList sortCategories(const QStringList& names) {
    // QString's operator< compares UTF-16 code units, without locale collation.
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names) keyed.emplace_back(name.toLower(), name);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList out;
    bool hasInne = false;
    for (const auto& [lower, name] : keyed) {
        if (name == kInne) {
            hasInne = true;
            continue;
        }
        if (!out.contains(name)) out << name;
    }
    if (hasInne) out << kInne;
    return out;
}

QStringList getCategories(const std::vector<RecipePtr>& list) {
    QStringList names;
    for (const RecipePtr& recipe : list)
        for (const std::string& name : recipe->categoryTexts()) {
            QString q = toQString(name);
            if (!names.contains(q)) names << q;
        }
    return sortCategories(names);
}

QString foldForSearch(const QString& text) {
    return foldText(text);
}

RecipeKeys makeKeys(const Recipe& recipe) {
    RecipeKeys keys;
    const QString title = toQString(recipe.title);
    keys.lowerTitle = title.toLower();
    const QChar first = title.isEmpty() ? QChar() : title.at(0);
    keys.startsAlphanumeric = first.unicode() < 128 && first.isLetterOrNumber();
    keys.tagAlphabetical = keys.startsAlphanumeric ? QString(first.toUpper()) : QStringLiteral("#");
    const auto categories = recipe.categoryTexts();
    keys.hasCategories = !categories.empty();
    keys.firstCategory = keys.hasCategories ? toQString(categories.front()) : kInne;
    keys.lowerFirstCategory = keys.firstCategory.toLower();
    QString search = title;
    for (const std::string& product : recipe.products) {
        search += QLatin1Char('\n');
        search += toQString(product);
    }
    keys.searchText = foldForSearch(search);
    return keys;
}

std::vector<Entry> buildEntries(const std::vector<RecipePtr>& recipes,
                                const std::vector<RecipeKeys>& keys, const EntryQuery& query) {
    const QString needle = foldForSearch(query.search);
    // Few categories are selected; a linear look-up beats hashing them.
    std::vector<std::string> selected;
    for (const QString& name : query.selectedCategories) selected.push_back(name.toStdString());

    std::vector<Entry> entries;
    entries.reserve(recipes.size());
    for (std::size_t i = 0; i < recipes.size(); ++i) {
        const Recipe& recipe = *recipes[i];
        const bool listed = query.tab == Tab::recipes  ? !recipe.isCustom
                            : query.tab == Tab::custom ? recipe.isCustom
                                                       : recipe.isFavorite;
        if (!listed) continue;
        if (!selected.empty()) {
            bool passes = false;
            for (const std::string& name : recipe.categoryTexts())
                if (std::find(selected.begin(), selected.end(), name) != selected.end()) {
                    passes = true;
                    break;
                }
            if (!passes) continue;
        }
        const RecipeKeys& k = keys[i];
        if (!needle.isEmpty() && !k.searchText.contains(needle)) continue;
        entries.push_back(
            {static_cast<int>(i),
             query.order == Order::alphabetically ? k.tagAlphabetical : k.firstCategory, false});
    }

    if (query.order == Order::alphabetically) {
        std::stable_sort(entries.begin(), entries.end(), [&keys](const Entry& a, const Entry& b) {
            const RecipeKeys& ka = keys[static_cast<std::size_t>(a.index)];
            const RecipeKeys& kb = keys[static_cast<std::size_t>(b.index)];
            if (ka.startsAlphanumeric != kb.startsAlphanumeric) return ka.startsAlphanumeric;
            return ka.lowerTitle < kb.lowerTitle;
        });
    } else if (query.order == Order::byCategory) {
        std::stable_sort(entries.begin(), entries.end(), [&keys](const Entry& a, const Entry& b) {
            const RecipeKeys& ka = keys[static_cast<std::size_t>(a.index)];
            const RecipeKeys& kb = keys[static_cast<std::size_t>(b.index)];
            if (ka.hasCategories != kb.hasCategories) return ka.hasCategories;
            if (!ka.hasCategories) return ka.lowerTitle < kb.lowerTitle;
            if (ka.lowerFirstCategory != kb.lowerFirstCategory)
                return ka.lowerFirstCategory < kb.lowerFirstCategory;
            return ka.lowerTitle < kb.lowerTitle;
        });
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].showsHeader = i == 0 || entries[i].tag != entries[i - 1].tag;
    return entries;
}

}  // namespace recipes

}  // namespace pantrelo
