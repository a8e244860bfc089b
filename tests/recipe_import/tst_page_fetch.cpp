// The fetch of a recipe page against the fake recipe site: what it sends, the redirects it
// follows and those it refuses, the deadline, the size limit, and what counts as a source.
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "fake_recipe_site.h"
#include "recipes/import/page_fetch.h"

using namespace pantrelo;

using namespace recipe_import;

namespace {

struct Outcome {
    bool finished = false;
    FetchedPage page;
    QString error;
};

Outcome fetch(const QString& source, int deadlineMs = PageFetch::kDeadlineMs) {
    PageFetch fetch;
    fetch.setDeadlineMs(deadlineMs);
    Outcome outcome;
    bool done = false;
    QObject::connect(&fetch, &PageFetch::finished, [&](const FetchedPage& page) {
        outcome.finished = true;
        outcome.page = page;
        done = true;
    });
    QObject::connect(&fetch, &PageFetch::failed, [&](const QString& message) {
        outcome.error = message;
        done = true;
    });
    fetch.start(PageSource::parse(source));
    if (!QTest::qWaitFor([&] { return done; }, 30000)) qFatal("the fetch never ended");
    return outcome;
}

}  // namespace

class PageFetchTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_site.running()); }

    void fetchesThePageWithPantrelosUserAgent() {
        const Outcome o = fetch(m_site.url("/pages/latin2.html?charset=ISO-8859-2"));
        QVERIFY2(o.finished, qPrintable(o.error));
        QFile file(QStringLiteral(PANTRELO_SOURCE_DIR "/tests/fixtures/recipe_pages/latin2.html"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(o.page.bytes, file.readAll());
        QCOMPARE(o.page.contentType, QByteArray("text/html; charset=ISO-8859-2"));
        const QJsonObject headers = m_site.requests().last().toObject()["headers"].toObject();
        QCOMPARE(headers["User-Agent"].toString(), QString("Pantrelo/" PANTRELO_VERSION));
        QVERIFY(headers["Accept"].toString().startsWith("text/html"));
    }

    void onlyThePageIsFetched() {
        const int before = m_site.requests().size();
        QVERIFY(fetch(m_site.url("/pages/mizeria.html")).finished);
        const QJsonArray after = m_site.requests();
        // The page names a script, a style and a picture: none of them is asked for.
        QCOMPARE(after.size(), before + 1);
    }

    void redirects_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("error");  // empty: the page arrives
        QTest::newRow("five redirects") << "/redirect/4"
                                        << "";
        QTest::newRow("six redirects") << "/redirect/5"
                                       << "zbyt wiele razy";
        QTest::newRow("to ftp") << "/redirect-to?url=ftp://127.0.0.1/przepis.html"
                                << "nie zaczyna się od http:// ani https://";
        QTest::newRow("to a file") << "/redirect-to?url=file:///etc/passwd"
                                   << "nie zaczyna się od http:// ani https://";
    }
    void redirects() {
        QFETCH(QString, path);
        QFETCH(QString, error);
        const Outcome o = fetch(m_site.url(path));
        if (error.isEmpty()) {
            QVERIFY2(o.finished, qPrintable(o.error));
            QVERIFY(o.page.bytes.contains("Mizeria"));
        } else {
            QVERIFY(!o.finished);
            QVERIFY2(o.error.contains(error), qPrintable(o.error));
        }
    }

    void failuresSayWhyInPolish_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing page") << m_site.url("/pages/nie-ma.html") << "błąd 404";
        QTest::newRow("server error") << m_site.url("/status/503") << "odpowiedział błędem 503";
        QTest::newRow("refused") << "http://127.0.0.1:1/przepis"
                                 << "odmówił połączenia";
        QTest::newRow("announced as too large") << m_site.url("/huge") << "za duża";
        QTest::newRow("too large as it arrives") << m_site.url("/huge-unannounced") << "za duża";
        QTest::newRow("other scheme") << "ftp://127.0.0.1/przepis.html"
                                      << "http://";
        QTest::newRow("no such file") << "/nie/ma/takiego/pliku.html"
                                      << "Nie ma takiego pliku";
    }
    void failuresSayWhyInPolish() {
        QFETCH(QString, source);
        QFETCH(QString, error);
        const Outcome o = fetch(source);
        QVERIFY(!o.finished);
        QVERIFY2(o.error.contains(error), qPrintable(o.error));
    }

    void aSlowPageMeetsTheDeadline() {
        QElapsedTimer timer;
        timer.start();
        const Outcome o = fetch(m_site.url("/drip?seconds=60"), 1500);
        QVERIFY(!o.finished);
        QCOMPARE(o.error, PageFetch::timeoutMessage());
        QVERIFY(timer.elapsed() < 20000);
    }

    void cancelEndsWithoutASignal() {
        PageFetch fetch;
        QSignalSpy finished(&fetch, &PageFetch::finished);
        QSignalSpy failed(&fetch, &PageFetch::failed);
        fetch.start(PageSource::parse(m_site.url("/drip?seconds=30")));
        QTest::qWait(300);
        fetch.cancel();
        QTest::qWait(800);
        QCOMPARE(finished.count() + failed.count(), 0);
        QVERIFY(!fetch.isRunning());
    }

    void filesAreReadWithTheSameLimit() {
        QTemporaryDir dir;
        const QString page = dir.filePath("strona.htm");
        QFile file(page);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html>ok</html>");
        file.close();
        Outcome o = fetch(page);
        QVERIFY(o.finished);
        QVERIFY(o.page.fromFile);
        QCOMPARE(o.page.address, page);

        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(PageFetch::kMaxBytes + 1));
        file.close();
        o = fetch(QUrl::fromLocalFile(page).toString());
        QCOMPARE(o.error, PageFetch::tooLargeMessage());
    }

    void sources_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("url");
        const int web = int(PageSource::Kind::Web);
        const int invalid = int(PageSource::Kind::Invalid);
        QTest::newRow("https") << " https://przepisy.example/mizeria \n"
                               << web << "https://przepisy.example/mizeria";
        QTest::newRow("upper-case scheme")
            << "HTTP://Przepisy.Example/a?b=1" << web << "http://przepisy.example/a?b=1";
        QTest::newRow("no scheme")
            << "przepisy.example/zupy/żurek" << web << "https://przepisy.example/zupy/żurek";
        QTest::newRow("ftp") << "ftp://przepisy.example/a" << invalid << "";
        QTest::newRow("javascript") << "javascript:alert(1)" << invalid << "";
        QTest::newRow("data") << "data:text/html,<b>x</b>" << invalid << "";
        QTest::newRow("empty") << "   " << invalid << "";
        QTest::newRow("no host") << "https://" << invalid << "";
        QTest::newRow("missing file") << "/tmp/nie-ma-mnie.html" << invalid << "";
    }
    void sources() {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, url);
        const PageSource source = PageSource::parse(text);
        QCOMPARE(int(source.kind), kind);
        if (kind == int(PageSource::Kind::Web)) QCOMPARE(source.url.toString(), url);
        if (kind == int(PageSource::Kind::Invalid)) QVERIFY(!source.error.isEmpty());
    }

private:
    FakeRecipeSite m_site;
};

QTEST_GUILESS_MAIN(PageFetchTest)
#include "tst_page_fetch.moc"
