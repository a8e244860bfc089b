#include "core/search_fold.h"

namespace pantrelo {

QString foldText(const QString& text) {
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

}  // namespace pantrelo
