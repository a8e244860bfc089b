// `pantrelo --import-recipe SOURCE`: adds the recipe of a web page (an http or https
// address, or a saved page) to the user's own recipes, without a window, on the same
// documents folder the application uses.
#pragma once

#include <QString>

namespace pantrelo::recipe_cli {

// Adds the recipe of `source` (an address or a saved page's path) to the own recipes in the
// documents folder `home`; the exit status. The result goes to standard output, failures to
// standard error.
[[nodiscard]] int importRecipe(const QString& source, const QString& home);

}  // namespace pantrelo::recipe_cli
