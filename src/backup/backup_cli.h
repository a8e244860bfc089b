// `pantrelo --export FILE` and `pantrelo --import FILE`: backups from scripts and scheduled
// tasks, without a window, on the same documents folder the application uses. The command
// line itself is read by the application (src/app/command_line.h).
#pragma once

#include <QString>

namespace pantrelo::backup {

// Writes everything in the documents folder `home` to `file`; the exit status. The result
// goes to standard output, failures to standard error.
[[nodiscard]] int exportToFile(const QString& file, const QString& home);

// Replaces everything in `home` with the backup in `file`; the exit status, as above.
[[nodiscard]] int importFromFile(const QString& file, const QString& home);

}  // namespace pantrelo::backup
