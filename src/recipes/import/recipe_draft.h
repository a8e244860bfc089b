// A page's recipe as the recipe editor takes it: the title, the ingredient lines, one
// preparation text and the categories, with the address it came from as the text's last line.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "recipes/import/recipe_page.h"

namespace pantrelo {

namespace recipe_import {

struct RecipeDraft {
    QString title;
    QStringList products;
    QString preparation;     // the editor's one text: paragraphs, then "Źródło: <address>"
    QStringList categories;  // never empty: "Inne" when the page names none
    int stepCount = 0;
};

[[nodiscard]] RecipeDraft makeDraft(const PageRecipe& recipe, const QString& source);

// The draft of a page's recipe, none when the page holds none. A saved page names the
// recipe's own address when it gives one, its file otherwise.
[[nodiscard]] std::optional<RecipeDraft> draftOfPage(const QByteArray& bytes,
                                                     const QByteArray& contentType,
                                                     const QString& address, bool fromFile);

// What the user is told about a page without a recipe.
[[nodiscard]] QString noRecipeMessage();

// "7 składników, 5 kroków", in the Polish forms of the numbers.
[[nodiscard]] QString countsText(int ingredients, int steps);

}  // namespace recipe_import

}  // namespace pantrelo
