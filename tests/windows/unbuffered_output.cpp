// Standard output unbuffered from before main: a test program that dies under Wine still
// shows how far it got, and one that prints nothing never started (see cmake/wine-run).
#include <cstdio>

namespace {
const bool unbuffered = [] {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    return true;
}();
}  // namespace
