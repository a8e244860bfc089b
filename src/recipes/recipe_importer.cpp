#include "recipes/recipe_importer.h"

#include "recipes/import/recipe_draft.h"

namespace pantrelo {

RecipeImporter::RecipeImporter(QObject* parent) : QObject(parent) {
    connect(&m_fetch, &recipe_import::PageFetch::finished, this, &RecipeImporter::onFetched);
    connect(&m_fetch, &recipe_import::PageFetch::failed, this, &RecipeImporter::onFailed);
    connect(&m_fetch, &recipe_import::PageFetch::progress, this,
            [this](qint64 received, qint64 total) {
                setProgress(total > 0 ? double(received) / double(total) : -1);
            });
}

void RecipeImporter::setDeadlineMs(int ms) {
    if (ms == m_deadlineMs) return;
    m_deadlineMs = ms;
    emit deadlineMsChanged();
}

void RecipeImporter::start(const QString& source) {
    setErrorText({});
    setProgress(-1);
    setBusy(true);
    m_fetch.setDeadlineMs(m_deadlineMs);
    m_fetch.start(recipe_import::PageSource::parse(source));
}

void RecipeImporter::cancel() {
    m_fetch.cancel();
    setBusy(false);
}

void RecipeImporter::onFetched(const recipe_import::FetchedPage& page) {
    const auto draft =
        recipe_import::draftOfPage(page.bytes, page.contentType, page.address, page.fromFile);
    if (!draft) {
        onFailed(recipe_import::noRecipeMessage());
        return;
    }
    setBusy(false);
    emit imported({{QStringLiteral("title"), draft->title},
                   {QStringLiteral("products"), draft->products},
                   {QStringLiteral("steps"), QStringList{draft->preparation}},
                   {QStringLiteral("categories"), draft->categories},
                   {QStringLiteral("source"), page.address}});
}

void RecipeImporter::onFailed(const QString& message) {
    setErrorText(message);
    setBusy(false);
}

void RecipeImporter::setBusy(bool busy) {
    if (busy == m_busy) return;
    m_busy = busy;
    emit busyChanged();
}

void RecipeImporter::setProgress(double progress) {
    if (progress == m_progress) return;
    m_progress = progress;
    emit progressChanged();
}

void RecipeImporter::setErrorText(const QString& text) {
    if (text == m_errorText) return;
    m_errorText = text;
    emit errorTextChanged();
}

}  // namespace pantrelo
