#include "recipes/import/recipe_page.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <vector>

#include "recipes/import/html_scan.h"
#include "recipes/import/page_text.h"

namespace pantrelo {

namespace recipe_import {

namespace {

// Bounds that keep a hostile page from costing more than a real one.
constexpr int kMaxDepth = 48;             // nesting of JSON values and of instruction lists
constexpr int kMaxOpenElements = 1024;    // open HTML elements tracked for microdata
constexpr qsizetype kMaxCapture = 65536;  // characters of one microdata property
constexpr int kMaxLines = 2000;           // ingredients or instructions of one recipe

// "Recipe", "schema:Recipe", "http://schema.org/Recipe", "https://schema.org/Recipe".
bool isTypeName(QStringView type, QStringView wanted) {
    type = type.trimmed();
    if (type == wanted) return true;
    if (!type.endsWith(wanted)) return false;
    const QChar before = type[type.size() - wanted.size() - 1];
    return before == u'/' || before == u':' || before == u'#';
}

bool hasType(const QJsonValue& type, QStringView wanted) {
    if (type.isString()) return isTypeName(type.toString(), wanted);
    if (type.isArray()) {
        const QJsonArray types = type.toArray();
        for (const QJsonValue& t : types)
            if (t.isString() && isTypeName(t.toString(), wanted)) return true;
    }
    return false;
}

bool hasType(const QStringList& types, QStringView wanted) {
    for (const QString& t : types)
        if (isTypeName(t, wanted)) return true;
    return false;
}

void appendUnique(QStringList& list, const QString& text) {
    if (!text.isEmpty() && !list.contains(text)) list << text;
}

void addCategories(QStringList& categories, const QString& raw) {
    for (const QString& part : raw.split(u',')) appendUnique(categories, cleanText(part));
}

void addStep(PageRecipe& recipe, const QString& text) {
    if (!text.isEmpty() && recipe.instructions.size() < kMaxLines)
        recipe.instructions.append({false, text});
}

void addSection(PageRecipe& recipe, const QString& name) {
    if (!name.isEmpty() && recipe.instructions.size() < kMaxLines)
        recipe.instructions.append({true, name});
}

void addIngredient(PageRecipe& recipe, const QString& text) {
    if (!text.isEmpty() && recipe.ingredients.size() < kMaxLines) recipe.ingredients << text;
}

// ---- JSON-LD -------------------------------------------------------------------------

// A text from a JSON value: a string, a number, or the text of an object that holds one.
QString jsonText(const QJsonValue& value, int depth = 0) {
    if (value.isString()) return value.toString();
    if (value.isDouble()) return QString::number(value.toDouble());
    if (depth > 4) return {};
    if (value.isObject()) {
        const QJsonObject o = value.toObject();
        for (const char* key : {"text", "name", "@value"})
            if (o.contains(QLatin1String(key)))
                return jsonText(o.value(QLatin1String(key)), depth + 1);
    }
    if (value.isArray()) {
        const QJsonArray list = value.toArray();
        for (const QJsonValue& v : list)
            if (QString text = jsonText(v, depth + 1); !text.trimmed().isEmpty()) return text;
    }
    return {};
}

std::optional<QJsonObject> findJsonRecipe(const QJsonValue& value, int depth) {
    if (depth > kMaxDepth) return std::nullopt;
    if (value.isArray()) {
        const QJsonArray list = value.toArray();
        for (const QJsonValue& v : list)
            if (auto found = findJsonRecipe(v, depth + 1)) return found;
        return std::nullopt;
    }
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    if (hasType(o.value(QLatin1String("@type")), u"Recipe")) return o;
    // The graph first, then whatever else may hold it (mainEntity, about, hasPart ...).
    if (auto found = findJsonRecipe(o.value(QLatin1String("@graph")), depth + 1)) return found;
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (it.key() == QLatin1String("@graph")) continue;
        if (it->isObject() || it->isArray())
            if (auto found = findJsonRecipe(*it, depth + 1)) return found;
    }
    return std::nullopt;
}

void addJsonInstructions(PageRecipe& recipe, const QJsonValue& value, int depth) {
    if (depth > kMaxDepth) return;
    if (value.isString()) {
        for (const QString& line : cleanLines(value.toString())) addStep(recipe, line);
        return;
    }
    if (value.isArray()) {
        const QJsonArray list = value.toArray();
        for (const QJsonValue& v : list) addJsonInstructions(recipe, v, depth + 1);
        return;
    }
    if (!value.isObject()) return;
    const QJsonObject o = value.toObject();
    const QJsonValue type = o.value(QLatin1String("@type"));
    const QJsonValue items = o.value(QLatin1String("itemListElement"));
    if (hasType(type, u"HowToSection")) {
        addSection(recipe, cleanText(jsonText(o.value(QLatin1String("name")))));
        addJsonInstructions(recipe, items, depth + 1);
        return;
    }
    if (o.contains(QLatin1String("position"))) recipe.numbered = true;
    QString text = jsonText(o.value(QLatin1String("text")));
    if (text.trimmed().isEmpty() && !items.isUndefined()) {
        // An ItemList, or a step made of smaller steps.
        if (hasType(type, u"ItemList") &&
            o.value(QLatin1String("itemListOrder")).toString().contains(QLatin1String("Ascending")))
            recipe.numbered = true;
        addJsonInstructions(recipe, items, depth + 1);
        return;
    }
    if (text.trimmed().isEmpty()) text = jsonText(o.value(QLatin1String("name")));
    if (text.trimmed().isEmpty()) text = jsonText(o.value(QLatin1String("description")));
    addStep(recipe, cleanText(text));
}

void addJsonLines(PageRecipe& recipe, const QJsonValue& value) {
    if (value.isString()) {
        for (const QString& line : cleanLines(value.toString())) addIngredient(recipe, line);
        return;
    }
    if (value.isArray()) {
        const QJsonArray list = value.toArray();
        for (const QJsonValue& v : list) addIngredient(recipe, cleanText(jsonText(v)));
    }
}

PageRecipe fromJson(const QJsonObject& o) {
    PageRecipe recipe;
    recipe.title = cleanText(jsonText(o.value(QLatin1String("name"))));
    if (recipe.title.isEmpty())
        recipe.title = cleanText(jsonText(o.value(QLatin1String("headline"))));
    const QJsonValue ingredients = o.contains(QLatin1String("recipeIngredient"))
                                       ? o.value(QLatin1String("recipeIngredient"))
                                       : o.value(QLatin1String("ingredients"));
    addJsonLines(recipe, ingredients);
    addJsonInstructions(recipe, o.value(QLatin1String("recipeInstructions")), 0);
    const QJsonValue category = o.value(QLatin1String("recipeCategory"));
    if (category.isArray()) {
        const QJsonArray list = category.toArray();
        for (const QJsonValue& v : list) addCategories(recipe.categories, jsonText(v));
    } else {
        addCategories(recipe.categories, jsonText(category));
    }
    const QString url = jsonText(o.value(QLatin1String("url"))).trimmed();
    if (url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://")))
        recipe.url = url;
    return recipe;
}

std::optional<PageRecipe> readJsonLd(const QString& block) {
    const QString repaired = repairJson(block);
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(repaired.toUtf8(), &error);
    if (document.isNull()) return std::nullopt;
    const QJsonValue root =
        document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    if (auto found = findJsonRecipe(root, 0)) return fromJson(*found);
    return std::nullopt;
}

// ---- microdata -----------------------------------------------------------------------

struct MicroValue {
    QString text;
    int item = -1;
    bool inOrderedList = false;
};

struct MicroItem {
    QStringList types;
    QList<QPair<QString, MicroValue>> properties;

    [[nodiscard]] QList<const MicroValue*> values(QStringView name) const {
        QList<const MicroValue*> out;
        for (const auto& [n, v] : properties)
            if (n == name) out << &v;
        return out;
    }
};

struct OpenElement {
    QString name;
    int scope = -1;  // the item its children's properties belong to
    bool inOrderedList = false;
    // The property values that take this element's text, as (item, property) positions.
    QList<QPair<int, qsizetype>> captures;
    qsizetype captureFrom = -1;  // where its text starts in m_text
};

const QRegularExpression& blanks() {
    static const QRegularExpression expression(QStringLiteral("\\s+"));
    return expression;
}

bool isBlockElement(QStringView name) {
    static const QStringView blocks[] = {
        u"br", u"p",  u"div", u"li", u"ol",      u"ul",      u"h1",         u"h2", u"h3", u"h4",
        u"h5", u"h6", u"tr",  u"td", u"section", u"article", u"blockquote", u"hr", u"dd", u"dt"};
    for (QStringView b : blocks)
        if (name == b) return true;
    return false;
}

// The value of a property that comes from an attribute rather than from the element's text.
std::optional<QString> attributeValue(const HtmlToken& tag) {
    const QString& n = tag.name;
    if (tag.hasAttribute(u"content")) return tag.attribute(u"content");
    if (n == u"meta") return QString();
    if (n == u"a" || n == u"link" || n == u"area") return tag.attribute(u"href");
    if (n == u"img" || n == u"audio" || n == u"video" || n == u"source" || n == u"iframe" ||
        n == u"embed" || n == u"track")
        return tag.attribute(u"src");
    if (n == u"object") return tag.attribute(u"data");
    if ((n == u"data" || n == u"meter") && tag.hasAttribute(u"value"))
        return tag.attribute(u"value");
    if (n == u"time" && tag.hasAttribute(u"datetime")) return tag.attribute(u"datetime");
    return std::nullopt;
}

// Reads the page once: JSON-LD blocks and microdata items, in page order.
class PageScan {
public:
    explicit PageScan(QStringView html) {
        HtmlScanner scanner(html);
        HtmlToken token;
        bool inJsonScript = false;
        bool inOtherScript = false;
        while (scanner.next(token)) {
            switch (token.kind) {
                case HtmlToken::Kind::StartTag:
                    inJsonScript = token.name == u"script" &&
                                   token.attribute(u"type").trimmed().toLower().startsWith(
                                       QLatin1String("application/ld+json"));
                    inOtherScript =
                        !inJsonScript && (token.name == u"script" || token.name == u"style");
                    noteJsonAttribute(token);
                    start(token);
                    break;
                case HtmlToken::Kind::EndTag:
                    end(token.name);
                    break;
                case HtmlToken::Kind::Text:
                    if (inJsonScript)
                        jsonBlocks << token.text;
                    else if (!inOtherScript)
                        text(token.text);
                    inJsonScript = inOtherScript = false;
                    break;
            }
        }
        while (!m_open.empty()) pop();
    }

    QStringList jsonBlocks;
    std::vector<MicroItem> items;

private:
    void noteJsonAttribute(const HtmlToken& tag) {
        // Some pages put their JSON-LD into an attribute, encoded as its text.
        const QString content = tag.attribute(u"content").trimmed();
        if ((content.startsWith(u'{') || content.startsWith(u'[')) &&
            content.contains(QLatin1String("@type")))
            jsonBlocks << content;
    }

    int parentScope() const { return m_open.empty() ? -1 : m_open.back().scope; }

    void start(const HtmlToken& tag) {
        const bool orderedParent = !m_open.empty() && m_open.back().inOrderedList;
        // A line break inside one property keeps it one line; blocks part its lines.
        if (tag.name == u"br")
            text(QStringLiteral(" "));
        else if (isBlockElement(tag.name))
            text(QStringLiteral("\n"));
        OpenElement element;
        element.name = tag.name;
        element.scope = parentScope();
        element.inOrderedList = orderedParent || tag.name == u"ol";
        const int owner = parentScope();
        int created = -1;
        if (tag.hasAttribute(u"itemscope")) {
            MicroItem item;
            item.types = tag.attribute(u"itemtype").split(blanks(), Qt::SkipEmptyParts);
            items.push_back(std::move(item));
            created = static_cast<int>(items.size()) - 1;
            element.scope = created;
        }
        if (owner >= 0 && tag.hasAttribute(u"itemprop")) {
            const QStringList names =
                tag.attribute(u"itemprop").split(blanks(), Qt::SkipEmptyParts);
            const std::optional<QString> fromAttribute =
                created >= 0 ? std::optional<QString>() : attributeValue(tag);
            for (const QString& name : names) {
                MicroValue value;
                value.item = created;
                value.inOrderedList = element.inOrderedList;
                if (fromAttribute) value.text = *fromAttribute;
                auto& props = items[static_cast<std::size_t>(owner)].properties;
                props.append({name, value});
                if (created < 0 && !fromAttribute)
                    element.captures.append({owner, props.size() - 1});
            }
        }
        const bool hasContent = !tag.selfClosing && !isVoidElement(tag.name);
        if (!element.captures.isEmpty()) element.captureFrom = m_text.size();
        if (hasContent && static_cast<int>(m_open.size()) < kMaxOpenElements) {
            if (!element.captures.isEmpty()) ++m_capturing;
            m_open.push_back(std::move(element));
        }
    }

    void end(const QString& name) {
        if (isBlockElement(name)) text(QStringLiteral("\n"));
        // The nearest open element of that name closes, with everything opened inside it.
        for (auto it = m_open.rbegin(); it != m_open.rend() && it - m_open.rbegin() < 64; ++it) {
            if (it->name != name) continue;
            const auto count = it - m_open.rbegin() + 1;
            for (qsizetype i = 0; i < count; ++i) pop();
            return;
        }
    }

    void pop() {
        OpenElement element = std::move(m_open.back());
        m_open.pop_back();
        if (element.captures.isEmpty()) return;
        const QString value = m_text.mid(element.captureFrom);
        for (const auto& [item, property] : element.captures)
            items[static_cast<std::size_t>(item)].properties[property].second.text = value;
        if (--m_capturing == 0) m_text.clear();
    }

    void text(const QString& raw) {
        if (m_capturing == 0) return;
        // One buffer for all the properties open at once; each knows where its text began.
        if (m_text.size() < kMaxCapture * 4) m_text += raw.left(kMaxCapture);
    }

    std::vector<OpenElement> m_open;
    QString m_text;
    int m_capturing = 0;
};

QString itemText(const std::vector<MicroItem>& items, const MicroValue& value, int depth = 0) {
    if (value.item < 0 || depth > 4) return value.text;
    const MicroItem& item = items[static_cast<std::size_t>(value.item)];
    for (QStringView name : {u"text", u"name"})
        for (const MicroValue* v : item.values(name))
            if (QString t = itemText(items, *v, depth + 1); !cleanText(t).isEmpty()) return t;
    return {};
}

void addMicroInstructions(PageRecipe& recipe, const std::vector<MicroItem>& items,
                          const MicroValue& value, int depth) {
    if (depth > kMaxDepth) return;
    if (value.inOrderedList) recipe.numbered = true;
    if (value.item < 0) {
        for (const QString& line : cleanLines(value.text)) addStep(recipe, line);
        return;
    }
    const MicroItem& item = items[static_cast<std::size_t>(value.item)];
    if (hasType(item.types, u"HowToSection")) {
        for (const MicroValue* name : item.values(u"name"))
            addSection(recipe, cleanText(itemText(items, *name)));
        for (QStringView list : {u"itemListElement", u"step"})
            for (const MicroValue* step : item.values(list))
                addMicroInstructions(recipe, items, *step, depth + 1);
        return;
    }
    if (!item.values(u"position").isEmpty()) recipe.numbered = true;
    addStep(recipe, cleanText(itemText(items, value)));
}

std::optional<PageRecipe> readMicrodata(const std::vector<MicroItem>& items) {
    for (const MicroItem& item : items) {
        if (!hasType(item.types, u"Recipe")) continue;
        PageRecipe recipe;
        if (const auto names = item.values(u"name"); !names.isEmpty())
            recipe.title = cleanText(itemText(items, *names.first()));
        auto ingredients = item.values(u"recipeIngredient");
        if (ingredients.isEmpty()) ingredients = item.values(u"ingredients");
        for (const MicroValue* v : ingredients)
            addIngredient(recipe, cleanText(itemText(items, *v)));
        for (const MicroValue* v : item.values(u"recipeInstructions"))
            addMicroInstructions(recipe, items, *v, 0);
        for (const MicroValue* v : item.values(u"recipeCategory"))
            addCategories(recipe.categories, itemText(items, *v));
        if (const auto urls = item.values(u"url"); !urls.isEmpty()) {
            const QString url = urls.first()->text.trimmed();
            if (url.startsWith(QLatin1String("http://")) ||
                url.startsWith(QLatin1String("https://")))
                recipe.url = url;
        }
        return recipe;
    }
    return std::nullopt;
}

// Whether a quote inside a string can end it: what follows it is what follows a string.
bool endsString(QStringView json, qsizetype quote) {
    for (qsizetype i = quote + 1; i < json.size(); ++i) {
        const QChar c = json[i];
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') continue;
        return c == u',' || c == u':' || c == u'}' || c == u']';
    }
    return true;
}

}  // namespace

int PageRecipe::stepCount() const {
    int count = 0;
    for (const Instruction& line : instructions)
        if (!line.isSection) ++count;
    return count;
}

QString repairJson(QStringView json) {
    // "<!--", "/*<![CDATA[*/", "//" and such around the value.
    const qsizetype first = [&] {
        const qsizetype brace = json.indexOf(u'{');
        const qsizetype bracket = json.indexOf(u'[');
        if (brace < 0) return bracket;
        if (bracket < 0) return brace;
        return std::min(brace, bracket);
    }();
    const qsizetype last = std::max(json.lastIndexOf(u'}'), json.lastIndexOf(u']'));
    if (first < 0 || last < first) return {};
    json = json.mid(first, last - first + 1);

    QString out;
    out.reserve(json.size() + 16);
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const QChar c = json[i];
        if (!inString) {
            if (c == u'"') inString = true;
            out += c;
            continue;
        }
        if (c == u'\\') {
            out += c;
            if (i + 1 < json.size()) {
                const QChar escaped = json[++i];
                if (escaped.unicode() < 0x20)
                    out += QStringLiteral("u%1").arg(escaped.unicode(), 4, 16, QLatin1Char('0'));
                else
                    out += escaped;
            }
            continue;
        }
        if (c == u'"') {
            if (endsString(json, i)) {
                inString = false;
                out += c;
            } else {
                out += QStringLiteral("\\\"");
            }
            continue;
        }
        if (c.unicode() < 0x20) {
            switch (c.unicode()) {
                case '\n':
                    out += QStringLiteral("\\n");
                    break;
                case '\r':
                    out += QStringLiteral("\\r");
                    break;
                case '\t':
                    out += QStringLiteral("\\t");
                    break;
                default:
                    out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            }
            continue;
        }
        out += c;
    }
    return out;
}

std::optional<PageRecipe> readRecipePage(QStringView html) {
    const PageScan scan(html);
    for (const QString& block : scan.jsonBlocks)
        if (auto recipe = readJsonLd(block)) return recipe;
    return readMicrodata(scan.items);
}

}  // namespace recipe_import

}  // namespace pantrelo
