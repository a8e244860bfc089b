#include "commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "application_adapters.h"
#include "json_output.h"
#include "storage/errors.h"
#include "storage/format.h"
#include "storage/varn.h"

#ifdef _WIN32
#include <io.h>

#include <filesystem>
#endif

namespace varntool {

namespace {

// The store's paths are UTF-8; on Windows the C runtime's narrow calls would read them in the
// ANSI code page, so the checks here go through the wide ones.
#ifdef _WIN32
using FileInfo = struct _stat64;
std::wstring nativePath(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end())).wstring();
}
int statPath(const std::string& path, FileInfo* info) {
    return ::_wstat64(nativePath(path).c_str(), info);
}
int openForReading(const std::string& path) {
    return ::_wopen(nativePath(path).c_str(), _O_RDONLY | _O_BINARY);
}
#else
using FileInfo = struct stat;
int statPath(const std::string& path, FileInfo* info) {
    return ::stat(path.c_str(), info);
}
int openForReading(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}
#endif

constexpr const char* kUsage = R"(Usage: varn COMMAND FILE.varn
       varn --help

Inspects and maintains the box files of Pantrelo's store.

Commands:
  dump     Open the box as the application does and print each live entry, in key
           order, as one line of JSON: {"key": K, "value": V}. Like the application,
           it restores a left-behind compaction file, cuts off a torn tail (bytes
           after the last sound frame from which no sound frame starts) and mends
           damage in the middle: the file as it was is kept as FILE.varn.damaged
           (numbered when one exists), and the box is rewritten with every frame
           that is sound and readable.
  verify   Check every frame of the file. Prints the number of frames, live entries
           and dead frames, and the offset and cause of the first bad frame if any,
           and names the damage: a torn tail, or damage in the middle with what
           opening the box would keep. Changes no file. Exit status 0 when the
           whole file is sound, 1 otherwise.
           Zero bytes from the end of the last frame to the end of the file are space
           the store reserves while the box is open (or left so when its program
           stopped): reported, and the file counts as sound.
  compact  Open the box (mending it as dump does), rewrite it with its live entries
           only, close it. Prints the file size before and after.
  stat     Print the size, frames, live entries, dead frames and whether the store's
           compaction check would compact the box now. Changes no file.

Dead frames are the value frames that later frames replaced or removed, as the store
counts them for its compaction check.

dump and compact lock the box while they run, so they fail while Pantrelo has the box
open. The store's own messages ("Recovering corrupted box.", "Recovered damaged
box ...") go to standard error.

Exit status: 0 success, 1 failure, 2 wrong usage.
)";

void printError(const std::string& message) {
    std::fprintf(stderr, "varn: %s\n", message.c_str());
}

int usageError(const std::string& message) {
    printError(message);
    std::fputs("Try 'varn --help'.\n", stderr);
    return kExitUsage;
}

// Standard output is a pipe as often as a terminal; a reader that went away is a failure
// of this run, not a reason to leave the box locked.
bool writeOut(const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

bool flushOut() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    printError(std::string("cannot write the output: ") + std::strerror(errno));
    return false;
}

struct BoxFile {
    std::string path;       // as given
    std::string directory;  // the store's home directory for this file
    std::string boxName;    // the file name without ".varn"
};

bool pathExists(const std::string& path) {
    FileInfo info{};
    return statPath(path, &info) == 0;
}

