// Text folded for searching: lower case, accents and Polish letters taken to their base
// letter, so that "zol" finds "żółty ser".
#pragma once

#include <QString>

namespace pantrelo {

[[nodiscard]] QString foldText(const QString& text);

}  // namespace pantrelo
