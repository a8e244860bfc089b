// The import of a recipe from its web page, for the import dialog: fetches the page, reads
// its recipe and hands over the editor's draft, or says in Polish why it cannot.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "recipes/import/page_fetch.h"

namespace pantrelo {

class RecipeImporter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // From 0 to 1 while the page arrives; -1 while its size is not known.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    // The time a fetch may take; the screen tests shorten it.
    Q_PROPERTY(int deadlineMs READ deadlineMs WRITE setDeadlineMs NOTIFY deadlineMsChanged)

public:
    explicit RecipeImporter(QObject* parent = nullptr);

    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] double progress() const { return m_progress; }
    [[nodiscard]] QString errorText() const { return m_errorText; }
    [[nodiscard]] int deadlineMs() const { return m_deadlineMs; }
    void setDeadlineMs(int ms);

    // Starts importing from an address, a file URL or a path; ends in imported() or with
    // errorText set.
    Q_INVOKABLE void start(const QString& source);
    // Stops a running import; nothing is handed over.
    Q_INVOKABLE void cancel();

signals:
    void busyChanged();
    void progressChanged();
    void errorTextChanged();
    void deadlineMsChanged();
    // The editor's draft: title, products, steps (one text), categories, source.
    void imported(const QVariantMap& draft);

private:
    void onFetched(const recipe_import::FetchedPage& page);
    void onFailed(const QString& message);
    void setBusy(bool busy);
    void setProgress(double progress);
    void setErrorText(const QString& text);

    recipe_import::PageFetch m_fetch;
    bool m_busy = false;
    double m_progress = -1;
    QString m_errorText;
    int m_deadlineMs = recipe_import::PageFetch::kDeadlineMs;
};

}  // namespace pantrelo
