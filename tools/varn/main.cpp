// varn: inspects and maintains box files. See `varn --help`.
#include <csignal>
#include <string>
#include <vector>

#include "commands.h"

int main(int argc, char** argv) {
    // A closed pipe must not kill the tool while it holds a box's lock; the failed write is
    // reported instead.
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
    return varntool::runTool(std::vector<std::string>(argv + 1, argv + argc));
}
