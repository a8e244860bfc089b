#include "recipe_book.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <algorithm>
#include <optional>

namespace recipes {

using pantrelo::Recipe;

namespace {

const QString kInne = QStringLiteral("Inne");

// A list of texts: an array of strings, one string, or nothing (absent or null).
std::optional<std::vector<std::string>> textLines(const QJsonValue& value) {
    std::vector<std::string> out;
    if (value.isUndefined() || value.isNull()) return out;
    if (value.isString()) {
        out.push_back(value.toString().toStdString());
        return out;
    }
    if (!value.isArray()) return std::nullopt;
    const QJsonArray array = value.toArray();
    out.reserve(static_cast<std::size_t>(array.size()));
    for (const QJsonValue& line : array) {
        if (!line.isString()) return std::nullopt;
        out.push_back(line.toString().toStdString());
    }
    return out;
}

// For each element of the top-level array, whether its "id" is written as a plain integer
// (no fraction, no exponent). The parser keeps 1.0 and 1e2 as integers when they are whole,
// so the text itself is looked at: one pass over the bytes, tracking strings and depth.
std::vector<bool> plainIntegerIds(const QByteArray& json) {
    std::vector<bool> out;
    const char* p = json.constData();
    const char* end = p + json.size();
    int depth = 0;
    bool expectKey = false;  // at depth 2, the next string is a key
    bool idValueNext = false;
    while (p < end) {
        const char c = *p;
        if (c == '"') {
            const char* start = ++p;
            while (p < end && *p != '"') p += (*p == '\\') ? 2 : 1;
            if (depth == 2 && expectKey) {
                idValueNext = (p - start == 2 && start[0] == 'i' && start[1] == 'd');
                expectKey = false;
            }
            ++p;
            continue;
        }
        switch (c) {
        case '[':
        case '{':
            if (depth == 1) out.push_back(false);
            ++depth;
            expectKey = depth == 2 && c == '{';
            break;
        case ']':
        case '}':
            --depth;
            break;
        case ',':
            expectKey = depth == 2;
            break;
        case ':':
            if (depth == 2 && idValueNext) {
                ++p;
                while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
                const char* start = p;
                bool plain = p < end && (*p == '-' || (*p >= '0' && *p <= '9'));
                while (p < end && (*p == '-' || *p == '+' || *p == '.' || *p == 'e' || *p == 'E' ||
                                   (*p >= '0' && *p <= '9'))) {
                    if (*p == '.' || *p == 'e' || *p == 'E') plain = false;
                    ++p;
                }
                if (!out.empty()) out.back() = plain && p > start;
                idValueNext = false;
                continue;
            }
            idValueNext = false;
            break;
        default:
            if (depth == 1 && c != ' ' && c != '\n' && c != '\r' && c != '\t')
                out.push_back(false);  // a scalar element
            break;
        }
        ++p;
    }
    return out;
}

RecipePtr readRecipe(const QJsonValue& element, bool plainId) {
    if (!element.isObject() || !plainId) return nullptr;
    const QJsonObject object = element.toObject();
    const QJsonValue id = object.value(QLatin1String("id"));
    if (!id.isDouble() || id.toVariant().typeId() != QMetaType::LongLong) return nullptr;
    const QJsonValue title = object.value(QLatin1String("title"));
    if (!title.isString()) return nullptr;
    auto products = textLines(object.value(QLatin1String("products")));
    auto steps = textLines(object.value(QLatin1String("steps")));
    if (!products || !steps) return nullptr;
    const QJsonValue categories = object.value(QLatin1String("categories"));
    if (!categories.isArray()) return nullptr;
    std::vector<std::string> names;
    for (const QJsonValue& name : categories.toArray()) {
        if (!name.isString()) return nullptr;
        names.push_back(name.toString().replace(QLatin1Char('_'), QLatin1Char(' ')).toStdString());
    }

    auto recipe = std::make_shared<Recipe>();
    recipe->id = id.toInteger();
    recipe->title = title.toString().toStdString();
    recipe->products = products->empty() ? std::vector<std::string>{"null"} : std::move(*products);
    recipe->steps = steps->empty() ? std::vector<std::string>{"null"} : std::move(*steps);
    recipe->categories = varn::Value::textList(std::move(names));
    return recipe;
}

}  // namespace

BookReading readRecipeBook(const QByteArray& json) {
    BookReading reading;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return reading;
    const QJsonArray array = document.array();
    const std::vector<bool> plainIds = plainIntegerIds(json);
    reading.recipes.reserve(static_cast<std::size_t>(array.size()));
    for (qsizetype i = 0; i < array.size(); ++i) {
        const auto at = static_cast<std::size_t>(i);
        RecipePtr recipe = readRecipe(array.at(i), at < plainIds.size() && plainIds[at]);
        if (!recipe) return reading;
        reading.recipes.push_back(std::move(recipe));
    }
    reading.complete = true;
    return reading;
}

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
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing) continue;
        // The one Polish letter that has no decomposition.
        if (c == QChar(0x0141) || c == QChar(0x0142)) c = QLatin1Char('l');
        out += c.toLower();
    }
    return out;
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
        entries.push_back({static_cast<int>(i),
                           query.order == Order::alphabetically ? k.tagAlphabetical
                                                                : k.firstCategory,
                           false});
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
