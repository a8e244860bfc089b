#include "recipes/import/recipe_draft.h"

#include <QRegularExpression>

#include "recipes/import/page_text.h"

namespace pantrelo {

namespace recipe_import {

namespace {

// 1 składnik, 2–4 składniki (but 12–14 składników), 5 and more składników.
QString counted(int n, const char* one, const char* few, const char* many) {
    const int tens = n % 100;
    const char* form = n == 1                                                     ? one
                       : (n % 10 >= 2 && n % 10 <= 4 && (tens < 12 || tens > 14)) ? few
                                                                                  : many;
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(form));
}

bool startsWithNumber(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^\\d+\\s*[.)]"));
    return number.match(text).hasMatch();
}

}  // namespace

QString countsText(int ingredients, int steps) {
    return counted(ingredients, "składnik", "składniki", "składników") + QStringLiteral(", ") +
           counted(steps, "krok", "kroki", "kroków");
}

RecipeDraft makeDraft(const PageRecipe& recipe, const QString& source) {
    RecipeDraft draft;
    draft.title = recipe.title;
    draft.products = recipe.ingredients;
    draft.categories = recipe.categories;
    if (draft.categories.isEmpty()) draft.categories << QStringLiteral("Inne");
    draft.stepCount = recipe.stepCount();

    // One paragraph per step; a section's name stands alone, and its steps count from 1.
    QStringList paragraphs;
    int number = 0;
    for (const Instruction& line : recipe.instructions) {
        if (line.isSection) {
            paragraphs << line.text;
            number = 0;
            continue;
        }
        ++number;
        paragraphs << (recipe.numbered && !startsWithNumber(line.text)
                           ? QStringLiteral("%1. %2").arg(number).arg(line.text)
                           : line.text);
    }
    paragraphs << QStringLiteral("Źródło: ") + source;
    draft.preparation = paragraphs.join(QStringLiteral("\n\n"));
    return draft;
}

std::optional<RecipeDraft> draftOfPage(const QByteArray& bytes, const QByteArray& contentType,
                                       const QString& address, bool fromFile) {
    const auto recipe = readRecipePage(decodePage(bytes, contentType));
    if (!recipe) return std::nullopt;
    return makeDraft(*recipe, fromFile && !recipe->url.isEmpty() ? recipe->url : address);
}

QString noRecipeMessage() {
    return QStringLiteral("Na tej stronie nie znaleziono przepisu.");
}

}  // namespace recipe_import

}  // namespace pantrelo
