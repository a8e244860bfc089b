#include "recipes/import/html_scan.h"

#include "recipes/import/page_text.h"

namespace pantrelo {

namespace recipe_import {

namespace {

bool isSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool isRawTextElement(QStringView name) {
    return name == u"script" || name == u"style" || name == u"textarea" || name == u"title" ||
           name == u"xmp";
}

}  // namespace

bool HtmlToken::hasAttribute(QStringView attributeName) const {
    for (const auto& [name, value] : attributes)
        if (name == attributeName) return true;
    return false;
}

QString HtmlToken::attribute(QStringView attributeName) const {
    for (const auto& [name, value] : attributes)
        if (name == attributeName) return value;
    return {};
}

bool isVoidElement(QStringView name) {
    static const QStringView voids[] = {u"area",  u"base",   u"br",    u"col",  u"embed",
                                        u"hr",    u"img",    u"input", u"link", u"meta",
                                        u"param", u"source", u"track", u"wbr"};
    for (QStringView v : voids)
        if (name == v) return true;
    return false;
}

bool HtmlScanner::next(HtmlToken& token) {
    const qsizetype n = m_html.size();
    token = HtmlToken();
    if (!m_rawTextEnd.isEmpty()) {
        // Everything up to the matching end tag is text, whatever it holds.
        const QString end = QStringLiteral("</") + m_rawTextEnd;
        qsizetype close = m_at;
        while (true) {
            close = m_html.indexOf(end, close, Qt::CaseInsensitive);
            if (close < 0 || close + end.size() >= n) break;
            const QChar after = m_html[close + end.size()];
            if (isSpace(after) || after == u'>' || after == u'/') break;
            close += end.size();
        }
        if (close < 0) close = n;
        token.kind = HtmlToken::Kind::Text;
        token.text = m_html.mid(m_at, close - m_at).toString();
        m_at = close;
        m_rawTextEnd.clear();
        return true;
    }
    while (m_at < n) {
        if (m_html[m_at] != u'<') {
            const qsizetype lt = m_html.indexOf(u'<', m_at);
            const qsizetype end = lt < 0 ? n : lt;
            token.kind = HtmlToken::Kind::Text;
            token.text = m_html.mid(m_at, end - m_at).toString();
            m_at = end;
            return true;
        }
        if (m_at + 1 >= n) {
            token.kind = HtmlToken::Kind::Text;
            token.text = QStringLiteral("<");
            m_at = n;
            return true;
        }
        const QChar c = m_html[m_at + 1];
        if (c == u'!' || c == u'?') {
            skipMarkup();
            continue;
        }
        if (c.isLetter() || (c == u'/' && m_at + 2 < n && m_html[m_at + 2].isLetter())) {
            if (readTag(token)) return true;
            continue;
        }
        // A '<' that opens no tag is text.
        const qsizetype lt = m_html.indexOf(u'<', m_at + 1);
        const qsizetype end = lt < 0 ? n : lt;
        token.kind = HtmlToken::Kind::Text;
        token.text = m_html.mid(m_at, end - m_at).toString();
        m_at = end;
        return true;
    }
    return false;
}

void HtmlScanner::skipMarkup() {
    const qsizetype n = m_html.size();
    if (m_html.mid(m_at).startsWith(u"<!--")) {
        const qsizetype end = m_html.indexOf(u"-->", m_at + 4);
        m_at = end < 0 ? n : end + 3;
        return;
    }
    const qsizetype end = m_html.indexOf(u'>', m_at + 2);
    m_at = end < 0 ? n : end + 1;
}

bool HtmlScanner::readTag(HtmlToken& token) {
    const qsizetype n = m_html.size();
    qsizetype i = m_at + 1;
    const bool closing = m_html[i] == u'/';
    if (closing) ++i;
    const qsizetype nameStart = i;
    while (i < n && !isSpace(m_html[i]) && m_html[i] != u'>' && m_html[i] != u'/') ++i;
    token.kind = closing ? HtmlToken::Kind::EndTag : HtmlToken::Kind::StartTag;
    token.name = m_html.mid(nameStart, i - nameStart).toString().toLower();
    while (i < n) {
        while (i < n && (isSpace(m_html[i]) || m_html[i] == u'/')) {
            if (m_html[i] == u'/' && i + 1 < n && m_html[i + 1] == u'>') token.selfClosing = true;
            ++i;
        }
        if (i >= n || m_html[i] == u'>') break;
        const qsizetype attrStart = i;
        while (i < n && !isSpace(m_html[i]) && m_html[i] != u'=' && m_html[i] != u'>' &&
               !(m_html[i] == u'/' && i > attrStart))
            ++i;
        QString attrName = m_html.mid(attrStart, i - attrStart).toString().toLower();
        while (i < n && isSpace(m_html[i])) ++i;
        QString value;
        if (i < n && m_html[i] == u'=') {
            ++i;
            while (i < n && isSpace(m_html[i])) ++i;
            if (i < n && (m_html[i] == u'"' || m_html[i] == u'\'')) {
                const QChar quote = m_html[i];
                const qsizetype close = m_html.indexOf(quote, i + 1);
                const qsizetype end = close < 0 ? n : close;
                value = m_html.mid(i + 1, end - i - 1).toString();
                i = close < 0 ? n : close + 1;
            } else {
                const qsizetype valueStart = i;
                while (i < n && !isSpace(m_html[i]) && m_html[i] != u'>') ++i;
                value = m_html.mid(valueStart, i - valueStart).toString();
            }
        }
        if (!closing && !attrName.isEmpty())
            token.attributes.append({std::move(attrName), decodeEntities(value)});
    }
    m_at = i < n ? i + 1 : n;
    if (token.kind == HtmlToken::Kind::StartTag && !token.selfClosing &&
        isRawTextElement(token.name))
        m_rawTextEnd = token.name;
    return true;
}

}  // namespace recipe_import

}  // namespace pantrelo
