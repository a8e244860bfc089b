// The whole command line of `pantrelo`, read by one parser: what to do (open the window,
// back up, restore, import a recipe, show the help or the version) and the window's
// options. Reading it needs no application object, so that main() knows before making one
// whether a window system is needed at all.
#pragma once

#include <QString>
#include <QStringList>

#include "app/launch_driver.h"

namespace pantrelo {

struct CommandLine {
    enum class Action {
        Window,        // the application's window, with `launch`
        Help,          // `text` is the help
        Version,       // `text` is the name and the version
        Export,        // --export FILE: `value` is the file
        Import,        // --import FILE: `value` is the file
        ImportRecipe,  // --import-recipe SOURCE: `value` is the address or the saved page
        Refused,       // not understood: `text` says why, in Polish; exit status 2
    };
    static constexpr int kExitUsage = 2;

    Action action = Action::Window;
    QString value;
    QString text;
    LaunchOptions launch;

    // `arguments` start with the program, as QCoreApplication::arguments() does.
    [[nodiscard]] static CommandLine parse(const QStringList& arguments);
    // The arguments of main() as the parser takes them.
    [[nodiscard]] static QStringList arguments(int argc, char** argv);

    // Runs every action but the window, in a QCoreApplication the caller made: prints the
    // help, the version or the refusal, or runs the backup or the recipe import on the
    // documents folder `home`. The exit status.
    [[nodiscard]] int runWithoutWindow(const QString& home) const;
};

}  // namespace pantrelo
