#include "recipes/recipe_json.h"

#include <cstdint>
#include <limits>
#include <string_view>

#include "storage/utf8.h"

namespace pantrelo {

namespace recipes {

namespace {

// The built-in book read in one pass over its bytes (JSON, RFC 8259), straight into
// recipes: each text is decoded once into the UTF-8 the records keep. A JSON document of
// UTF-16 strings would have to be converted again, string by string, and that cost more
// than the parsing itself.
class BookParser {
public:
    explicit BookParser(const QByteArray& json)
        : m_p(json.constData()), m_end(json.constData() + json.size()) {}

    BookReading read() {
        BookReading reading;
        // A byte-order mark may open a UTF-8 file.
        if (m_end - m_p >= 3 && std::string_view(m_p, 3) == "\xEF\xBB\xBF") m_p += 3;
        skipSpace();
        if (m_p == m_end || *m_p != '[') return reading;  // not an array: nothing to keep
        ++m_p;
        std::vector<RecipePtr> recipes;
        bool broken = false;  // an element broke the rules; the rest is only checked as JSON
        skipSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
        } else {
            for (;;) {
                skipSpace();
                if (m_p < m_end && *m_p == '{' && !broken) {
                    RecipePtr recipe = readRecipe();
                    if (!m_ok) return reading;
                    if (recipe)
                        recipes.push_back(std::move(recipe));
                    else
                        broken = true;
                } else {
                    if (!skipValue(1)) return reading;
                    broken = true;
                }
                skipSpace();
                if (m_p == m_end) return reading;
                if (*m_p == ',') {
                    ++m_p;
                    continue;
                }
                if (*m_p != ']') return reading;
                ++m_p;
                break;
            }
        }
        skipSpace();
        if (m_p != m_end) return reading;  // something after the array
        reading.recipes = std::move(recipes);
        reading.complete = !broken;
        return reading;
    }

private:
    static constexpr int kDepthLimit = 1024;

