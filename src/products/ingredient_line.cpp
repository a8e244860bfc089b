#include "products/ingredient_line.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <vector>

#include "products/text.h"

namespace pantrelo::products {

namespace {

struct Rational {
    std::int64_t num = 0;
    std::int64_t den = 1;
};

Rational add(Rational a, Rational b) {
    return {a.num * b.den + b.num * a.den, a.den * b.den};
}
bool less(Rational a, Rational b) {
    return static_cast<long double>(a.num) / a.den < static_cast<long double>(b.num) / b.den;
}

enum class Kind { Number, Fraction, Word, Symbol };

struct Token {
    Kind kind;
    std::string text;                // lowered for words, without a trailing dot
    Rational value;                  // Number and Fraction
    std::size_t begin = 0, end = 0;  // bytes in the line
};

// Unicode's vulgar fractions.
std::optional<Rational> vulgarFraction(std::string_view s, std::size_t* len) {
    static const std::pair<const char*, Rational> fractions[] = {
        {"½", {1, 2}}, {"¼", {1, 4}}, {"¾", {3, 4}}, {"⅓", {1, 3}}, {"⅔", {2, 3}},
        {"⅕", {1, 5}}, {"⅛", {1, 8}}, {"⅜", {3, 8}}, {"⅝", {5, 8}}, {"⅞", {7, 8}}};
    // Each of them starts with one of these two bytes; most characters are none of them.
    if (s.empty() || (s[0] != '\xC2' && s[0] != '\xE2')) return std::nullopt;
    for (const auto& [text, value] : fractions) {
        const std::string_view t(text);
        if (s.substr(0, t.size()) == t) {
            *len = t.size();
            return value;
        }
    }
    return std::nullopt;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Digits, at most twelve, as a whole number; nullopt for more.
std::optional<std::int64_t> digits(std::string_view s) {
    if (s.empty() || s.size() > 12) return std::nullopt;
    std::int64_t v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

std::vector<Token> tokenize(std::string_view line) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        std::size_t len = 0;
        if (c == ' ' || c == '\t' || line.substr(i, 2) == "\xC2\xA0") {
            i += c == ' ' || c == '\t' ? 1 : 2;
            continue;
        }
        if (isDigit(c)) {
            const std::size_t start = i;
            while (i < line.size() && isDigit(line[i])) ++i;
            const auto whole = digits(line.substr(start, i - start));
            Token t{Kind::Number, {}, {whole.value_or(0), 1}, start, i};
            if (!whole) t.kind = Kind::Symbol;
            // "1/2": a fraction.
            if (i + 1 < line.size() && line[i] == '/' && isDigit(line[i + 1])) {
                const std::size_t d = ++i;
                while (i < line.size() && isDigit(line[i])) ++i;
                const auto den = digits(line.substr(d, i - d));
                if (whole && den && *den > 0)
                    t = Token{Kind::Fraction, {}, {*whole, *den}, start, i};
                else
                    t.kind = Kind::Symbol;
            } else if (i + 1 < line.size() && (line[i] == ',' || line[i] == '.') &&
                       isDigit(line[i + 1])) {
                // "1,5" and "0.5": decimals.
                const std::size_t d = ++i;
                while (i < line.size() && isDigit(line[i])) ++i;
                const auto frac = digits(line.substr(d, i - d));
                if (whole && frac && i - d <= 6) {
                    std::int64_t den = 1;
                    for (std::size_t k = d; k < i; ++k) den *= 10;
                    t.value = {*whole * den + *frac, den};
                } else {
                    t.kind = Kind::Symbol;
                }
            }
            t.end = i;
            t.text = std::string(line.substr(start, i - start));
            // "1½": a whole number and a fraction.
            if (auto f = vulgarFraction(line.substr(i), &len); f && t.kind == Kind::Number) {
                t.value = add(t.value, *f);
                i += len;
                t.end = i;
            }
            tokens.push_back(std::move(t));
            continue;
        }
        if (auto f = vulgarFraction(line.substr(i), &len)) {
            tokens.push_back(
                Token{Kind::Fraction, std::string(line.substr(i, len)), *f, i, i + len});
            i += len;
            continue;
        }
        if (startsWithLetter(line.substr(i), &len)) {
            const std::size_t start = i;
            i += len;
            while (i < line.size() && startsWithLetter(line.substr(i), &len)) i += len;
            Token t{Kind::Word, toLower(line.substr(start, i - start)), {}, start, i};
            // An abbreviation's dot belongs to its word ("szt.", "ok.").
            if (i < line.size() && line[i] == '.') ++i;
            t.end = i;
            tokens.push_back(std::move(t));
            continue;
        }
        // Any other character, whole.
        len = 1;
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0xC0) len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        len = std::min(len, line.size() - i);
        tokens.push_back(Token{Kind::Symbol, std::string(line.substr(i, len)), {}, i, i + len});
        i += len;
    }
    return tokens;
}

struct ShopUnit {
    UnitType unit;
    std::int64_t factor;  // to the unit
};

std::optional<ShopUnit> shopUnit(const std::string& w) {
    static const std::unordered_map<std::string, ShopUnit> units = [] {
        std::unordered_map<std::string, ShopUnit> m;
        for (const char* g : {"g", "gr", "gram", "gramy", "gramów", "grama", "gramach", "grams"})
            m[g] = {UnitType::grams, 1};
        for (const char* d :
             {"dag", "dkg", "deko", "dekagram", "dekagramy", "dekagramów", "dekagrama"})
            m[d] = {UnitType::grams, 10};
        for (const char* k : {"kg", "kilo", "kilogram", "kilogramy", "kilogramów", "kilograma"})
            m[k] = {UnitType::kilograms, 1};
        for (const char* ml : {"ml", "mililitr", "mililitry", "mililitrów", "mililitra"})
            m[ml] = {UnitType::milliliters, 1};
        m["cl"] = {UnitType::milliliters, 10};
        for (const char* l : {"l", "litr", "litry", "litrów", "litra", "litrach"})
            m[l] = {UnitType::liters, 1};
        for (const char* s : {"szt", "sztuka", "sztuki", "sztuk", "sztukę", "sztuce"})
            m[s] = {UnitType::count, 1};
        return m;
    }();
    auto it = units.find(w);
    if (it == units.end()) return std::nullopt;
    return it->second;
}

// Kitchen measures and other units with no shop unit, by the start of their forms.
bool isMeasure(const std::string& w) {
    static const char* const starts[] = {
        "łyż",   "szklan", "szczypt", "ząb",      "pęcz",     "pęk",    "garś",  "garsc",  "opak",
        "puszk", "puszek", "słoik",   "słoicz",   "kostk",    "kostek", "plast", "kromk",  "kromek",
        "gałąz", "torebk", "torebek", "filiżank", "kieliszk", "kawał",  "listk", "listek", "łyżecz",
        "główk", "główek", "laseczk", "lask",     "ziarn",    "ziaren"};
    static const char* const whole[] = {
        "op",          "cup",      "cups",      "tbsp",    "tsp",     "tablespoon",
        "tablespoons", "teaspoon", "teaspoons", "pinch",   "clove",   "cloves",
        "can",         "cans",     "oz",        "ounce",   "ounces",  "lb",
        "lbs",         "pound",    "pounds",    "bunch",   "handful", "slice",
        "slices",      "stick",    "sticks",    "package", "jar"};
    // By the first byte, built once: a word compares only with the forms it could be.
    static const auto byFirst = [] {
        std::array<std::vector<std::pair<std::string_view, bool>>, 256> table;
        for (const char* s : whole) table[static_cast<unsigned char>(s[0])].emplace_back(s, true);
        for (const char* s : starts) table[static_cast<unsigned char>(s[0])].emplace_back(s, false);
        return table;
    }();
    if (w.empty()) return false;
    for (const auto& [form, exact] : byFirst[static_cast<unsigned char>(w[0])])
        if (exact ? w == form : w.starts_with(form)) return true;
    return false;
}

std::optional<Rational> numberWord(const std::string& w) {
    static const std::unordered_map<std::string, Rational> words = {
        {"pół", {1, 2}},      {"pol", {1, 2}},       {"półtora", {3, 2}}, {"półtorej", {3, 2}},
        {"ćwierć", {1, 4}},   {"jeden", {1, 1}},     {"jedna", {1, 1}},   {"jedno", {1, 1}},
        {"dwa", {2, 1}},      {"dwie", {2, 1}},      {"trzy", {3, 1}},    {"cztery", {4, 1}},
        {"pięć", {5, 1}},     {"sześć", {6, 1}},     {"siedem", {7, 1}},  {"osiem", {8, 1}},
        {"dziewięć", {9, 1}}, {"dziesięć", {10, 1}}, {"half", {1, 2}},    {"one", {1, 1}},
        {"two", {2, 1}},      {"three", {3, 1}}};
    auto it = words.find(w);
    if (it == words.end()) return std::nullopt;
    return it->second;
}

bool isDash(const Token& t) {
    return t.kind == Kind::Symbol && (t.text == "-" || t.text == "–" || t.text == "—");
}

struct Amount {
    Rational value;
    std::size_t first = 0, last = 0;  // tokens, inclusive
};

// A single amount at token i: a number, a fraction, a mixed number, a number word.
std::optional<Amount> singleAmount(const std::vector<Token>& t, std::size_t i) {
    if (i >= t.size()) return std::nullopt;
    Amount a{{}, i, i};
    if (t[i].kind == Kind::Number || t[i].kind == Kind::Fraction) {
        a.value = t[i].value;
    } else if (t[i].kind == Kind::Word) {
        auto w = numberWord(t[i].text);
        if (!w) return std::nullopt;
        a.value = *w;
        return a;
    } else {
        return std::nullopt;
    }
    if (t[i].kind == Kind::Number) {
        // "1 1/2", "1 i 1/2", "1 i pół".
        if (i + 1 < t.size() && t[i + 1].kind == Kind::Fraction) {
            a.value = add(a.value, t[i + 1].value);
            a.last = i + 1;
        } else if (i + 2 < t.size() && t[i + 1].kind == Kind::Word && t[i + 1].text == "i") {
            if (t[i + 2].kind == Kind::Fraction) {
                a.value = add(a.value, t[i + 2].value);
                a.last = i + 2;
            } else if (t[i + 2].kind == Kind::Word && t[i + 2].text == "pół") {
                a.value = add(a.value, {1, 2});
                a.last = i + 2;
            }
        }
    }
    return a;
}

// An amount with an optional range ("2-3", "2–3", "2 do 3"): the larger end.
std::optional<Amount> amountAt(const std::vector<Token>& t, std::size_t i) {
    auto a = singleAmount(t, i);
    if (!a) return std::nullopt;
    const std::size_t next = a->last + 1;
    if (next + 1 < t.size() &&
        (isDash(t[next]) || (t[next].kind == Kind::Word && t[next].text == "do"))) {
        if (auto b = singleAmount(t, next + 1); b && t[next + 1].kind != Kind::Word) {
            if (less(a->value, b->value)) a->value = b->value;
            a->last = b->last;
        }
    }
    return a;
}

bool isApproximately(const Token& t) {
    return t.kind == Kind::Word && (t.text == "ok" || t.text == "około" || t.text == "ca" ||
                                    t.text == "about" || t.text == "approx");
}

bool isSizeWord(const std::string& w) {
    static const char* const starts[] = {"duż",      "mał",   "średni", "spor",
                                         "niewielk", "large", "small",  "medium"};
    for (const char* s : starts)
        if (w.rfind(s, 0) == 0) return true;
    return false;
}

// Whole units from an exact amount: exact where it can be, else rounded up.
std::int64_t ceilOf(Rational r) {
    if (r.den == 0) return 0;
    return r.num / r.den + (r.num % r.den != 0 ? 1 : 0);
}

// Removes parentheses holding digits, empty parentheses, blanks twice, punctuation at the
// ends, a preparation after a comma and a size word at the start.
std::string cleanName(std::string name) {
    for (;;) {
        const auto open = name.find('(');
        if (open == std::string::npos) break;
        const auto close = name.find(')', open);
        if (close == std::string::npos) break;
        const std::string inner = name.substr(open + 1, close - open - 1);
        const bool drop =
            std::any_of(inner.begin(), inner.end(), isDigit) || trimmed(inner).empty();
        if (!drop) break;
        name.erase(open, close - open + 1);
    }
    std::string collapsed;
    for (char c : name) {
        if (c == ' ' && (collapsed.empty() || collapsed.back() == ' ')) continue;
        collapsed.push_back(c);
    }
    std::string_view v = trimmed(collapsed);
    for (bool changed = true; changed && !v.empty();) {
        changed = false;
        for (const char* p : {"-", "–", "—", ":", ",", ";", "*", "•"}) {
            const std::string_view s(p);
            if (v.substr(0, s.size()) == s) {
                v = trimmed(v.substr(s.size()));
                changed = true;
            }
            if (v.size() >= s.size() && v.substr(v.size() - s.size()) == s) {
                v = trimmed(v.substr(0, v.size() - s.size()));
                changed = true;
            }
        }
    }
    std::string out(v);
    // "cebula, drobno posiekana": the preparation is no part of the product.
    if (const auto comma = out.find(", "); comma != std::string::npos) {
        const auto rest = splitWords(out.substr(comma + 2));
        static const char* const preparation[] = {
            "drobno",    "grubo",     "pokrojon", "posiekan", "obran",  "start",  "opcjonalnie",
            "najlepiej", "np",        "do",       "w",        "na",     "bez",    "ugotowan",
            "umyt",      "roztopion", "chopped",  "diced",    "sliced", "minced", "peeled"};
        if (!rest.empty()) {
            const std::string& w = rest.front();
            const bool participle =
                w.size() > 4 && (w.ends_with("ny") || w.ends_with("na") || w.ends_with("ne") ||
                                 w.ends_with("ty") || w.ends_with("ta") || w.ends_with("te"));
            bool prep = participle;
            for (const char* p : preparation)
                if (w.rfind(p, 0) == 0) prep = true;
            if (prep) out.erase(comma);
        }
    }
    // "3 duże jajka" is three eggs.
    const auto words = splitWords(out);
    if (words.size() > 1 && isSizeWord(words.front())) {
        const auto space = out.find(' ');
        if (space != std::string::npos) out = std::string(trimmed(out.substr(space + 1)));
    }
    return out;
}

std::string joinParts(std::string_view a, std::string_view b) {
    a = trimmed(a);
    b = trimmed(b);
    if (a.empty()) return std::string(b);
    if (b.empty()) return std::string(a);
    return std::string(a) + " " + std::string(b);
}

}  // namespace

