// Shopping lists on paper, printed or as a tidy A4 PDF with each list starting on a page of its own
// (a long list runs on over further pages), ticked items struck through.
#pragma once

#include <QString>
#include <vector>

#include "records/list_records.h"

namespace pantrelo {

// Writes `lists` to the PDF file `path`; false with a Polish reason in `error` when the file
// cannot be written.
bool writeListsPdf(const std::vector<const GroceryList*>& lists, const QString& path,
                   QString* error = nullptr);

enum class PrintResult { Printed, Cancelled, Failed };
// The same pages through the system's print dialog (needs a QApplication); a Polish reason
// in `error` when printing fails.
PrintResult printLists(const std::vector<const GroceryList*>& lists, QString* error = nullptr);

}  // namespace pantrelo