// Checks the argument and splits it into what the store needs. `viaStore`: the command
// opens the box through the store, which then also accepts a left-behind compaction file.
std::optional<BoxFile> locate(const std::string& path, bool viaStore) {
    const std::string extension = varn::format::kBoxFileExtension;
#ifdef _WIN32
    const auto slash = path.find_last_of("/\\");
#else
    const auto slash = path.rfind('/');
#endif
    const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    if (fileName.size() <= extension.size() ||
        fileName.compare(fileName.size() - extension.size(), extension.size(), extension) != 0) {
        printError(path + ": not a box file (the name must end in " + extension + ")");
        return std::nullopt;
    }
    BoxFile file;
    file.path = path;
    file.directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    file.boxName = fileName.substr(0, fileName.size() - extension.size());

    const std::string compactionPath =
        path.substr(0, path.size() - extension.size()) + varn::format::kCompactionFileExtension;
    FileInfo info{};
    if (statPath(path, &info) != 0) {
        const int error = errno;
        const bool leftBehind = error == ENOENT && pathExists(compactionPath);
        // The store restores a left-behind compaction file when it opens the box.
        if (!leftBehind || !viaStore) {
            std::string message = path + ": " + std::strerror(error);
            if (leftBehind)
                message += " (but the compaction file " + compactionPath +
                           " was left behind; dump or compact restores it)";
            printError(message);
            return std::nullopt;
        }
    } else {
        if (S_ISDIR(info.st_mode)) {
            printError(path + ": is a directory");
            return std::nullopt;
        }
        if (!S_ISREG(info.st_mode)) {
            printError(path + ": not a regular file");
            return std::nullopt;
        }
        const int fd = openForReading(path);
        if (fd < 0) {
            printError(path + ": " + std::strerror(errno));
            return std::nullopt;
        }
        ::close(fd);
    }

    // The store finds a box's file by its lower-case name; any other spelling would make it
    // open (and create) a different file.
    if (viaStore && varn::lowerBoxName(file.boxName) != file.boxName) {
        printError(path + ": box files have lower-case names; the store would open " +
                   varn::lowerBoxName(file.boxName) + extension + " instead");
        return std::nullopt;
    }
    return file;
}

// ---------------------------------------------------------------------------------------
// Commands that open the box through the store, exactly as the application does.

class OpenStore {
public:
    explicit OpenStore(const BoxFile& file) : m_file(file), m_store(m_executor) {
        m_store.setConsole([path = file.path](const std::string& line) {
            std::fprintf(stderr, "varn: %s: %s\n", path.c_str(), line.c_str());
        });
        registerApplicationAdapters(m_store);
        m_store.init(file.directory);
    }

    // The open box, or nullptr after printing why it did not open.
    std::shared_ptr<varn::BoxBase> open() {
        try {
            return varn::waitFor(m_executor, m_store.openBox(m_file.boxName));
        } catch (const varn::IoError& e) {
            std::string message = m_file.path + ": " + e.what();
            if (e.condition() == varn::IoCondition::Locked)
                message += " (is Pantrelo running with this box open?)";
            printError(message);
        } catch (const std::exception& e) {
            printError(m_file.path + ": " + e.what());
        }
        return nullptr;
    }

    // Closes the box, which removes its lock file; false after printing why it failed.
    bool close(varn::BoxBase& box) {
        try {
            varn::waitFor(m_executor, box.close());
            return true;
        } catch (const std::exception& e) {
            printError(m_file.path + ": closing the box failed: " + e.what());
            return false;
        }
    }

    template <class T>
    decltype(auto) wait(const varn::Future<T>& future) {
        return varn::waitFor(m_executor, future);
    }

private:
    const BoxFile& m_file;
    varn::ManualExecutor m_executor;
    varn::BoxStore m_store;
};

int dump(const BoxFile& file) {
    OpenStore store(file);
    const auto box = store.open();
    if (!box) return kExitFailure;
    int status = kExitOk;
    std::string line;
    for (const auto& [key, value] : box->entries()) {
        line = jsonEntry(key, value);
        line += '\n';
        if (!writeOut(line)) break;  // reported by the flush below
    }
    if (!flushOut()) status = kExitFailure;
    if (!store.close(*box)) status = kExitFailure;
    return status;
}

