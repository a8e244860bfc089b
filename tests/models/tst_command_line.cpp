// The command line: one parser for every option. What each command line asks for (the
// window with its options, a backup, a restore, a recipe import, the help, the version) and
// what is refused, with the reason in Polish; then the built binary, without any window
// system, answering --help, --version and an unknown option with the right exit status.
#include <QTemporaryDir>
#include <QTest>

#include "app/command_line.h"
#include "run_pantrelo.h"

using namespace pantrelo;

using Action = CommandLine::Action;

namespace {

// Puts the program name in front, as in a real argument list, so the rows below give only what the
// user types after it.
CommandLine parse(const QStringList& arguments) {
    return CommandLine::parse(QStringList{QStringLiteral("pantrelo")} + arguments);
}

// Every option with its value, as the help shows it.
const QStringList kOptions = {"-h, --help, -?",
                              "-v, --version",
                              "--export <plik>",
                              "--import <plik>",
                              "--import-recipe <plik|adres>",
                              "--screenshot <plik>",
                              "--size <SZERxWYS>",
                              "--section <numer>",
                              "--brightness <light|dark>",
                              "--settings",
                              "--exit-after-first-frame",
                              "--settle <ms>",
                              "--stores-tab <numer>",
                              "--store-details"};

}  // namespace

