// What the command line tells the person at the terminal: results on standard output,
// refusals and failures on standard error, UTF-8 whatever the locale, flushed at once so
// that a script reading the lines sees them in order. Diagnostics go to the logging
// categories instead.
#pragma once

#include <QString>

namespace pantrelo {

namespace Terminal {

// Writes `text` and a line break on standard output.
void say(const QString& text);
// Writes `text` and a line break on standard error.
void fail(const QString& text);

}  // namespace Terminal

}  // namespace pantrelo