int compact(const BoxFile& file) {
    OpenStore store(file);
    const auto box = store.open();
    if (!box) return kExitFailure;
    const std::int64_t before = box->writeOffset();
    const std::int64_t dead = box->stats().deadFrames;
    const std::size_t live = box->length();
    int status = kExitOk;
    try {
        store.wait(box->compact());
    } catch (const std::exception& e) {
        printError(file.path + ": compaction failed: " + e.what());
        status = kExitFailure;
    }
    if (!store.close(*box)) status = kExitFailure;
    if (status != kExitOk) return status;

    FileInfo info{};
    if (statPath(file.path, &info) != 0) {
        printError(file.path + ": " + std::strerror(errno));
        return kExitFailure;
    }
    std::string out;
    out += "size before: " + std::to_string(before) + " bytes\n";
    out += "size after: " + std::to_string(info.st_size) + " bytes\n";
    out += "live entries: " + std::to_string(live) + "\n";
    out += "dead frames dropped: " + std::to_string(dead) + "\n";
    writeOut(out);
    return flushOut() ? kExitOk : kExitFailure;
}

// ---------------------------------------------------------------------------------------
// Commands that only read: the file is opened read-only and no lock file is made.

struct ScanReport {
    std::uint64_t size = 0;
    std::uint64_t frames = 0;  // sound frames, up to the first bad one
    std::size_t liveEntries = 0;
    std::int64_t deadFrames = 0;
    using Fault = varn::FileCheck::Fault;
    Fault fault = Fault::None;
    std::uint64_t badOffset = 0;
    std::string reason;
    // The damage is only zero bytes to the end: space the store reserves past the log while
    // the box is open, or left so by a process that stopped with the box open.
    bool reservedTail = false;
    // What opening the box would do about the damage.
    varn::DamageKind kind = varn::DamageKind::None;
    std::uint64_t framesKept = 0;
    std::uint64_t framesLost = 0;
    std::uint64_t bytesDropped = 0;
};

bool onlyZerosFrom(varn::File& file, std::uint64_t offset, std::uint64_t size) {
    std::vector<std::uint8_t> buffer(std::size_t(64) << 10);
    while (offset < size) {
        const auto n =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - offset));
        if (file.readAt(offset, buffer.data(), n) != n) return false;
        if (std::any_of(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n),
                        [](std::uint8_t b) { return b != 0; }))
            return false;
        offset += n;
    }
    return true;
}

// Replays the file as the store's open does, without touching the file.
// nullopt after printing an I/O error.
std::optional<ScanReport> scan(const BoxFile& file) {
    varn::ManualExecutor executor;
    varn::BoxStore registry(executor);  // only as the type registry: nothing is opened
    registerApplicationAdapters(registry);
    ScanReport report;
    try {
        const auto handle = registry.env().openFile(file.path, varn::OpenMode::Read);
        report.size = handle->size();
        const varn::FileCheck check = varn::checkBoxFile(*handle, report.size, &registry);
        report.frames = check.frames;
        report.liveEntries = check.liveEntries;
        report.deadFrames = check.deadFrames;
        report.fault = check.fault;
        report.badOffset = check.badOffset;
        report.reason = check.reason;
        report.kind = check.kind;
        report.framesKept = check.framesKept;
        report.framesLost = check.framesLost;
        report.bytesDropped = check.bytesDropped;
        if (report.fault == ScanReport::Fault::Damaged &&
            onlyZerosFrom(*handle, report.badOffset, report.size)) {
            report.reservedTail = true;
            report.reason = "only zero bytes from here on";
        }
        handle->close();
    } catch (const varn::IoError& e) {
        printError(file.path + ": " + e.what());
        return std::nullopt;
    }
    return report;
}

std::string countLines(const ScanReport& report) {
    std::string out;
    out += "size: " + std::to_string(report.size) + " bytes\n";
    out += "frames: " + std::to_string(report.frames) + "\n";
    out += "live entries: " + std::to_string(report.liveEntries) + "\n";
    out += "dead frames: " + std::to_string(report.deadFrames) + "\n";
    if (report.fault != ScanReport::Fault::None)
        out += "first bad frame: offset " + std::to_string(report.badOffset) + ", " +
               report.reason + "\n";
    return out;
}