IngredientLine readIngredientLine(std::string_view line) {
    IngredientLine out;
    const std::string_view text = trimmed(line);
    const auto tokens = tokenize(text);

    // "do smaku" ("to taste") anywhere: a measure of its own.
    std::string tasteless(text);
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i].kind == Kind::Word && tokens[i + 1].kind == Kind::Word &&
            ((tokens[i].text == "do" && tokens[i + 1].text == "smaku") ||
             (tokens[i].text == "to" && tokens[i + 1].text == "taste"))) {
            out.measure =
                std::string(text.substr(tokens[i].begin, tokens[i + 1].end - tokens[i].begin));
            tasteless = joinParts(text.substr(0, tokens[i].begin), text.substr(tokens[i + 1].end));
            break;
        }
    }
    if (!out.measure.empty()) {
        auto inner = readIngredientLine(tasteless);
        if (inner.measure.empty() && inner.quantity < 0) {
            inner.measure = out.measure;
        } else if (inner.quantity < 0) {
            inner.measure += " " + out.measure;
        }
        return inner;
    }

    for (std::size_t i = 0; i < tokens.size(); ++i) {
        auto amount = amountAt(tokens, i);
        if (!amount) continue;
        const std::size_t after = amount->last + 1;
        // "śmietana 18%", "mąka typ 650", "2 x 100 g" (the latter reads its last amount).
        if (after < tokens.size() && tokens[after].kind == Kind::Symbol &&
            (tokens[after].text == "%" || tokens[after].text == "x" || tokens[after].text == "×"))
            continue;
        if (after < tokens.size() && tokens[after].kind == Kind::Word && tokens[after].text == "x")
            continue;
        if (i > 0 && tokens[i - 1].kind == Kind::Word &&
            (tokens[i - 1].text == "typ" || tokens[i - 1].text == "typu" ||
             tokens[i - 1].text == "nr"))
            continue;
        // A number word counts only before a unit or a measure ("dwie łyżki", "pół kilo").
        const bool wordAmount = tokens[i].kind == Kind::Word;
        std::size_t first = amount->first;
        if (first > 0 && isApproximately(tokens[first - 1])) --first;
        std::size_t last = amount->last;
        const Token* unitToken =
            after < tokens.size() && tokens[after].kind == Kind::Word ? &tokens[after] : nullptr;
        const auto shop = unitToken ? shopUnit(unitToken->text) : std::nullopt;
        const bool measure = unitToken && !shop && isMeasure(unitToken->text);
        if (wordAmount && !shop && !measure && i != 0) continue;
        if (shop || measure) last = after;

        const std::size_t cutBegin = tokens[first].begin;
        const std::size_t cutEnd = tokens[last].end;
        std::string name = cleanName(joinParts(text.substr(0, cutBegin), text.substr(cutEnd)));
        if (measure) {
            out.measure = std::string(
                text.substr(tokens[amount->first].begin, cutEnd - tokens[amount->first].begin));
        } else {
            const Rational v = amount->value;
            const ShopUnit unit = shop.value_or(ShopUnit{UnitType::count, 1});
            const Rational scaled{v.num * unit.factor, v.den};
            const bool whole = scaled.num % scaled.den == 0;
            if (unit.unit == UnitType::kilograms && !whole) {
                out.unit = UnitType::grams;
                out.quantity = ceilOf({v.num * 1000, v.den});
            } else if (unit.unit == UnitType::liters && !whole) {
                out.unit = UnitType::milliliters;
                out.quantity = ceilOf({v.num * 1000, v.den});
            } else {
                out.unit = unit.unit;
                out.quantity = ceilOf(scaled);
            }
        }
        // A line that is all amount keeps its words and no amount.
        if (name.empty()) return IngredientLine{std::string(text), -1, UnitType::count, {}};
        out.name = std::move(name);
        return out;
    }

    // No amount: a measure word at the start ("szczypta soli") is the measure.
    // A cube of stock is a product ("kostka rosołowa").
    if (!tokens.empty() && tokens[0].kind == Kind::Word && isMeasure(tokens[0].text) &&
        tokens[0].text.rfind("kostk", 0) != 0 && tokens.size() > 1) {
        out.measure = std::string(text.substr(0, tokens[0].end));
        out.name = cleanName(std::string(text.substr(tokens[0].end)));
        if (!out.name.empty()) return out;
        out.measure.clear();
    }
    out.name = cleanName(std::string(text));
    if (out.name.empty()) out.name = std::string(text);
    return out;
}

}  // namespace pantrelo::products
