/*
 * say() and fail() differ only in their stream; both go through writeLine().
 */
#include "core/terminal.h"

#include <cstdio>

namespace pantrelo {

namespace {

void writeLine(std::FILE* stream, const QString& text) {
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    // Written by length, so a null character inside the text does not cut the line short.
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

}  // namespace

namespace Terminal {

void say(const QString& text) {
    writeLine(stdout, text);
}

void fail(const QString& text) {
    writeLine(stderr, text);
}

}  // namespace Terminal

}  // namespace pantrelo
