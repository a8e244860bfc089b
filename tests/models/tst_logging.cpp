// The application's diagnostics by area: each lands in its own category, a rule in
// QT_LOGGING_RULES silences an area and nothing else (this test runs with
// "pantrelo.app=false"), and what is logged names boxes and causes, never the user's data.
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>
#include <mutex>

#include "core/logging.h"
#include "core/model_registry.h"
#include "core/observable_model.h"
#include "core/save_status.h"
#include "storage/varn.h"

using namespace pantrelo;

namespace {

struct Logged {
    QString category;
    QString text;
};

// Everything that reaches the message handler while it is installed.
class Capture {
public:
    Capture() {
        s_current = this;
        m_previous = qInstallMessageHandler(&Capture::handle);
    }
    ~Capture() {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    [[nodiscard]] QList<Logged> in(const char* category) const {
        QList<Logged> out;
        for (const Logged& line : m_lines)
            if (line.category == QLatin1String(category)) out.append(line);
        return out;
    }
    [[nodiscard]] const QList<Logged>& all() const { return m_lines; }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& text) {
        if (s_current)
            s_current->m_lines.append(
                {QString::fromLatin1(context.category ? context.category : ""), text});
    }
    static inline Capture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QList<Logged> m_lines;
};

class Missing : public ObservableModel {
    Q_OBJECT
};

}  // namespace

class LoggingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(qgetenv("QT_LOGGING_RULES"), QByteArray("pantrelo.app=false")); }

    // The rule turns off the area it names, every level of it, and leaves the others on.
    void aRuleTurnsOneAreaOff() {
        QVERIFY(!lcApp().isWarningEnabled());
        QVERIFY(!lcApp().isDebugEnabled());
        for (const QLoggingCategory* on : {&lcSave(), &lcStorage(), &lcPosition(), &lcPlaces()})
            QVERIFY2(on->isWarningEnabled(), on->categoryName());
        // Debug messages wait for a rule that asks for them.
        QVERIFY(!lcSave().isDebugEnabled());

        Capture capture;
        ModelRegistry registry(nullptr);
        QCOMPARE(registry.obtain<Missing>(), nullptr);  // said in pantrelo.app
        QVERIFY(capture.all().isEmpty());
    }

    // A failed write is logged in its area with the box and the cause; the user is told
    // either way.
    void aFailedWriteIsLoggedWithoutTheKey() {
        Capture capture;
        SaveStatus status(nullptr);
        QSignalSpy shown(&status, &SaveStatus::failureShown);
        status.reportFailure("groceryLists",
                             std::make_exception_ptr(varn::VarnError(
                                 "Integer key 4294967296 is outside 0 to 4294967295.")));
        status.reportOpenFailure(
            "settings", std::make_exception_ptr(
                            varn::IoError("Open failed", 13, varn::IoCondition::NoPermission)));
        const QList<Logged> save = capture.in("pantrelo.save");
        QCOMPARE(save.size(), 2);
        QCOMPARE(capture.all().size(), 2);
        QVERIFY2(save[0].text.contains("writing box \"groceryLists\" failed"),
                 qPrintable(save[0].text));
        QVERIFY2(!save[0].text.contains("4294967296"), qPrintable(save[0].text));
        QVERIFY2(save[1].text.contains("opening box \"settings\" failed"),
                 qPrintable(save[1].text));
        QCOMPARE(shown.count(), 2);
    }

    // A mended box is the store's news: it is logged under pantrelo.storage.
    void aMendedBoxIsLoggedAsTheStores() {
        Capture capture;
        SaveStatus status(nullptr);
        varn::RecoveryReport report;
        report.box = "groceryLists";
        report.framesRecovered = 9;
        report.framesLost = 1;
        report.damagedCopy = "/tmp/grocerylists.varn.damaged";
        status.reportRecovery(report);
        const QList<Logged> storage = capture.in("pantrelo.storage");
        QCOMPARE(storage.size(), 1);
        QVERIFY2(storage[0].text.startsWith("Plik z listami zakupów był uszkodzony."),
                 qPrintable(storage[0].text));
    }
};

QTEST_MAIN(LoggingTest)
#include "tst_logging.moc"
