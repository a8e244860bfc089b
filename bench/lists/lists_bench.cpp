// lists_bench: the shopping-list model on one list of 2 000 items. For a tick, an add and a
// reorder it prints the time until the change is in the box file and the bytes appended,
// next to the floor of merely encoding that list and appending its bytes once, measured in
// the same run; then the box file's size after 10 000 ticks against the live data; then a
// 30-line recipe added to a 500-item list (lines read, products joined with the rows) against
// a plain append of the same 30 items, with the loading of the word forms measured first.
// Figures only: nothing here asserts a speed.
//
//   lists_bench [--items N] [--ops N] [--ticks N]
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/qt_executor.h"
#include "core/startup.h"
#include "list/lists_model.h"
#include "products/catalog.h"
#include "products/ingredient_line.h"
#include "records/list_records.h"
#include "storage/binary_writer.h"
#include "storage/frame.h"
#include "storage/varn.h"

using namespace pantrelo;

using pantrelo::GroceryList;
using pantrelo::ListItem;
using pantrelo::UnitType;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    int items = 2000;
    int ops = 200;
    int ticks = 10000;
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (flag == "--items")
            o.items = value;
        else if (flag == "--ops")
            o.ops = value;
        else if (flag == "--ticks")
            o.ticks = value;
        else
            throw std::invalid_argument("unknown option " + flag);
    }
    return o;
}

// Runs the event loop until `future` completes; the store's file tasks run there.
template <class T>
void await(const varn::Future<T>& future) {
    while (!future.isReady()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (future.hasError()) throw std::runtime_error("a box write failed");
}

// The process's resident memory in kB, from /proc; 0 where there is none.
long residentKb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atol(line + 6);
    std::fclose(f);
    return kb;
}

double microsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

struct Figures {
    double micros = 0;
    double bytes = 0;
};

// The floor: encode the list as one frame and append its bytes to a file, `rounds` times.
Figures floorOf(const varn::BoxStore& registry, const std::shared_ptr<GroceryList>& list,
                const std::string& path, int rounds) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    varn::BinaryWriter writer(&registry);
    Figures f;
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        writer.clear();
        auto frame =
            varn::Frame::put(varn::Key(0), varn::Value(std::shared_ptr<const varn::Object>(list)));
        writer.writeFrame(frame);
        if (::write(fd, writer.data(), writer.size()) != static_cast<ssize_t>(writer.size()))
            throw std::runtime_error("short write");
        f.bytes += static_cast<double>(writer.size());
    }
    f.micros = microsSince(start) / rounds;
    f.bytes /= rounds;
    ::close(fd);
    return f;
}

