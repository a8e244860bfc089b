/*
 * Turns the program's arguments into a CommandLine and carries out the runs that need no window.
 * The argument list is decoded first, then parsed into an action with its text, its single value
 * or the launch options of a window; runWithoutWindow() acts on that result afterwards. Parsing
 * prints nothing and never ends the process: a refusal comes back as an ordinary result carrying
 * its Polish message. One list of options feeds the parser, the help and the wording of refusals,
 * so the three agree on names and on which options take a value.
 */
#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <algorithm>

#include "app/recipe_import_cli.h"
#include "backup/backup_cli.h"
#include "core/terminal.h"

namespace pantrelo {

namespace {

// Takes a bare name, as Qt reports it: "h" becomes "-h" and "help" becomes "--help".
QString dashed(const QString& name) {
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// The help in Polish: QCommandLineParser's own texts are English.
QString helpText(const QList<QCommandLineOption>& options) {
    QString text = QStringLiteral(
        "Użycie: pantrelo [opcje]\n"
        "Pantrelo: listy zakupów, przepisy i sklepy w pobliżu.\n"
        "Bez opcji otwiera okno aplikacji.\n\nOpcje:");
    QList<QPair<QString, QString>> rows;
    // The width of the left column, in QString characters. Hidden options are skipped before they
    // are measured, so they cannot widen it. The longest shown entry is "--import-recipe
    // <plik|adres>", which makes it 28.
    qsizetype width = 0;
    for (const QCommandLineOption& option : options) {
        if (option.flags().testFlag(QCommandLineOption::HiddenFromHelp)) continue;
        QStringList names;
        for (const QString& name : option.names()) names << dashed(name);
        QString left = names.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty()) left += QStringLiteral(" <%1>").arg(option.valueName());
        width = std::max(width, left.size());
        rows.append({left, option.description()});
    }
    // A negative field width makes arg() pad on the right, so the descriptions line up: "--size
    // <SZERxWYS>" has 17 characters and gets 11 spaces to reach 28. This needs a second pass, as
    // the width is known only after all options are measured.
    for (const auto& [left, description] : rows)
        text += QStringLiteral("\n  %1  %2").arg(left, -static_cast<int>(width)).arg(description);
    return text;
}

// The options of Qt itself, which QApplication takes out of the arguments of a window run.
// Accepted here so that they are not refused as unknown; not listed in the help.
QList<QCommandLineOption> toolkitOptions() {
    QList<QCommandLineOption> options;
    // The value name is what makes the parser take the next argument as the option's value.
    // Without it, "xcb" in "-platform xcb" would be left over as a positional argument.
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin",
                             "qmljsdebugger", "qwindowgeometry", "qwindowicon", "qwindowtitle",
                             "session", "style", "stylesheet", "display"})
        options.append(
            QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("wartość")));
    // These are plain switches: with no value name, the argument after them is read on its own.
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb"})
        options.append(QCommandLineOption(QString::fromLatin1(name), QString()));
    // The flag that helpText() looks for when it leaves an option out.
    for (QCommandLineOption& option : options) option.setFlags(QCommandLineOption::HiddenFromHelp);
    return options;
}

const QString kBackupUsage =
    QStringLiteral("pantrelo: użycie: pantrelo --export PLIK | pantrelo --import PLIK");
const QString kRecipeUsage = QStringLiteral("użycie: pantrelo --import-recipe PLIK|ADRES");

// The text travels in the result and is written by runWithoutWindow(), which also supplies the
// exit status.
CommandLine refused(const QString& text) {
    CommandLine line;
    line.action = CommandLine::Action::Refused;
    line.text = text;
    return line;
}

CommandLine refusedWithHelp(const QString& reason) {
    return refused(QStringLiteral("pantrelo: %1\nZobacz: pantrelo --help").arg(reason));
}

