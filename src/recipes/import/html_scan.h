// A forgiving reader of HTML's tokens: start tags with their attributes, end tags and text.
// It builds no tree and runs nothing; the contents of <script>, <style>, <textarea> and
// <title> come as one text token each, as browsers read them.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

namespace pantrelo {

namespace recipe_import {

struct HtmlToken {
    enum class Kind { StartTag, EndTag, Text };
    Kind kind = Kind::Text;
    QString name;                               // tag name in lower case
    QList<QPair<QString, QString>> attributes;  // names in lower case, values decoded
    bool selfClosing = false;
    QString text;  // the raw text, entities not decoded

    [[nodiscard]] bool hasAttribute(QStringView attributeName) const;
    [[nodiscard]] QString attribute(QStringView attributeName) const;
};

class HtmlScanner {
public:
    explicit HtmlScanner(QStringView html) : m_html(html) {}

    // The next token; false at the end of the page.
    bool next(HtmlToken& token);

private:
    bool readTag(HtmlToken& token);
    void skipMarkup();

    QStringView m_html;
    qsizetype m_at = 0;
    QString m_rawTextEnd;  // set after a <script>-like start tag: its text comes next
};

// Elements without an end tag.
[[nodiscard]] bool isVoidElement(QStringView name);

}  // namespace recipe_import

}  // namespace pantrelo