std::string compactionFileLine(const BoxFile& file) {
    const std::string extension = varn::format::kBoxFileExtension;
    const std::string compactionPath = file.path.substr(0, file.path.size() - extension.size()) +
                                       varn::format::kCompactionFileExtension;
    if (!pathExists(compactionPath)) return {};
    return "compaction file: " + compactionPath + " (left behind; the next open deletes it)\n";
}

int verify(const BoxFile& file) {
    const auto report = scan(file);
    if (!report) return kExitFailure;
    std::string out = countLines(*report);
    switch (report->fault) {
        case ScanReport::Fault::None:
            out += "result: sound\n";
            break;
        case ScanReport::Fault::Damaged:
        case ScanReport::Fault::Unparsable:
            if (report->reservedTail && report->kind == varn::DamageKind::TornTail) {
                out +=
                    "result: sound, with space reserved at the end (the box is open, or "
                    "was when its program stopped); opening the box cuts the file to " +
                    std::to_string(report->badOffset) + " bytes\n";
                break;
            }
            if (report->kind == varn::DamageKind::TornTail) {
                out +=
                    "result: damaged (torn tail: no sound frame follows the damage); "
                    "opening the box cuts the file to " +
                    std::to_string(report->badOffset) + " bytes, dropping " +
                    std::to_string(report->size - report->badOffset) + "\n";
                break;
            }
            out += "result: damaged in the middle (" +
                   std::string(report->fault == ScanReport::Fault::Unparsable
                                   ? "a sound frame that cannot be read"
                                   : "sound frames follow the damage") +
                   "); opening the box keeps " + std::to_string(report->framesKept) + " of " +
                   std::to_string(report->framesKept + report->framesLost) + " frames, drops " +
                   std::to_string(report->bytesDropped) + " bytes and keeps the file as it is in " +
                   file.path + varn::kDamagedCopySuffix + " (numbered when that exists)\n";
            break;
    }
    out += compactionFileLine(file);
    writeOut(out);
    if (!flushOut()) return kExitFailure;
    const bool sound = report->fault == ScanReport::Fault::None || report->reservedTail;
    return sound ? kExitOk : kExitFailure;
}

int showStat(const BoxFile& file) {
    const auto report = scan(file);
    if (!report) return kExitFailure;
    std::string out = countLines(*report);
    if (report->kind == varn::DamageKind::Middle) {
        out += "compaction due: no (opening the box rewrites it first)\n";
    } else {
        const bool due = varn::defaultCompactionStrategy(
            static_cast<std::int64_t>(report->liveEntries), report->deadFrames);
        out += std::string("compaction due: ") + (due ? "yes" : "no") + "\n";
    }
    out += compactionFileLine(file);
    writeOut(out);
    return flushOut() ? kExitOk : kExitFailure;
}

}  // namespace

int runTool(const std::vector<std::string>& args) {
    if (args.empty()) return usageError("no command given");
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return flushOut() ? kExitOk : kExitFailure;
    }
    struct Command {
        const char* name;
        bool viaStore;
        int (*run)(const BoxFile&);
    };
    static constexpr Command kCommands[] = {
        {"dump", true, dump},
        {"verify", false, verify},
        {"compact", true, compact},
        {"stat", false, showStat},
    };
    for (const Command& c : kCommands) {
        if (command != c.name) continue;
        if (args.size() == 2 && (args[1] == "--help" || args[1] == "-h")) {
            std::fputs(kUsage, stdout);
            return flushOut() ? kExitOk : kExitFailure;
        }
        if (args.size() != 2) return usageError(command + " takes exactly one FILE.varn");
        const auto file = locate(args[1], c.viaStore);
        if (!file) return kExitFailure;
        return c.run(*file);
    }
    return usageError("unknown command '" + command + "'");
}

}  // namespace varntool