// What a failed parse is told as. QCommandLineParser's error texts are English, so the
// reason is found again here: an unknown option, a value missing at the end, or a value
// given to an option that takes none.
CommandLine refusalOf(const QCommandLineParser& parser, const QStringList& arguments,
                      const QList<QCommandLineOption>& options) {
    // Looked at first, because the parser goes on past an unknown option and collects them all:
    // "--foo --bar" is told as "nieznane opcje: --foo, --bar". The names come without their
    // dashes, so a typed "-foo" is shown as "--foo".
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        QStringList names;
        for (const QString& name : unknown) names << dashed(name);
        return refusedWithHelp((names.size() == 1 ? QStringLiteral("nieznana opcja: %1")
                                                  : QStringLiteral("nieznane opcje: %1"))
                                   .arg(names.join(QStringLiteral(", "))));
    }
    // Finds the declared option an argument refers to, or null: "--size=800x600" loses its dashes
    // and everything from "=" on, and is looked up as "size". The pointer leads into the caller's
    // list and is valid only as long as that list is.
    const auto named = [&](const QString& argument) -> const QCommandLineOption* {
        QString name = argument;
        while (name.startsWith(QLatin1Char('-'))) name.remove(0, 1);
        name = name.section(QLatin1Char('='), 0, 0);
        for (const QCommandLineOption& option : options)
            if (option.names().contains(name)) return &option;
        return nullptr;
    };
    // The first argument is the program's name, so a list of one has no last option to look at.
    const QString last = arguments.size() > 1 ? arguments.last() : QString();
    // An option that wants a value takes whatever argument follows, so the value can be missing
    // only at the end. For "pantrelo --size" the last argument names an option with a value name
    // and has no "=", which gives "opcja --size wymaga wartości (SZERxWYS)". With "--size=" a
    // value was given, though an empty one.
    if (const QCommandLineOption* option = named(last);
        option && !option->valueName().isEmpty() && !last.contains(QLatin1Char('='))) {
        const QString name = option->names().constLast();
        // The runs without a window answer with their whole usage line instead of the general
        // wording.
        if (name == QLatin1String("import-recipe")) return refused(kRecipeUsage);
        if (name == QLatin1String("export") || name == QLatin1String("import"))
            return refused(kBackupUsage);
        return refusedWithHelp(
            QStringLiteral("opcja %1 wymaga wartości (%2)").arg(dashed(name), option->valueName()));
    }
    for (const QString& argument : arguments.mid(1)) {
        const QCommandLineOption* option = named(argument);
        // The leading dash is required because named() also matches words without one, such as a
        // file called "version=1". Typed as "--version=1" it names an option without a value name
        // and is refused here.
        if (argument.startsWith(QLatin1Char('-')) && argument.contains(QLatin1Char('=')) &&
            option && option->valueName().isEmpty())
            return refusedWithHelp(QStringLiteral("opcja %1 nie przyjmuje wartości")
                                       .arg(dashed(option->names().constLast())));
    }
    // For a failure that fits none of the cases above, the parser's own text is passed on as it
    // is.
    return refusedWithHelp(parser.errorText());
}

}  // namespace

