#include "recipes/import/page_text.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <array>

namespace pantrelo {

namespace recipe_import {

namespace {

// Bytes 0xA0 to 0xFF of ISO-8859-2 (Latin-2); below them it is ASCII and the C1 controls.
constexpr std::array<char16_t, 96> kLatin2 = {
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7, 0x00A8, 0x0160, 0x015E, 0x0164,
    0x0179, 0x00AD, 0x017D, 0x017B, 0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102,
    0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170,
    0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

// Bytes 0x80 to 0xFF of windows-1250; U+FFFD where the code page has no character.
constexpr std::array<char16_t, 128> kWindows1250 = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021, 0xFFFD, 0x2030, 0x0160, 0x2039,
    0x015A, 0x0164, 0x017D, 0x0179, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141,
    0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB,
    0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB,
    0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

// Bytes 0x80 to 0x9F of windows-1252, which browsers use for pages labelled ISO-8859-1, and
// for the numeric references in that range.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

enum class Charset { Utf8, Utf16Le, Utf16Be, Latin2, Windows1250, Windows1252, Other };

Charset charsetNamed(const QByteArray& name) {
    static const QHash<QByteArray, Charset> names = {
        {"utf-8", Charset::Utf8},
        {"utf8", Charset::Utf8},
        {"unicode-1-1-utf-8", Charset::Utf8},
        {"utf-16", Charset::Utf16Le},
        {"utf-16le", Charset::Utf16Le},
        {"utf-16be", Charset::Utf16Be},
        {"iso-8859-2", Charset::Latin2},
        {"iso8859-2", Charset::Latin2},
        {"iso_8859-2", Charset::Latin2},
        {"iso88592", Charset::Latin2},
        {"latin2", Charset::Latin2},
        {"l2", Charset::Latin2},
        {"csisolatin2", Charset::Latin2},
        {"iso-ir-101", Charset::Latin2},
        {"windows-1250", Charset::Windows1250},
        {"cp1250", Charset::Windows1250},
        {"x-cp1250", Charset::Windows1250},
        {"windows-1252", Charset::Windows1252},
        {"cp1252", Charset::Windows1252},
        {"x-cp1252", Charset::Windows1252},
        {"iso-8859-1", Charset::Windows1252},
        {"iso8859-1", Charset::Windows1252},
        {"iso_8859-1", Charset::Windows1252},
        {"latin1", Charset::Windows1252},
        {"l1", Charset::Windows1252},
        {"us-ascii", Charset::Windows1252},
        {"ascii", Charset::Windows1252},
    };
    return names.value(name, Charset::Other);
}

QString decodeSingleByte(const QByteArray& bytes, Charset charset) {
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* data = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        char16_t c = b;
        if (charset == Charset::Latin2 && b >= 0xA0)
            c = kLatin2[b - 0xA0];
        else if (charset == Charset::Windows1250 && b >= 0x80)
            c = kWindows1250[b - 0x80];
        else if (charset == Charset::Windows1252 && b >= 0x80 && b < 0xA0)
            c = kWindows1252High[b - 0x80];
        data[i] = QChar(c);
    }
    return out;
}

QString decodeWith(QStringDecoder decoder, const QByteArray& bytes) {
    return decoder.decode(bytes);
}

}  // namespace

QByteArray declaredCharset(const QByteArray& bytes, const QByteArray& contentType) {
    static const QRegularExpression headerCharset(
        QStringLiteral("charset\\s*=\\s*[\"']?\\s*([a-z0-9_:.\\-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    if (const auto m = headerCharset.match(QString::fromLatin1(contentType)); m.hasMatch())
        return m.captured(1).toLower().toLatin1();
    // Browsers look at the first kilobyte; pages with a long head put it a little later.
    static const QRegularExpression metaCharset(
        QStringLiteral("<meta[^>]*?charset\\s*=\\s*[\"']?\\s*([a-z0-9_:.\\-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString head = QString::fromLatin1(bytes.left(4096));
    if (const auto m = metaCharset.match(head); m.hasMatch())
        return m.captured(1).toLower().toLatin1();
    return {};
}

QString decodePage(const QByteArray& bytes, const QByteArray& contentType) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return decodeWith(QStringDecoder(QStringConverter::Utf16LE), bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return decodeWith(QStringDecoder(QStringConverter::Utf16BE), bytes.mid(2));
    const QByteArray name = declaredCharset(bytes, contentType);
    switch (name.isEmpty() ? Charset::Utf8 : charsetNamed(name)) {
        case Charset::Utf8:
            return QString::fromUtf8(bytes);
        case Charset::Utf16Le:
            return decodeWith(QStringDecoder(QStringConverter::Utf16LE), bytes);
        case Charset::Utf16Be:
            return decodeWith(QStringDecoder(QStringConverter::Utf16BE), bytes);
        case Charset::Latin2:
        case Charset::Windows1250:
        case Charset::Windows1252:
            return decodeSingleByte(bytes, charsetNamed(name));
        case Charset::Other:
            break;
    }
    QStringDecoder decoder(name.constData());
    return decoder.isValid() ? decodeWith(std::move(decoder), bytes) : QString::fromUtf8(bytes);
}

namespace {

const QHash<QString, char32_t>& namedEntities() {
    static const QHash<QString, char32_t> table = {
        {"amp", '&'},       {"lt", '<'},        {"gt", '>'},        {"quot", '"'},
        {"apos", '\''},     {"nbsp", 0xA0},     {"shy", 0xAD},      {"ndash", 0x2013},
        {"mdash", 0x2014},  {"minus", 0x2212},  {"hellip", 0x2026}, {"laquo", 0xAB},
        {"raquo", 0xBB},    {"lsaquo", 0x2039}, {"rsaquo", 0x203A}, {"bdquo", 0x201E},
        {"ldquo", 0x201C},  {"rdquo", 0x201D},  {"lsquo", 0x2018},  {"rsquo", 0x2019},
        {"sbquo", 0x201A},  {"bull", 0x2022},   {"middot", 0xB7},   {"deg", 0xB0},
        {"frac12", 0xBD},   {"frac14", 0xBC},   {"frac34", 0xBE},   {"frac13", 0x2153},
        {"frac23", 0x2154}, {"times", 0xD7},    {"divide", 0xF7},   {"plusmn", 0xB1},
        {"sup2", 0xB2},     {"sup3", 0xB3},     {"micro", 0xB5},    {"copy", 0xA9},
        {"reg", 0xAE},      {"trade", 0x2122},  {"euro", 0x20AC},   {"cent", 0xA2},
        {"pound", 0xA3},    {"sect", 0xA7},     {"para", 0xB6},     {"prime", 0x2032},
        {"Prime", 0x2033},  {"thinsp", 0x2009}, {"ensp", 0x2002},   {"emsp", 0x2003},
        {"zwnj", 0x200C},   {"zwj", 0x200D},    {"iexcl", 0xA1},    {"iquest", 0xBF},
        {"aogon", 0x105},   {"Aogon", 0x104},   {"cacute", 0x107},  {"Cacute", 0x106},
        {"eogon", 0x119},   {"Eogon", 0x118},   {"lstrok", 0x142},  {"Lstrok", 0x141},
        {"nacute", 0x144},  {"Nacute", 0x143},  {"oacute", 0xF3},   {"Oacute", 0xD3},
        {"sacute", 0x15B},  {"Sacute", 0x15A},  {"zacute", 0x17A},  {"Zacute", 0x179},
        {"zdot", 0x17C},    {"Zdot", 0x17B},    {"agrave", 0xE0},   {"aacute", 0xE1},
        {"acirc", 0xE2},    {"atilde", 0xE3},   {"auml", 0xE4},     {"aring", 0xE5},
        {"aelig", 0xE6},    {"ccedil", 0xE7},   {"egrave", 0xE8},   {"eacute", 0xE9},
        {"ecirc", 0xEA},    {"euml", 0xEB},     {"igrave", 0xEC},   {"iacute", 0xED},
        {"icirc", 0xEE},    {"iuml", 0xEF},     {"ntilde", 0xF1},   {"ograve", 0xF2},
        {"ocirc", 0xF4},    {"otilde", 0xF5},   {"ouml", 0xF6},     {"oslash", 0xF8},
        {"ugrave", 0xF9},   {"uacute", 0xFA},   {"ucirc", 0xFB},    {"uuml", 0xFC},
        {"yacute", 0xFD},   {"yuml", 0xFF},     {"szlig", 0xDF},    {"Agrave", 0xC0},
        {"Aacute", 0xC1},   {"Acirc", 0xC2},    {"Auml", 0xC4},     {"Ccedil", 0xC7},
        {"Eacute", 0xC9},   {"Egrave", 0xC8},   {"Iacute", 0xCD},   {"Ouml", 0xD6},
        {"Uacute", 0xDA},   {"Uuml", 0xDC},     {"ccaron", 0x10D},  {"Ccaron", 0x10C},
        {"scaron", 0x161},  {"Scaron", 0x160},  {"zcaron", 0x17E},  {"Zcaron", 0x17D},
        {"rcaron", 0x159},  {"ecaron", 0x11B},  {"half", 0xBD},     {"star", 0x2606},
        {"check", 0x2713},  {"rarr", 0x2192},   {"larr", 0x2190},   {"le", 0x2264},
        {"ge", 0x2265},     {"asymp", 0x2248},  {"ne", 0x2260},     {"frasl", 0x2044},
        {"ordm", 0xBA},     {"ordf", 0xAA},     {"curren", 0xA4},   {"brvbar", 0xA6},
        {"uml", 0xA8},      {"not", 0xAC},      {"macr", 0xAF},     {"acute", 0xB4},
        {"cedil", 0xB8},    {"sup1", 0xB9},     {"dagger", 0x2020}, {"Dagger", 0x2021},
        {"permil", 0x2030}, {"lowast", 0x2217}, {"colon", ':'},     {"comma", ','},
        {"period", '.'},    {"semi", ';'},      {"excl", '!'},      {"quest", '?'},
        {"lpar", '('},      {"rpar", ')'},      {"sol", '/'},       {"num", '#'},
        {"percnt", '%'},    {"plus", '+'},      {"equals", '='},    {"NewLine", '\n'},
        {"Tab", '\t'},      {"hyphen", 0x2010}, {"dash", 0x2010},
    };
    return table;
}

void appendCodePoint(QString& out, char32_t c) {
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c >= 0x80 && c < 0xA0) c = kWindows1252High[c - 0x80];
    if (c >= 0x10000) {
        const char32_t v = c - 0x10000;
        out += QChar(static_cast<char16_t>(0xD800 + (v >> 10)));
        out += QChar(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
        out += QChar(static_cast<char16_t>(c));
    }
}

int digitValue(QChar c, bool hex) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (hex && u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (hex && u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

bool isAsciiAlnum(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Tags that begin a new line of text where they stand.
bool isBlockTag(QStringView name) {
    static const QStringList blocks = {"br",    "p",       "div",     "li",         "ol", "ul",
                                       "dl",    "dt",      "dd",      "h1",         "h2", "h3",
                                       "h4",    "h5",      "h6",      "tr",         "td", "th",
                                       "table", "section", "article", "blockquote", "hr", "pre"};
    for (const QString& b : blocks)
        if (name.compare(b, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Removes what looks like a tag: '<' then a letter, '/', '!' or '?', up to the next '>'. A
// '<' that opens nothing ("< 5 minut") stays. Block tags become `blockBreak`.
QString stripTags(const QString& text, QChar blockBreak) {
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'<' && i + 1 < n &&
            (text[i + 1].isLetter() || text[i + 1] == u'/' || text[i + 1] == u'!' ||
             text[i + 1] == u'?')) {
            const qsizetype end = text.indexOf(u'>', i + 1);
            if (end < 0) {
                out += QStringView(text).mid(i);
                break;
            }
            qsizetype nameStart = i + 1;
            if (text[nameStart] == u'/') ++nameStart;
            qsizetype nameEnd = nameStart;
            while (nameEnd < end && isAsciiAlnum(text[nameEnd])) ++nameEnd;
            if (isBlockTag(QStringView(text).mid(nameStart, nameEnd - nameStart)))
                out += blockBreak;
            i = end;
            continue;
        }
        out += c;
    }
    return out;
}

QString collapse(const QString& line) {
    QString text = line;
    text.remove(QChar(0xAD));    // soft hyphen
    text.remove(QChar(0x200B));  // zero-width space
    text.remove(QChar(0xFEFF));
    text = text.simplified();
    // Some sites wrap notes in doubled parentheses, "((opcjonalnie))"; a reader sees one pair.
    static const QRegularExpression doubled(QStringLiteral("\\(\\(([^()]*)\\)\\)"));
    for (int round = 0; round < 8 && text.contains(QStringLiteral("((")); ++round) {
        const QString next = QString(text).replace(doubled, QStringLiteral("(\\1)"));
        if (next == text) break;
        text = next;
    }
    return text;
}

QString readerText(const QString& text, QChar blockBreak) {
    // Tags are stripped before and after decoding: texts that sites encode twice
    // ("&lt;p&gt;") hold their tags as entities.
    return stripTags(decodeEntities(stripTags(text, blockBreak)), blockBreak);
}

}  // namespace

QString decodeEntities(const QString& text) {
    if (!text.contains(u'&')) return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'&' || i + 1 >= n) {
            out += c;
            continue;
        }
        if (text[i + 1] == u'#') {
            qsizetype j = i + 2;
            const bool hex = j < n && (text[j] == u'x' || text[j] == u'X');
            if (hex) ++j;
            const qsizetype digitsStart = j;
            char32_t value = 0;
            bool overflow = false;
            while (j < n) {
                const int digit = digitValue(text[j], hex);
                if (digit < 0) break;
                if (value > 0x10FFFF)
                    overflow = true;
                else
                    value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
                ++j;
            }
            if (j == digitsStart) {
                out += c;
                continue;
            }
            appendCodePoint(out, overflow ? 0xFFFD : value);
            i = (j < n && text[j] == u';') ? j : j - 1;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && j - i <= 32 && isAsciiAlnum(text[j])) ++j;
        const QString name = text.mid(i + 1, j - i - 1);
        const auto found = namedEntities().constFind(name);
        if (name.isEmpty() || found == namedEntities().cend()) {
            out += c;
            continue;
        }
        appendCodePoint(out, *found);
        i = (j < n && text[j] == u';') ? j : j - 1;
    }
    return out;
}

QString cleanText(const QString& text) {
    return collapse(readerText(text, u' '));
}

QStringList cleanLines(const QString& text) {
    QStringList lines;
    const QString plain = readerText(text, u'\n');
    for (const QString& line :
         plain.split(QRegularExpression(QStringLiteral("[\\n\\r\\x{2028}\\x{2029}]")))) {
        QString cleaned = collapse(line);
        if (!cleaned.isEmpty()) lines << cleaned;
    }
    return lines;
}

}  // namespace recipe_import

}  // namespace pantrelo
