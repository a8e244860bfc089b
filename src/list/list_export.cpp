/*
 * Shares one list of GroceryListModel as text, on the clipboard, as a PDF or on paper, without
 * changing it. Calls look the list up by position through listAt and then build the text here or
 * pass the list on to the PDF and print functions. Failures come back in the returned string.
 */
#include "list/list_export.h"

#include <QClipboard>
#include <QGuiApplication>

#include "list/list_pdf.h"
#include "list/lists_model.h"

namespace pantrelo {

ListExport* ListExport::create(QQmlEngine* engine, QJSEngine* js) {
    return GroceryListModel::singletonPart(engine, js, &GroceryListModel::listExport);
}

// The pointer is borrowed: the model's shared_ptr keeps the list alive, so use it within the call
// and do not store it.
const pantrelo::GroceryList* ListExport::listAt(int index) const {
    if (index < 0 || index >= m_lists.count()) return nullptr;
    return m_lists.lists()[static_cast<std::size_t>(index)].get();
}

QString ListExport::listAsText(int index) const {
    const pantrelo::GroceryList* list = listAt(index);
    if (!list) return {};
    QString text = QString::fromStdString(list->name) + QLatin1Char('\n');
    for (const auto& item : list->items) {
        text += item->checked ? QStringLiteral("[x] ") : QStringLiteral("[ ] ");
        text += QString::fromStdString(item->name);
        // No amount (-1) shows no figure; the recipe's measure stands in where there is one.
        if (item->quantity >= 0)
            text += QStringLiteral(" – ") + QString::number(item->quantity) + QLatin1Char(' ') +
                    QString::fromUtf8(pantrelo::unitTypeLabel(item->unit));
        else if (!item->measure.empty())
            text += QStringLiteral(" – ") + QString::fromStdString(item->measure);
        text += QLatin1Char('\n');
    }
    return text;
}

void ListExport::copyListAsText(int index) const {
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(listAsText(index));
}

QString ListExport::saveListAsPdf(int index, const QUrl& file) const {
    const pantrelo::GroceryList* list = listAt(index);
    if (!list) return QStringLiteral("Nie ma takiej listy.");
    // A bare path without the file scheme is not a local-file URL, so it goes through toString
    // instead.
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    QString error;
    if (!pantrelo::writeListsPdf({list}, path, &error)) return error;
    return {};
}

QString ListExport::printList(int index) const {
    const pantrelo::GroceryList* list = listAt(index);
    if (!list) return QStringLiteral("Nie ma takiej listy.");
    QString error;
    // Only Failed gives a message; a cancelled dialog returns the empty string, just as a finished
    // print does.
    if (pantrelo::printLists({list}, &error) == pantrelo::PrintResult::Failed) return error;
    return {};
}

}  // namespace pantrelo