// Decodes with the system's local encoding, so that file names with Polish letters survive. It
// needs no application object. The program's name stays first, as parse() expects.
QStringList CommandLine::arguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// The order of the checks decides between options given together: a failed parse comes before
// everything, then help, version, the recipe import, the backup runs and last the window. So
// "--help --export plik" only shows the help.
CommandLine CommandLine::parse(const QStringList& arguments) {
    const QCommandLineOption help(
        {QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
        QStringLiteral("Pokazuje tę pomoc."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Pokazuje wersję Pantrelo."));
    const QCommandLineOption exportData(
        QStringLiteral("export"),
        QStringLiteral("Zapisuje kopię zapasową wszystkich danych do pliku, bez okna."),
        QStringLiteral("plik"));
    const QCommandLineOption importData(
        QStringLiteral("import"),
        QStringLiteral("Zastępuje wszystkie dane kopią zapasową z pliku, bez okna; nie działa, "
                       "gdy Pantrelo jest otwarte."),
        QStringLiteral("plik"));
    const QCommandLineOption importRecipe(
        QStringLiteral("import-recipe"),
        QStringLiteral("Dodaje do własnych przepisów przepis ze strony (adres http:// lub "
                       "https://) albo z zapisanej strony (.html, .htm), bez okna; nie działa, "
                       "gdy Pantrelo jest otwarte."),
        QStringLiteral("plik|adres"));
    // The window's options, for the tools that start it without a person at the keyboard
    // (the screenshot script, the start-up benchmark).
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Zapisuje obraz okna jako PNG i kończy."),
                                        QStringLiteral("plik"));
    const QCommandLineOption size(QStringLiteral("size"),
                                  QStringLiteral("Rozmiar okna w pikselach logicznych."),
                                  QStringLiteral("SZERxWYS"));
    const QCommandLineOption section(
        QStringLiteral("section"),
        QStringLiteral("Pokazywana sekcja: 0 (przepisy), 1 (listy) albo 2 (sklepy)."),
        QStringLiteral("numer"));
    const QCommandLineOption brightness(
        QStringLiteral("brightness"), QStringLiteral("Przyjmuje jasny albo ciemny motyw systemu."),
        QStringLiteral("light|dark"));
    const QCommandLineOption settings(QStringLiteral("settings"),
                                      QStringLiteral("Otwiera ustawienia."));
    const QCommandLineOption firstFrame(
        QStringLiteral("exit-after-first-frame"),
        QStringLiteral("Wypisuje czas pierwszej klatki i szczytowe zużycie pamięci, po czym "
                       "kończy."));
    const QCommandLineOption settle(QStringLiteral("settle"),
                                    QStringLiteral("Ile milisekund czekać przed zrzutem okna."),
                                    QStringLiteral("ms"));
    const QCommandLineOption storesTab(
        QStringLiteral("stores-tab"),
        QStringLiteral("Karta sekcji sklepów: 0 (mapa), 1 (lista) albo 2 (ulubione)."),
        QStringLiteral("numer"));
    const QCommandLineOption storeDetails(
        QStringLiteral("store-details"),
        QStringLiteral("Otwiera szczegóły pierwszego znalezionego sklepu."));
    // An option must be in this list to be recognised; one declared above but left out would be
    // refused as unknown. The order here is the order of the help.
    const QList<QCommandLineOption> all =
        QList<QCommandLineOption>{help,       version, exportData, importData,  importRecipe,
                                  screenshot, size,    section,    brightness,  settings,
                                  firstFrame, settle,  storesTab,  storeDetails} +
        toolkitOptions();

    QCommandLineParser parser;
    // Qt's own options are written with one dash (-platform xcb).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(all);
    // parse() only reports a failure, whereas process() would print its own English text and end
    // the program.
    if (!parser.parse(arguments)) return refusalOf(parser, arguments, all);

    CommandLine line;
    if (parser.isSet(help)) {
        line.action = Action::Help;
        line.text = helpText(all);
        return line;
    }
    if (parser.isSet(version)) {
        line.action = Action::Version;
        line.text = QStringLiteral("Pantrelo %1").arg(QStringLiteral(PANTRELO_VERSION));
        return line;
    }
    // The runs without a window take their one value and nothing else.
    const bool alone = parser.optionNames().size() == 1 && parser.positionalArguments().isEmpty();
    if (parser.isSet(importRecipe)) {
        // optionNames() repeats an option given twice, so "--export a --export b" counts two and
        // is refused, as are "--export a b" for its positional argument and "--export a -platform
        // xcb" for the second option.
        if (!alone) return refused(kRecipeUsage);
        line.action = Action::ImportRecipe;
        line.value = parser.value(importRecipe);
        return line;
    }
    if (parser.isSet(exportData) || parser.isSet(importData)) {
        if (!alone) return refused(kBackupUsage);
        // Only one of the two can be set here: together they make two option names, which the
        // check above has refused.
        const bool exports = parser.isSet(exportData);
        line.action = exports ? Action::Export : Action::Import;
        line.value = parser.value(exports ? exportData : importData);
        return line;
    }

    // A reference into the result, so the assignments below fill the line that is returned. The
    // action is not assigned on this path and keeps the value a new CommandLine starts with.
    LaunchOptions& options = line.launch;
    // Without the option, value() gives an empty string.
    options.screenshotPath = parser.value(screenshot);
    if (parser.isSet(size)) {
        // "800x600" splits into "800" and "600" and becomes QSize(800, 600). The split is
        // case-sensitive: "800X600" stays one part and leaves the size as it was.
        const QStringList parts = parser.value(size).split(QLatin1Char('x'));
        if (parts.size() == 2) options.size = QSize(parts[0].toInt(), parts[1].toInt());
    }
    if (parser.isSet(section)) options.section = parser.value(section).toInt();
    // Assigned only when the option is given, so its absence remains distinct from "light". "dark"
    // gives true and every other value false.
    if (parser.isSet(brightness)) options.dark = parser.value(brightness) == QLatin1String("dark");
    options.openSettings = parser.isSet(settings);
    options.exitAfterFirstFrame = parser.isSet(firstFrame);
    if (parser.isSet(settle)) options.settleMs = parser.value(settle).toInt();
    if (parser.isSet(storesTab)) options.storesTab = parser.value(storesTab).toInt();
    options.storeDetails = parser.isSet(storeDetails);
    return line;
}

// Returns the process's exit status: 0 after help or version, and whatever the export or import
// returns for the others. `home` matters only to those three.
int CommandLine::runWithoutWindow(const QString& home) const {
    switch (action) {
        case Action::Help:
        case Action::Version:
            Terminal::say(text);
            return 0;
        case Action::Export:
            return pantrelo::backup::exportToFile(value, home);
        case Action::Import:
            return pantrelo::backup::importFromFile(value, home);
        case Action::ImportRecipe:
            return pantrelo::recipe_cli::importRecipe(value, home);
        // Both leave the switch for the failure below: a refusal tells its stored text, and a
        // window action that ends up here is told that it needs a window. Either way the status is
        // kExitUsage.
        case Action::Refused:
        case Action::Window:
            break;
    }
    Terminal::fail(action == Action::Refused
                       ? text
                       : QStringLiteral("pantrelo: to polecenie otwiera okno; uruchom "
                                        "pantrelo bez opcji wiersza poleceń."));
    return kExitUsage;
}

}  // namespace pantrelo
