// A shopping list shared outside Pantrelo: as plain text, on the clipboard, as a PDF file or
// on paper.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QUrl>

class QQmlEngine;
class QJSEngine;

namespace pantrelo {

class GroceryListModel;
struct GroceryList;

class ListExport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The screens' instance: that of the application's lists.
    static ListExport* create(QQmlEngine* engine, QJSEngine* js);

    explicit ListExport(const GroceryListModel& lists) : m_lists(lists) {}

    // The list at `index` as plain text for sharing: its name, then one line per item with
    // its quantity and unit, ticked items marked.
    [[nodiscard]] Q_INVOKABLE QString listAsText(int index) const;
    // Puts listAsText(index) on the clipboard.
    Q_INVOKABLE void copyListAsText(int index) const;
    // Writes the list at `index` to the PDF file `file`; "" when written, else the reason in
    // Polish.
    [[nodiscard]] Q_INVOKABLE QString saveListAsPdf(int index, const QUrl& file) const;
    // Prints the list at `index` through the system's print dialog: "" when printed or
    // cancelled, else the Polish reason.
    [[nodiscard]] Q_INVOKABLE QString printList(int index) const;

private:
    // The list at `index`; nullptr for none.
    [[nodiscard]] const pantrelo::GroceryList* listAt(int index) const;

    const GroceryListModel& m_lists;
};

}  // namespace pantrelo