// Qt Test pairs a slot with the slot of the same name ending in _data and runs it once per row.
// The slots up to helpListsEveryOption call the parser directly; the binary ones start the built
// program and look at its exit code and output.
class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    // The values in a row must follow the order and types of these columns, and the names are
    // those QFETCH asks for.
    void actions_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("value");
        QTest::newRow("nothing") << QStringList{} << Action::Window << QString();
        QTest::newRow("help") << QStringList{"--help"} << Action::Help << QString();
        QTest::newRow("-h") << QStringList{"-h"} << Action::Help << QString();
        QTest::newRow("-?") << QStringList{"-?"} << Action::Help << QString();
        // Help overrides an otherwise complete export, and the value is then empty, not "a.json".
        QTest::newRow("help wins")
            << QStringList{"--export", "a.json", "--help"} << Action::Help << QString();
        QTest::newRow("version") << QStringList{"--version"} << Action::Version << QString();
        QTest::newRow("-v") << QStringList{"-v"} << Action::Version << QString();
        QTest::newRow("export") << QStringList{"--export", "kopia.json"} << Action::Export
                                << "kopia.json";
        // The joined form must give the same result as the two separate arguments above.
        QTest::newRow("export=") << QStringList{"--export=kopia.json"} << Action::Export
                                 << "kopia.json";
        QTest::newRow("import") << QStringList{"--import", "kopia.json"} << Action::Import
                                << "kopia.json";
        QTest::newRow("import-recipe") << QStringList{"--import-recipe", "https://example.org/a"}
                                       << Action::ImportRecipe << "https://example.org/a";
        // Qt's own options stay for QApplication to take.
        QTest::newRow("toolkit option")
            << QStringList{"-platform", "offscreen", "--size", "600x400"} << Action::Window
            << QString();
        // A stray argument does not stop the window from opening, unlike beside --export, where
        // refusals_data expects a second file to be refused.
        QTest::newRow("a positional argument is left alone")
            << QStringList{"plik.txt"} << Action::Window << QString();
    }

    void actions() {
        QFETCH(QStringList, arguments);
        QFETCH(Action, action);
        QFETCH(QString, value);
        const CommandLine line = parse(arguments);
        // Prints line.text on failure, which for a refused command line holds the reason.
        QVERIFY2(line.action == action, qPrintable(line.text));
        QCOMPARE(line.value, value);
    }

    // The texts are compared whole. General mistakes end with the pointer to --help, while misuse
    // of the backup or recipe options brings the usage line of that option instead. None ends in a
    // line break; the binary adds it when printing.
    void refusals_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("text");
        const QString seeHelp = "\nZobacz: pantrelo --help";
        const QString backupUsage =
            "pantrelo: użycie: pantrelo --export PLIK | pantrelo --import PLIK";
        const QString recipeUsage = "użycie: pantrelo --import-recipe PLIK|ADRES";
        QTest::newRow("unknown") << QStringList{"--bogus"}
                                 << "pantrelo: nieznana opcja: --bogus" + seeHelp;
        // Unknown options are gathered into one message in the order typed, with the plural
        // wording.
        QTest::newRow("two unknown")
            << QStringList{"--bogus", "-x"} << "pantrelo: nieznane opcje: --bogus, -x" + seeHelp;
        // Only --sise is named. The 600x400 after it counts as a positional argument, which is not
        // reported.
        QTest::newRow("unknown beside a known one")
            << QStringList{"--settings", "--sise", "600x400"}
            << "pantrelo: nieznana opcja: --sise" + seeHelp;
        QTest::newRow("no value") << QStringList{"--size"}
                                  << "pantrelo: opcja --size wymaga wartości (SZERxWYS)" + seeHelp;
        QTest::newRow("a value for a switch")
            << QStringList{"--settings=tak"}
            << "pantrelo: opcja --settings nie przyjmuje wartości" + seeHelp;
        // A missing file brings the backup usage, not the "wymaga wartości" wording that --size
        // gets for the same mistake.
        QTest::newRow("export without a file") << QStringList{"--export"} << backupUsage;
        QTest::newRow("import without a file") << QStringList{"--import"} << backupUsage;
        QTest::newRow("export and import")
            << QStringList{"--export", "a.json", "--import", "b.json"} << backupUsage;
        QTest::newRow("export of two files")
            << QStringList{"--export", "a.json", "b.json"} << backupUsage;
        // A backup runs without a window, so even a well-formed window option beside it is
        // refused.
        QTest::newRow("export with a window option")
            << QStringList{"--export", "a.json", "--size", "600x400"} << backupUsage;
        QTest::newRow("recipe without a source") << QStringList{"--import-recipe"} << recipeUsage;
        QTest::newRow("recipe after another option")
            << QStringList{"--settings", "--import-recipe", "a.html"} << recipeUsage;
        // With both tasks on one line, the recipe usage is the one shown.
        QTest::newRow("recipe and export")
            << QStringList{"--import-recipe", "a.html", "--export", "b.json"} << recipeUsage;
    }

    void refusals() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, text);
        const CommandLine line = parse(arguments);
        QVERIFY(line.action == Action::Refused);
        QCOMPARE(line.text, text);
    }

    // Gives all window options in one command line, so that one taking another's value would show,
    // then checks what stays when none is given.
    void windowOptions() {
        const LaunchOptions options =
            parse({"--screenshot", "okno.png", "--size", "600x400", "--section", "2",
                   "--brightness", "dark", "--settings", "--exit-after-first-frame", "--settle",
                   "50", "--stores-tab", "1", "--store-details"})
                .launch;
        QCOMPARE(options.screenshotPath, QString("okno.png"));
        QCOMPARE(options.size, QSize(600, 400));
        QCOMPARE(options.section, 2);
        // Three states: true for dark, false for light, and no value when the option is absent.
        QCOMPARE(options.dark, std::optional<bool>(true));
        QVERIFY(options.openSettings);
        QVERIFY(options.exitAfterFirstFrame);
        QCOMPARE(options.settleMs, 50);
        QCOMPARE(options.storesTab, 1);
        QVERIFY(options.storeDetails);

        // Without options the size is invalid and the section is -1, so neither can be mistaken
        // for something the user asked for.
        const LaunchOptions none = parse({}).launch;
        QVERIFY(!none.size.isValid());
        QVERIFY(!none.dark.has_value());
        QCOMPARE(none.section, -1);
        QVERIFY(!none.exitAfterFirstFrame);
        // Checked apart from the default, because false must still count as a choice made.
        QCOMPARE(parse({"--brightness", "light"}).launch.dark, std::optional<bool>(false));
    }

    // Each option the help lists is one the parser takes, and the help lists all of them.
    void helpListsEveryOption() {
        const QString help = parse({"--help"}).text;
        QVERIFY(help.startsWith("Użycie: pantrelo [opcje]\n"));
        for (const QString& option : kOptions) {
            // The line break and indent in front and the two spaces behind tie the match to a
            // whole entry of the option column, so a mention inside a description does not count.
            QVERIFY2(help.contains("\n  " + option + "  "), qPrintable(option));
            // Takes the first spelling: "-h, --help, -?" gives "-h," and then "-h", and "--size
            // <SZERxWYS>" gives "--size".
            const QString name = option.section(' ', 0, 0).remove(',');
            const bool takesValue = option.contains('<');
            // "1" serves as the value for all of them, even for --size and --brightness, whose
            // usual values look different; the parser is expected not to refuse it.
            const CommandLine line = parse(takesValue ? QStringList{name, "1"} : QStringList{name});
            QVERIFY2(line.action != Action::Refused, qPrintable(line.text));
        }
        // The other direction: an option added to the help but not to kOptions makes the counts
        // differ.
        QCOMPARE(help.count("\n  -"), kOptions.size());
        // Qt's own options are let through by the parser but must not appear in the help.
        QVERIFY(!help.contains("platform"));
    }

    // A refusal exits with 2 and writes only to the error output; the version exits with 0 and
    // writes only to the standard one. PANTRELO_VERSION must be a quoted literal, as it is joined
    // to the text around it.
    void binary_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("version") << QStringList{"--version"} << 0
                                 << QString("Pantrelo " PANTRELO_VERSION "\n") << QString();
        QTest::newRow("unknown option")
            << QStringList{"--nieznana"} << 2 << QString()
            << QString("pantrelo: nieznana opcja: --nieznana\nZobacz: pantrelo --help\n");
        QTest::newRow("export without a file")
            << QStringList{"--export"} << 2 << QString()
            << QString("pantrelo: użycie: pantrelo --export PLIK | pantrelo --import PLIK\n");
    }

    void binary() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        // Each row gets its own empty directory, removed when the slot returns, so no run sees
        // files left by another.
        const QTemporaryDir home;
        const Run run = runPantrelo(home.path(), arguments);
        QCOMPARE(run.exitCode, exitCode);
        // QTEST compares with the named column of the current row, which is why out and err are
        // not fetched above.
        QTEST(run.out, "out");
        QTEST(run.err, "err");
    }

    // Not a row of the table, because the expected text comes from the parser itself. The program
    // must print exactly that text and one line break.
    void binaryHelp() {
        const QTemporaryDir home;
        const Run run = runPantrelo(home.path(), {"--help"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out, parse({"--help"}).text + "\n");
        for (const QString& option : kOptions)
            QVERIFY2(run.out.contains(option), qPrintable(option));
    }
};

// Starts the tests with a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"
