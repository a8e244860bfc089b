// The application's own font files, shipped in a "fonts" folder beside the executable.
#pragma once

#include <QString>
#include <QStringList>

// Adds every font file of `directory` to the application's fonts; returns the families
// that were added (empty when the folder is missing, which leaves the system fonts).

namespace pantrelo {

QStringList loadApplicationFonts(const QString& directory);
// The "fonts" folder beside the running executable.
QString defaultFontsDirectory();

}  // namespace pantrelo
