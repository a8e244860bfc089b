// The texts of a web page as a reader sees them: the bytes decoded in the page's character
// set, entities decoded, tags stripped, blanks collapsed. Plain C++ on Qt Core only.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pantrelo {

namespace recipe_import {

// The page's text. The character set comes from a byte-order mark, then `contentType` (the
// HTTP header, may be empty), then a <meta charset> or <meta http-equiv> near the start;
// UTF-8 otherwise. Bytes that are not valid in it become U+FFFD.
[[nodiscard]] QString decodePage(const QByteArray& bytes, const QByteArray& contentType = {});

// The name of the character set a page declares (lower case), empty when it declares none.
[[nodiscard]] QByteArray declaredCharset(const QByteArray& bytes, const QByteArray& contentType);

// `text` with its character references decoded: named (&amp;, &oacute; ...), decimal
// (&#243;) and hexadecimal (&#xF3;). Unknown names stay as they are.
[[nodiscard]] QString decodeEntities(const QString& text);

// One line of text as a reader sees it: tags stripped, entities decoded, every run of
// blanks one space, trimmed, "((…))" made "(…)".
[[nodiscard]] QString cleanText(const QString& text);

// The same, for a text that may hold several paragraphs: line breaks and the block tags
// (<br>, <p>, <li>, <div> ...) part the lines; empty lines are left out.
[[nodiscard]] QStringList cleanLines(const QString& text);

}  // namespace recipe_import

}  // namespace pantrelo