void print(const char* what, const Figures& f, const Figures& floor) {
    std::printf("%-8s %10.1f us/op %12.0f bytes/op\n", what, f.micros, f.bytes);
    std::printf("ratio %s time %.2f bytes %.2f (goal <= 1.5)\n", what, f.micros / floor.micros,
                f.bytes / floor.bytes);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const Options options = parse(argc, argv);
    // The word forms, loaded once per process (in the application on a thread of its own).
    {
        const long before = residentKb();
        const auto start = Clock::now();
        const auto& catalog = pantrelo::products::Catalog::shared();
        std::printf("word forms: loaded in %.0f ms, +%ld kB resident, %s, %zu products\n",
                    microsSince(start) / 1000, residentKb() - before,
                    catalog.usesDictionary() ? "hunspell pl_PL" : "no dictionary (built-in rule)",
                    catalog.entryCount());
    }
    QTemporaryDir home;
    if (!home.isValid()) return 1;

    QObject context;
    QtExecutor executor(&context);
    varn::BoxStore store(executor);
    store.init(home.path().toStdString());
    registerAdapters(store);
    await(openStartupBoxes(store));
    auto listsBox = store.box<GroceryList>("groceryLists");
    varn::BoxBase& box = *listsBox.shared();

    GroceryListModel model(store);
    {
        std::vector<GroceryListModel::ItemPtr> items;
        for (int i = 0; i < options.items; ++i)
            items.push_back(std::make_shared<ListItem>("produkt numer " + std::to_string(i),
                                                       i % 3 == 0, i % 7 + 1,
                                                       static_cast<UnitType>(i % 5)));
        model.newList(QStringLiteral("Duża lista"), std::move(items));
        await(box.writeFrames({}));
    }
    const auto list = model.currentList();

    const Figures floor =
        floorOf(store, list, (home.path() + "/floor.bin").toStdString(), options.ops);
    std::printf("list of %d items, %d operations each\n", options.items, options.ops);
    std::printf("%-8s %10.1f us/op %12.0f bytes/op\n", "floor", floor.micros, floor.bytes);

    // Each operation is timed until its write is in the file, seen as the box's write offset
    // moving (forward, or back after a compaction).
    auto waitForWrite = [&](std::int64_t before) {
        const auto start = Clock::now();
        while (box.writeOffset() == before) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (microsSince(start) > 10e6) throw std::runtime_error("no write seen");
        }
    };
    auto measure = [&](const std::function<void(int)>& op) {
        Figures f;
        double appended = 0;
        for (int i = 0; i < options.ops; ++i) {
            const auto before = box.writeOffset();
            const auto start = Clock::now();
            op(i);
            waitForWrite(before);
            f.micros += microsSince(start);
            const auto after = box.writeOffset();
            // A compaction in between shrinks the file; count only what was appended.
            if (after > before) appended += static_cast<double>(after - before);
        }
        f.micros /= options.ops;
        f.bytes = appended / options.ops;
        return f;
    };

    const int n = options.items;
    print("tick", measure([&](int i) {
              const int j = (i * 7919) % n;
              model.setItemChecked(j, !model.itemChecked(j));
          }),
          floor);
    print("reorder", measure([&](int i) { model.moveItem((i * 104729) % n, (i * 7) % (n + 1)); }),
          floor);
    print("add", measure([&](int i) {
              model.addItemToCurrentList(QStringLiteral("nowy produkt %1").arg(i), 1,
                                         int(UnitType::count));
          }),
          floor);

    // File size after many ticks: compaction keeps the dead frames in check.
    const auto ticksStart = Clock::now();
    const int size = static_cast<int>(list->items.size());
    for (int i = 0; i < options.ticks; ++i) {
        const int j = (i * 7919) % size;
        model.setItemChecked(j, !model.itemChecked(j));
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    await(box.writeFrames({}));
    const double tickSeconds = microsSince(ticksStart) / 1e6;
    const Figures live = floorOf(store, list, (home.path() + "/live.bin").toStdString(), 1);
    const auto fileBytes = box.writeOffset();
    const double allowed = 2 * live.bytes + 61 * live.bytes;
    std::printf("after %d ticks (%.2f s): box file %lld bytes, live data %.0f bytes\n",
                options.ticks, tickSeconds, static_cast<long long>(fileBytes), live.bytes);
    std::printf("ratio file/live %.2f (goal <= 2 x live + 61 dead frames: %.0f bytes, %.2f)\n",
                static_cast<double>(fileBytes) / live.bytes, allowed,
                static_cast<double>(fileBytes) / allowed);

    // A 30-line recipe into a 500-item list of real products: the lines read and joined with
    // the rows they match, against appending the same 30 items, already read, as they are.
    {
        const auto entries = pantrelo::products::Catalog::builtInEntries();
        std::vector<GroceryListModel::ItemPtr> items;
        for (int i = 0; i < 500; ++i)
            items.push_back(
                std::make_shared<ListItem>(entries[std::size_t(i) % entries.size()].first +
                                               (i < int(entries.size()) ? "" : " bio"),
                                           i % 4 == 0, i % 5 + 1, UnitType::count));
        model.newList(QStringLiteral("Pięćset"), std::move(items));
        model.changeListToIndex(model.count() - 1);
        await(box.writeFrames({}));
        const std::vector<std::string> recipe = {"500 g mąki pszennej",
                                                 "3 jajka",
                                                 "0,5 l mleka",
                                                 "1 kg ziemniaków",
                                                 "2 cebule",
                                                 "3 ząbki czosnku",
                                                 "200 g sera żółtego",
                                                 "1 łyżka masła",
                                                 "szczypta soli",
                                                 "pieprz do smaku",
                                                 "400 g piersi z kurczaka",
                                                 "2 marchewki",
                                                 "1 pietruszka",
                                                 "pół selera",
                                                 "1 por",
                                                 "2 łyżki oliwy",
                                                 "250 ml śmietany 18%",
                                                 "1 puszka pomidorów",
                                                 "1 łyżeczka oregano",
                                                 "pęczek koperku",
                                                 "100 g boczku",
                                                 "1 papryka czerwona",
                                                 "2 pomidory",
                                                 "1 ogórek",
                                                 "1 szklanka ryżu",
                                                 "1 l bulionu",
                                                 "50 g parmezanu",
                                                 "1 cytryna",
                                                 "2 łyżki cukru",
                                                 "garść natki pietruszki"};
        std::vector<GroceryListModel::ItemPtr> plain;
        for (const auto& line : recipe) {
            const auto read = pantrelo::products::readIngredientLine(line);
            auto item = std::make_shared<ListItem>(read.name, false, read.quantity, read.unit);
            item->measure = read.measure;
            plain.push_back(item);
        }
        const int rounds = std::max(10, options.ops / 5);
        // Round 0 is the first sight of the recipe's words (hunspell asked); it is shown on
        // its own and left out of the mean.
        auto timed = [&](const std::function<void()>& add, double* first) {
            double total = 0;
            for (int i = 0; i <= rounds; ++i) {
                const auto before = box.writeOffset();
                const auto start = Clock::now();
                add();
                waitForWrite(before);
                const double micros = microsSince(start);
                if (i == 0 && first) *first = micros;
                if (i > 0) total += micros;
                // Back to the 500 items, untimed.
                const auto undoBefore = box.writeOffset();
                model.listUndo().undo();
                waitForWrite(undoBefore);
            }
            return total / rounds;
        };
        double firstRecipe = 0;
        GroceryListModel::AddResult result;
        const double recipeMicros =
            timed([&] { result = model.addIngredientsToCurrentList(recipe); }, &firstRecipe);
        const double appendMicros = timed(
            [&] {
                std::vector<GroceryListModel::ItemPtr> copy;
                for (const auto& item : plain) copy.push_back(std::make_shared<ListItem>(*item));
                model.appendToCurrentListWithUndo(std::move(copy));
            },
            nullptr);
        std::printf("recipe of %zu lines into a list of 500 items (%d rounds): %d joined\n",
                    recipe.size(), rounds, result.joined);
        std::printf("%-8s %10.1f us/op (first, words not yet seen: %.1f us)\n", "recipe",
                    recipeMicros, firstRecipe);
        std::printf("%-8s %10.1f us/op\n", "append", appendMicros);
        std::printf("ratio recipe/append time %.2f (goal <= 2)\n", recipeMicros / appendMicros);
    }

    model.dispose();
    await(store.close());
    return 0;
}