    void skipSpace() {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t')) ++m_p;
    }
    bool fail() {
        m_ok = false;
        return false;
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    bool hex4(unsigned* out) {
        if (m_end - m_p < 4) return false;
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hex(m_p[i]);
            if (h < 0) return false;
            v = v * 16 + unsigned(h);
        }
        m_p += 4;
        *out = v;
        return true;
    }
    static void appendUtf8(std::string* out, unsigned cp) {
        if (!out) return;
        if (cp < 0x80) {
            out->push_back(char(cp));
        } else if (cp < 0x800) {
            out->push_back(char(0xC0 | (cp >> 6)));
            out->push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out->push_back(char(0xE0 | (cp >> 12)));
            out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out->push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out->push_back(char(0xF0 | (cp >> 18)));
            out->push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out->push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    // The length of the well-formed UTF-8 sequence at m_p, or 0.
    std::size_t utf8Sequence() const {
        return varn::utf8SequenceLength(reinterpret_cast<const unsigned char*>(m_p),
                                        std::size_t(m_end - m_p));
    }

    // At '"': the text, into `out` when given.
    bool string(std::string* out) {
        ++m_p;
        for (;;) {
            const char* run = m_p;
            while (m_p < m_end && *m_p != '"' && *m_p != '\\' &&
                   static_cast<unsigned char>(*m_p) >= 0x20 &&
                   static_cast<unsigned char>(*m_p) < 0x80)
                ++m_p;
            if (out) out->append(run, std::size_t(m_p - run));
            if (m_p == m_end) return fail();
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                ++m_p;
                return true;
            }
            // Qt's reader, which wrote the book's rules, lets raw control characters through;
            // so do we.
            if (c < 0x20) {
                if (out) out->push_back(char(c));
                ++m_p;
                continue;
            }
            if (c >= 0x80) {
                const std::size_t n = utf8Sequence();
                if (n == 0) return fail();
                if (out) out->append(m_p, n);
                m_p += n;
                continue;
            }
            // A backslash.
            if (++m_p == m_end) return fail();
            const char e = *m_p++;
            switch (e) {
                case '"':
                    if (out) out->push_back('"');
                    break;
                case '\\':
                    if (out) out->push_back('\\');
                    break;
                case '/':
                    if (out) out->push_back('/');
                    break;
                case 'b':
                    if (out) out->push_back('\b');
                    break;
                case 'f':
                    if (out) out->push_back('\f');
                    break;
                case 'n':
                    if (out) out->push_back('\n');
                    break;
                case 'r':
                    if (out) out->push_back('\r');
                    break;
                case 't':
                    if (out) out->push_back('\t');
                    break;
                case 'u': {
                    unsigned cp = 0;
                    if (!hex4(&cp)) return fail();
                    if (cp >= 0xD800 && cp <= 0xDBFF && m_end - m_p >= 6 && m_p[0] == '\\' &&
                        m_p[1] == 'u') {
                        const char* back = m_p;
                        m_p += 2;
                        unsigned low = 0;
                        if (hex4(&low) && low >= 0xDC00 && low <= 0xDFFF)
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        else
                            m_p = back;
                    }
                    // A lone surrogate has no UTF-8 form; it becomes '?', as Qt's conversion has
                    // it.
                    if (cp >= 0xD800 && cp <= 0xDFFF) cp = '?';
                    appendUtf8(out, cp);
                    break;
                }
                default:
                    // An unknown escape stands for the character itself, as in Qt's reader.
                    --m_p;
                    break;
            }
        }
    }

    // A number; `integer` tells whether it was written without fraction or exponent and
    // fits 64 bits, with its value in `value`.
    bool number(bool* integer, std::int64_t* value) {
        const char* start = m_p;
        if (m_p < m_end && *m_p == '-') ++m_p;
        if (m_p == m_end) return fail();
        if (*m_p == '0') {
            ++m_p;
        } else if (*m_p >= '1' && *m_p <= '9') {
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9') ++m_p;
        } else {
            return fail();
        }
        bool plain = true;
        if (m_p < m_end && *m_p == '.') {
            plain = false;
            ++m_p;
            if (m_p == m_end || *m_p < '0' || *m_p > '9') return fail();
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9') ++m_p;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            plain = false;
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-')) ++m_p;
            if (m_p == m_end || *m_p < '0' || *m_p > '9') return fail();
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9') ++m_p;
        }
        *integer = false;
        if (plain) {
            const bool negative = *start == '-';
            std::uint64_t magnitude = 0;
            bool fits = true;
            for (const char* d = start + (negative ? 1 : 0); d < m_p; ++d) {
                const auto digit = std::uint64_t(*d - '0');
                if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                    fits = false;
                    break;
                }
                magnitude = magnitude * 10 + digit;
            }
            const std::uint64_t limit =
                std::uint64_t(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
            if (fits && magnitude <= limit) {
                *integer = true;
                *value = negative ? std::int64_t(0 - magnitude) : std::int64_t(magnitude);
            }
        }
        return true;
    }

    bool literal(std::string_view word) {
        if (std::size_t(m_end - m_p) < word.size() || std::string_view(m_p, word.size()) != word)
            return fail();
        m_p += word.size();
        return true;
    }

    bool skipValue(int depth) {
        if (depth > kDepthLimit) return fail();
        skipSpace();
        if (m_p == m_end) return fail();
        switch (*m_p) {
            case '"':
                return string(nullptr);
            case 't':
                return literal("true");
            case 'f':
                return literal("false");
            case 'n':
                return literal("null");
            case '[':
            case '{': {
                const bool object = *m_p == '{';
                const char close = object ? '}' : ']';
                ++m_p;
                skipSpace();
                if (m_p < m_end && *m_p == close) {
                    ++m_p;
                    return true;
                }
                for (;;) {
                    if (object) {
                        skipSpace();
                        if (m_p == m_end || *m_p != '"' || !string(nullptr)) return fail();
                        skipSpace();
                        if (m_p == m_end || *m_p != ':') return fail();
                        ++m_p;
                    }
                    if (!skipValue(depth + 1)) return false;
                    skipSpace();
                    if (m_p == m_end) return fail();
                    if (*m_p == ',') {
                        ++m_p;
                        continue;
                    }
                    if (*m_p != close) return fail();
                    ++m_p;
                    return true;
                }
            }
            default: {
                bool integer = false;
                std::int64_t value = 0;
                return number(&integer, &value);
            }
        }
    }

    // A list of texts: an array of strings, one string, or null. `valid` is false for
    // anything else; the value is read through either way.
    bool texts(std::vector<std::string>* out, bool allowSingle, bool* valid) {
        out->clear();
        *valid = true;
        skipSpace();
        if (m_p == m_end) return fail();
        if (*m_p == '"' && allowSingle) {
            out->emplace_back();
            return string(&out->back());
        }
        if (*m_p == 'n' && allowSingle) return literal("null");
        if (*m_p != '[') {
            *valid = false;
            return skipValue(2);
        }
        ++m_p;
        skipSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            return true;
        }
        for (;;) {
            skipSpace();
            if (m_p < m_end && *m_p == '"') {
                out->emplace_back();
                if (!string(&out->back())) return false;
            } else {
                *valid = false;
                if (!skipValue(3)) return false;
            }
            skipSpace();
            if (m_p == m_end) return fail();
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p != ']') return fail();
            ++m_p;
            return true;
        }
    }

