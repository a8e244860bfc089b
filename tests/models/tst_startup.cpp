// Start-up in a temporary documents directory: the three boxes on a first start, and the
// clear failure when another process holds a box's lock.
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include <QSignalSpy>

#include "app/app_runtime.h"
#include "core/message_host_key.h"
#include "core/model_registry.h"
#include "core/save_status.h"
#include "platform/platform_brightness.h"
#include "records/list_records.h"
#include "settings/settings_model.h"
#include "test_support.h"

using namespace pantrelo;

namespace {

const QStringList kBoxFiles = {"grocerylists.varn", "stores.varn", "lastopenedlist.varn"};
const QStringList kLockFiles = {"grocerylists.lock", "stores.lock", "lastopenedlist.lock"};

// Child mode: opens one box in `dir` and holds it (and its lock) until stdin closes.
int holdBox(const char* dir, const char* box) {
    varn::ManualExecutor executor;
    varn::BoxStore store(executor);
    store.init(dir);
    try {
        varn::waitFor(executor, store.openBox(box));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "could not hold %s: %s\n", box, e.what());
        return 3;
    }
    std::puts("held");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

// Another process holding `box` open in `dir` until it is destroyed.
class Holder {
public:
    Holder(const QString& dir, const QString& box) {
        m_process.setProgram(QCoreApplication::applicationFilePath());
        m_process.setArguments({QStringLiteral("--hold-box"), dir, box});
        m_process.start();
        m_held = m_process.waitForReadyRead(20000) && m_process.readLine().trimmed() == "held";
    }
    ~Holder() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) m_process.kill();
    }
    [[nodiscard]] bool held() const { return m_held; }

private:
    QProcess m_process;
    bool m_held = false;
};

// The window's message strip, as the key sees it: show(text, duration, action).
class FakeMessageHost : public QObject {
    Q_OBJECT

public:
    QStringList texts;
    Q_INVOKABLE void show(const QVariant& text, const QVariant&, const QVariant&) {
        texts.append(text.toString());
    }
    Q_INVOKABLE void hide() {}

signals:
    void actionTriggered();
};

QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void aFirstStartCreatesThreeEmptyBoxes() {
        EventLoopStore s(dir());
        QCOMPARE(startBoxStore(s.store, dir()), std::nullopt);
        // "groceryLists" holds GroceryList records only, the other two any value.
        QCOMPARE(s.store.box<pantrelo::GroceryList>("groceryLists").length(), 0u);
        for (const char* box : {"stores", "lastOpenedList"}) {
            QVERIFY2(s.store.isBoxOpen(box), box);
            QCOMPARE(s.store.box(box)->length(), 0u);
        }
        QVERIFY_THROWS_EXCEPTION(varn::VarnError, (void)s.store.box("groceryLists"));
        for (const QString& lock : kLockFiles) QVERIFY(QFile::exists(dir() + "/" + lock));
        s.close();
        QCOMPARE(entries(dir()),
                 QStringList({"grocerylists.varn", "lastopenedlist.varn", "stores.varn"}));
        for (const QString& file : kBoxFiles) QCOMPARE(fileSize(dir(), file), 0);
    }

    // The home is the documents directory itself, as the platform reports it.
    void theHomeIsTheDocumentsDirectory() {
        const QString documents = documentsDirectory();
        QCOMPARE(documents, QDir(m_home.path()).filePath("Documents"));
        AppRuntime runtime(std::make_unique<ManualBrightness>(), Configuration());
        QCOMPARE(runtime.start(documents), std::nullopt);
        QCOMPARE(runtime.store().homeDirectory(), documents.toStdString());
        QVERIFY(runtime.models().isDeclared<SettingsModel>());
        runtime.shutdown();
        for (const QString& file : kBoxFiles) QVERIFY(QFile::exists(documents + "/" + file));
    }

    void withoutADocumentsDirectoryNothingIsOpened() {
        EventLoopStore s(dir());
        const auto failure = startBoxStore(s.store, QString());
        QVERIFY(failure);
        QCOMPARE(failure->kind, StartupFailure::Kind::NoDocumentsDirectory);
        QVERIFY(!failure->userMessage().isEmpty());
        QVERIFY(!s.store.isBoxOpen("groceryLists"));
        QVERIFY(entries(dir()).isEmpty());
    }

    // Whichever box another process holds, start-up stops there, says why, and leaves no
    // box of its own open or written.
    void aHeldLockStopsStartUp_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("filesAfter");
        QTest::newRow("groceryLists")
            << "groceryLists" << QStringList{"grocerylists.lock", "grocerylists.varn"};
        QTest::newRow("stores") << "stores"
                                << QStringList{"grocerylists.varn", "stores.lock", "stores.varn"};
        QTest::newRow("lastOpenedList") << "lastOpenedList"
                                        << QStringList{"grocerylists.varn", "lastopenedlist.lock",
                                                       "lastopenedlist.varn", "stores.varn"};
    }
    void aHeldLockStopsStartUp() {
        QFETCH(QString, box);
        QFETCH(QStringList, filesAfter);
        Holder holder(dir(), box);
        QVERIFY(holder.held());

        AppRuntime runtime(std::make_unique<ManualBrightness>(), Configuration());
        const auto failure = runtime.start(dir());
        QVERIFY(failure);
        QCOMPARE(failure->kind, StartupFailure::Kind::AlreadyRunning);
        QCOMPARE(failure->box, box);
        QVERIFY2(failure->reason.contains("lock failed"), qPrintable(failure->reason));
        QVERIFY(failure->consoleText().contains(box));
        QCOMPARE(failure->userMessage(),
                 QStringLiteral("Pantrelo jest już uruchomione. Zamknij otwarte okno aplikacji i "
                                "spróbuj ponownie."));
        QVERIFY(!runtime.models().isDeclared<SettingsModel>());
        // Only the holder's lock remains; the boxes opened before it are closed, empty.
        QCOMPARE(entries(dir()), filesAfter);
        for (const QString& file : kBoxFiles)
            if (QFile::exists(dir() + "/" + file)) QCOMPARE(fileSize(dir(), file), 0);
    }

    // The application itself: a second one prints the reason, shows its message, and exits
    // with a failure status, writing nothing.
    void aSecondApplicationExitsWithTheReason() {
        const QString documents = QDir(m_home.path()).filePath("Documents");
        QVERIFY(QDir().mkpath(documents));
        Holder holder(documents, "groceryLists");
        QVERIFY(holder.held());
        const QStringList before = entries(documents);

        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home.path());
        env.insert("XDG_CONFIG_HOME", m_home.path() + "/.config");
        env.insert("XDG_CACHE_HOME", m_home.path() + "/.cache");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        app.setProcessEnvironment(env);
        const QString shot = dir() + "/message.png";
        app.start(PANTRELO_BINARY, {"--screenshot", shot, "--settle", "100"});
        QVERIFY(app.waitForFinished(60000));
        const QString err = QString::fromUtf8(app.readAllStandardError());
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 1);
        QVERIFY2(err.contains("the box \"groceryLists\" is locked by another process"),
                 qPrintable(err));
        QVERIFY2(QFile::exists(shot), "the message was shown");
        QCOMPARE(entries(documents), before);
    }

    // A changed byte in the middle of the lists' file costs that list only: the application
    // starts with the other nine, keeps the file as it was beside the box and tells the user
    // once, in Polish, as soon as the window's message strip exists.
    void aDamagedListsFileIsMendedAndToldOnce() {
        QByteArray sound;
        {
            EventLoopStore s(dir());
            QCOMPARE(startBoxStore(s.store, dir()), std::nullopt);
            auto lists = s.store.box<pantrelo::GroceryList>("groceryLists");
            for (int i = 0; i < 10; ++i)
                (void)lists.put(i, std::make_shared<pantrelo::GroceryList>(
                                       "Lista " + std::to_string(i),
                                       std::vector<std::shared_ptr<pantrelo::ListItem>>{}));
            s.close();
        }
        const QString path = dir() + "/grocerylists.varn";
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray damaged = file.readAll();
        damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x40);
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(damaged), damaged.size());
        file.close();

        AppRuntime runtime(std::make_unique<ManualBrightness>(), Configuration());
        QSignalSpy shown(&runtime.saveStatus(), &SaveStatus::recoveryShown);
        QCOMPARE(runtime.start(dir()), std::nullopt);
        QCOMPARE(runtime.store().box<pantrelo::GroceryList>("groceryLists").length(), 9u);
        QCOMPARE(shown.count(), 0);  // no strip to show it on yet

        FakeMessageHost host;
        runtime.messageHostKey().setHost(&host);
        // The strip names the folder; stderr and the command line the whole path.
        const QString expected =
            QStringLiteral(
                "Plik z listami zakupów był uszkodzony. Odzyskano 9 z 10 zmian; kopię "
                "uszkodzonego pliku zachowano w folderze %1.")
                .arg(QDir::toNativeSeparators(dir()));
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.at(0).at(0).toString(), expected);
        QCOMPARE(host.texts, QStringList{expected});
        runtime.messageHostKey().setHost(nullptr);
        runtime.messageHostKey().setHost(&host);
        QCOMPARE(host.texts.size(), 1);  // once
        runtime.shutdown();

        QFile copy(path + ".damaged");
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), damaged);

        // The mended box opens again without a word.
        AppRuntime again(std::make_unique<ManualBrightness>(), Configuration());
        QSignalSpy shownAgain(&again.saveStatus(), &SaveStatus::recoveryShown);
        FakeMessageHost host2;
        again.messageHostKey().setHost(&host2);
        QCOMPARE(again.start(dir()), std::nullopt);
        QCOMPARE(again.store().box<pantrelo::GroceryList>("groceryLists").length(), 9u);
        QCOMPARE(shownAgain.count(), 0);
        again.shutdown();
    }

    // The start-up modal names a box as the user knows it.
    void theStartUpMessageNamesTheBoxInPolish() {
        const StartupFailure failure{StartupFailure::Kind::BoxUnavailable,
                                     QStringLiteral("groceryLists"), QStringLiteral("x")};
        QCOMPARE(failure.userMessage(),
                 QStringLiteral("Nie można otworzyć danych aplikacji (listy zakupów). Aplikacja "
                                "zostanie zamknięta."));
    }

private:
    [[nodiscard]] QString dir() const { return m_dir->path(); }
    std::unique_ptr<QTemporaryDir> m_dir;

public:
    // The fake home, made before the application object so that the platform's documents
    // directory lies inside it.
    static QTemporaryDir m_home;
};

QTemporaryDir StartupTest::m_home;

int main(int argc, char* argv[]) {
    if (argc == 4 && std::strcmp(argv[1], "--hold-box") == 0) return holdBox(argv[2], argv[3]);
    qputenv("HOME", StartupTest::m_home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (StartupTest::m_home.path() + "/.config").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (StartupTest::m_home.path() + "/.cache").toLocal8Bit());
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    StartupTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
