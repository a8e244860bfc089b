#include "recipe_page_entry.h"

#include <QByteArray>

#include "recipes/import/page_text.h"
#include "recipes/import/recipe_draft.h"
#include "recipes/import/recipe_page.h"

namespace pantrelo::recipe_import::fuzz {

bool readPageBytes(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The first line doubles as an HTTP Content-Type header, so that the header's charset
    // parameter is fuzzed too.
    const QByteArray header = bytes.left(bytes.indexOf('\n') + 1).left(128);
    const QString text = decodePage(bytes, header);
    const auto recipe = readRecipePage(text);
    (void)repairJson(QStringView(text).left(65536));
    if (!recipe) return false;
    const RecipeDraft draft = makeDraft(*recipe, QStringLiteral("https://przepisy.example/x"));
    (void)countsText(static_cast<int>(draft.products.size()), draft.stepCount);
    return true;
}

}  // namespace pantrelo::recipe_import::fuzz
