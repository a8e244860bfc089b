// `pantrelo --export FILE` and `pantrelo --import FILE`: backups from scripts and scheduled
// tasks, without a window, on the same documents folder the application uses.
#pragma once

#include <QStringList>
#include <optional>

namespace pantrelo::backup {

// The exit status when `arguments` ask for an export or an import (after running it), none
// when they ask for neither. Messages go to standard output and standard error.
[[nodiscard]] std::optional<int> runCommandLine(const QStringList& arguments, const QString& home);

// Whether `arguments` ask for a command-line backup, so that no window system is needed.
[[nodiscard]] bool isCommandLine(int argc, char** argv);

}  // namespace pantrelo::backup
