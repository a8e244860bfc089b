// The recipe of a web page, as the page describes it for search engines in schema.org's
// Recipe vocabulary: JSON-LD first, then microdata. Nothing else of the page is read, and
// nothing of it is run or fetched. Plain C++ on Qt Core only.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace pantrelo {

namespace recipe_import {

// One line of the preparation: a step, or the name of a section of steps.
struct Instruction {
    bool isSection = false;
    QString text;
    friend bool operator==(const Instruction&, const Instruction&) = default;
};

struct PageRecipe {
    QString title;
    QStringList ingredients;
    QList<Instruction> instructions;
    bool numbered = false;  // the page gives its steps as a numbered sequence
    QStringList categories;
    QString url;  // the recipe's own address, when it names one

    [[nodiscard]] int stepCount() const;
};

// The first schema.org Recipe of the page, with its texts cleaned; none when the page holds
// none (or only in a form that cannot be read).
[[nodiscard]] std::optional<PageRecipe> readRecipePage(QStringView html);

// The JSON text of a JSON-LD block made readable: the wrapping comment or CDATA dropped,
// control characters inside strings escaped, and quotes inside strings that cannot end
// them escaped. Valid JSON comes back with the same meaning.
[[nodiscard]] QString repairJson(QStringView json);

}  // namespace recipe_import

}  // namespace pantrelo
