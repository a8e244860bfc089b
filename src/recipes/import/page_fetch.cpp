#include "recipes/import/page_fetch.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

namespace pantrelo {

namespace recipe_import {

namespace {

bool isWebScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString schemeMessage() {
    return QStringLiteral(
        "Można importować tylko adresy zaczynające się od http:// lub https:// albo strony "
        "zapisane jako plik (.html, .htm).");
}

}  // namespace

PageSource PageSource::parse(const QString& text) {
    const QString trimmed = text.trimmed();
    PageSource source;
    if (trimmed.isEmpty()) {
        source.error = QStringLiteral("Wklej adres strony z przepisem albo wybierz plik.");
        return source;
    }
    static const QRegularExpression web(QStringLiteral("^https?://"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (web.match(trimmed).hasMatch()) {
        const QUrl url(trimmed, QUrl::TolerantMode);
        if (!url.isValid() || url.host().isEmpty()) {
            source.error = QStringLiteral("To nie jest poprawny adres strony: %1").arg(trimmed);
            return source;
        }
        source.kind = Kind::Web;
        source.url = url;
        return source;
    }
    if (trimmed.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        source.kind = Kind::File;
        source.path = QUrl(trimmed).toLocalFile();
        return source;
    }
    if (QFileInfo(trimmed).isFile()) {
        source.kind = Kind::File;
        source.path = QFileInfo(trimmed).absoluteFilePath();
        return source;
    }
    static const QRegularExpression otherScheme(QStringLiteral("^[a-z][a-z0-9+.\\-]*:"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression hostLike(
        QStringLiteral("^[\\w\\-]+(\\.[\\w\\-]+)+(:\\d+)?(/\\S*)?$"),
        QRegularExpression::UseUnicodePropertiesOption);
    if (hostLike.match(trimmed).hasMatch()) {
        source.kind = Kind::Web;
        source.url = QUrl(QStringLiteral("https://") + trimmed, QUrl::TolerantMode);
        return source;
    }
    if (otherScheme.match(trimmed).hasMatch()) {
        source.error = schemeMessage();
        return source;
    }
    source.error = QStringLiteral("Nie ma takiego pliku: %1").arg(trimmed);
    return source;
}

PageFetch::PageFetch(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), m_network(network ? network : new QNetworkAccessManager(this)) {
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { fail(timeoutMessage()); });
}

PageFetch::~PageFetch() {
    stopReply();
}

QByteArray PageFetch::userAgent() {
    return QByteArrayLiteral("Pantrelo/" PANTRELO_VERSION);
}

QString PageFetch::tooLargeMessage() {
    return QStringLiteral(
        "Strona jest za duża: ma ponad 10 MB, a tyle może mieć strona z "
        "przepisem.");
}

QString PageFetch::timeoutMessage() {
    return QStringLiteral(
        "Strona nie odpowiedziała w ciągu 20 sekund. Spróbuj ponownie "
        "później.");
}

void PageFetch::start(const PageSource& source) {
    cancel();
    m_running = true;
    m_redirects = 0;
    m_page = FetchedPage();
    if (source.kind == PageSource::Kind::Invalid) {
        QMetaObject::invokeMethod(
            this, [this, error = source.error] { fail(error); }, Qt::QueuedConnection);
        return;
    }
    if (source.kind == PageSource::Kind::File) {
        // Read at once, but told later, as a fetch is.
        QMetaObject::invokeMethod(
            this, [this, path = source.path] { readFile(path); }, Qt::QueuedConnection);
        return;
    }
    m_url = source.url;
    m_page.address = source.url.toString();
    request(source.url);
    m_deadline.start(m_deadlineMs);
}

void PageFetch::request(const QUrl& url) {
    m_url = url;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    request.setRawHeader("Accept", "text/html,application/xhtml+xml;q=0.9,*/*;q=0.5");
    request.setRawHeader("Accept-Language", "pl,en;q=0.5");
    // Redirects are followed here, one request at a time, so that each target is checked
    // before anything is sent to it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &PageFetch::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &PageFetch::onReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        if (m_running && !isRedirect()) emit progress(received, total > 0 ? total : -1);
    });
    connect(m_reply, &QNetworkReply::finished, this, &PageFetch::onFinished);
}

bool PageFetch::isRedirect() const {
    if (!m_reply) return false;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 300 && status < 400 &&
           m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid();
}

void PageFetch::cancel() {
    ++m_run;
    m_running = false;
    m_deadline.stop();
    stopReply();
}

void PageFetch::stopReply() {
    if (!m_reply) return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void PageFetch::fail(const QString& message) {
    if (!m_running) return;
    cancel();
    m_page = FetchedPage();
    emit failed(message);
}

void PageFetch::readFile(const QString& path) {
    if (!m_running) return;
    QFile file(path);
    const QFileInfo info(path);
    if (!info.isFile()) {
        fail(QStringLiteral("Nie ma takiego pliku: %1").arg(path));
        return;
    }
    if (info.size() > kMaxBytes) {
        fail(tooLargeMessage());
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("Nie można odczytać pliku %1: brak dostępu albo plik jest "
                            "uszkodzony.")
                 .arg(path));
        return;
    }
    // A file that grows while it is read is still cut at the limit.
    QByteArray bytes = file.read(kMaxBytes + 1);
    if (bytes.size() > kMaxBytes) {
        fail(tooLargeMessage());
        return;
    }
    FetchedPage page;
    page.bytes = std::move(bytes);
    page.address = info.absoluteFilePath();
    page.fromFile = true;
    m_running = false;
    emit progress(page.bytes.size(), page.bytes.size());
    emit finished(page);
}

void PageFetch::followRedirect() {
    const QUrl to =
        m_url.resolved(m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
    stopReply();
    if (!isWebScheme(to)) {
        fail(
            QStringLiteral("Nie można pobrać strony: przekierowuje ona na adres, który nie "
                           "zaczyna się od http:// ani https://."));
        return;
    }
    if (++m_redirects > kMaxRedirects) {
        fail(QStringLiteral("Nie można pobrać strony: przekierowuje ona zbyt wiele razy."));
        return;
    }
    m_page.bytes.clear();
    request(to);
}

void PageFetch::onMetaData() {
    if (!m_running || !m_reply) return;
    if (isRedirect()) return;  // the redirect's own body does not count
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > kMaxBytes) fail(tooLargeMessage());
}

void PageFetch::onReadyRead() {
    if (!m_running || !m_reply) return;
    if (isRedirect()) {
        m_reply->readAll();
        return;
    }
    // Read no more than one byte past the limit: that is enough to know.
    const qint64 room = kMaxBytes + 1 - m_page.bytes.size();
    m_page.bytes += m_reply->read(room);
    if (m_page.bytes.size() > kMaxBytes) fail(tooLargeMessage());
}

void PageFetch::onFinished() {
    if (!m_running || !m_reply) return;
    onReadyRead();
    if (!m_running || !m_reply) return;
    if (m_reply->error() == QNetworkReply::NoError && isRedirect()) {
        followRedirect();
        return;
    }
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_reply->error() != QNetworkReply::NoError || status >= 400) {
        fail(networkMessage());
        return;
    }
    m_page.contentType = m_reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    if (m_page.contentType.isEmpty()) m_page.contentType = m_reply->rawHeader("Content-Type");
    FetchedPage page = std::move(m_page);
    m_page = FetchedPage();
    cancel();
    emit finished(page);
}

QString PageFetch::networkMessage() const {
    const QString host = m_url.host();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 404 || status == 410)
        return QStringLiteral(
                   "Nie można pobrać strony: pod tym adresem nie ma strony (błąd %1). "
                   "Sprawdź adres.")
            .arg(status);
    if (status == 401 || status == 403)
        return QStringLiteral(
                   "Nie można pobrać strony: serwer %1 nie pozwala jej pobrać "
                   "(błąd %2). Zapisz stronę w przeglądarce i wybierz plik.")
            .arg(host)
            .arg(status);
    if (status >= 400)
        return QStringLiteral(
                   "Nie można pobrać strony: serwer %1 odpowiedział błędem %2. "
                   "Spróbuj ponownie później.")
            .arg(host)
            .arg(status);
    switch (m_reply->error()) {
        case QNetworkReply::HostNotFoundError:
            return QStringLiteral(
                       "Nie można pobrać strony: nie znaleziono serwera %1. Sprawdź adres "
                       "i połączenie z internetem.")
                .arg(host);
        case QNetworkReply::ConnectionRefusedError:
            return QStringLiteral("Nie można pobrać strony: serwer %1 odmówił połączenia.")
                .arg(host);
        case QNetworkReply::RemoteHostClosedError:
            return QStringLiteral("Nie można pobrać strony: serwer %1 przerwał połączenie.")
                .arg(host);
        case QNetworkReply::TimeoutError:
            return timeoutMessage();
        case QNetworkReply::SslHandshakeFailedError:
            return QStringLiteral(
                       "Nie można pobrać strony: nie udało się nawiązać bezpiecznego "
                       "połączenia z serwerem %1.")
                .arg(host);
        case QNetworkReply::TooManyRedirectsError:
            return QStringLiteral("Nie można pobrać strony: przekierowuje ona zbyt wiele razy.");
        case QNetworkReply::InsecureRedirectError:
            return QStringLiteral(
                "Nie można pobrać strony: przekierowuje ona na adres, który nie "
                "zaczyna się od http:// ani https://.");
        case QNetworkReply::ProtocolUnknownError:
            return schemeMessage();
        default:
            return QStringLiteral(
                       "Nie można pobrać strony z serwera %1: połączenie się nie "
                       "powiodło. Sprawdź połączenie z internetem.")
                .arg(host);
    }
}

}  // namespace recipe_import

}  // namespace pantrelo
