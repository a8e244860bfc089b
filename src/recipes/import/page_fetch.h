// Fetches one recipe page: an http or https address, or a page saved as a file. Only the
// page itself is read: nothing it names (scripts, pictures, styles) is fetched, and nothing
// of it runs. Requests carry a User-Agent naming Pantrelo and its version, follow at most
// five redirects that stay on http or https, give up after 20 s, and refuse pages over
// 10 MB while they arrive, never holding more.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace pantrelo {

namespace recipe_import {

struct FetchedPage {
    QByteArray bytes;
    QByteArray contentType;  // the HTTP header; empty for a file
    QString address;         // what the user gave: the address, or the file's path
    bool fromFile = false;
};

// What the user typed, pasted or dropped.
struct PageSource {
    enum class Kind { Web, File, Invalid };
    Kind kind = Kind::Invalid;
    QUrl url;       // Web
    QString path;   // File
    QString error;  // Invalid: why, in Polish

    // An http(s) address, a file: URL, the path of an existing file, or an address without
    // its scheme ("przepisy.example/mizeria", read as https).
    [[nodiscard]] static PageSource parse(const QString& text);
};

class PageFetch : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kMaxBytes = 10 * 1024 * 1024;
    static constexpr int kDeadlineMs = 20000;
    static constexpr int kMaxRedirects = 5;

    // `network` may be null: the fetch then makes its own.
    explicit PageFetch(QNetworkAccessManager* network = nullptr, QObject* parent = nullptr);
    ~PageFetch() override;

    // The time the whole fetch may take; tests shorten it.
    void setDeadlineMs(int ms) { m_deadlineMs = ms; }
    [[nodiscard]] bool isRunning() const { return m_running; }

    // Starts reading `source`, ending a fetch that runs; ends later, once, in finished() or
    // failed().
    void start(const PageSource& source);
    // Ends the fetch without a signal.
    void cancel();

    // "Pantrelo/<version>".
    [[nodiscard]] static QByteArray userAgent();

    // The Polish messages of the limits, for the screens and the command line.
    [[nodiscard]] static QString tooLargeMessage();
    [[nodiscard]] static QString timeoutMessage();

signals:
    // `total` is -1 while the size is not known.
    void progress(qint64 received, qint64 total);
    void finished(const recipe_import::FetchedPage& page);
    void failed(const QString& message);

private:
    void readFile(const QString& path);
    void request(const QUrl& url);
    [[nodiscard]] bool isRedirect() const;
    void followRedirect();
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void fail(const QString& message);
    void stopReply();
    [[nodiscard]] QString networkMessage() const;

    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    QTimer m_deadline;
    int m_deadlineMs = kDeadlineMs;
    int m_redirects = 0;
    bool m_running = false;
    quint64 m_run = 0;  // counts starts and cancels
    QUrl m_url;
    FetchedPage m_page;
};

}  // namespace recipe_import

}  // namespace pantrelo