    // At '{': one recipe, or nullptr when the element breaks the rules (m_ok tells whether
    // the JSON itself was sound). A key written twice counts as its last value.
    RecipePtr readRecipe() {
        ++m_p;
        bool hasId = false, hasTitle = false, hasCategories = false;
        bool productsOk = true, stepsOk = true;
        std::int64_t id = 0;
        std::string title, key;
        std::vector<std::string> products, steps, categories;
        skipSpace();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            return nullptr;
        }
        for (;;) {
            skipSpace();
            key.clear();
            if (m_p == m_end || *m_p != '"' || !string(&key)) return fail(), nullptr;
            skipSpace();
            if (m_p == m_end || *m_p != ':') return fail(), nullptr;
            ++m_p;
            skipSpace();
            if (m_p == m_end) return fail(), nullptr;
            bool sound = true;
            if (key == "id") {
                hasId = false;
                if (*m_p == '-' || (*m_p >= '0' && *m_p <= '9')) {
                    bool integer = false;
                    sound = number(&integer, &id);
                    hasId = integer;
                } else {
                    sound = skipValue(2);
                }
            } else if (key == "title") {
                hasTitle = *m_p == '"';
                title.clear();
                sound = hasTitle ? string(&title) : skipValue(2);
            } else if (key == "products") {
                sound = texts(&products, true, &productsOk);
            } else if (key == "steps") {
                sound = texts(&steps, true, &stepsOk);
            } else if (key == "categories") {
                sound = texts(&categories, false, &hasCategories);
            } else {
                sound = skipValue(2);
            }
            if (!sound) return fail(), nullptr;
            skipSpace();
            if (m_p == m_end) return fail(), nullptr;
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p != '}') return fail(), nullptr;
            ++m_p;
            break;
        }
        if (!hasId || !hasTitle || !hasCategories || !productsOk || !stepsOk) return nullptr;
        for (std::string& name : categories) std::replace(name.begin(), name.end(), '_', ' ');
        auto recipe = std::make_shared<Recipe>();
        recipe->id = id;
        recipe->title = std::move(title);
        recipe->products =
            products.empty() ? std::vector<std::string>{"null"} : std::move(products);
        recipe->steps = steps.empty() ? std::vector<std::string>{"null"} : std::move(steps);
        recipe->categories = varn::Value::textList(std::move(categories));
        return recipe;
    }

    const char* m_p;
    const char* m_end;
    bool m_ok = true;
};

}  // namespace

BookReading readRecipeBook(const QByteArray& json) {
    return BookParser(json).read();
}

}  // namespace recipes

}  // namespace pantrelo
