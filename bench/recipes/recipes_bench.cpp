// The recipe book at 10 000 recipes: reading the book against Qt's JSON parser alone, and
// rebuilding one browser tab's entries (filter, order, group) per order against merely
// sorting 10 000 titles, all in one run. Prints figures and ratios; asserts nothing.
//   recipes_bench [recipes] [rounds]
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "recipes/recipe_book.h"

using namespace pantrelo;

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double medianMs(int rounds, F&& run) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        run();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A book like the built-in one: Polish titles (some with a leading digit or Polish letter),
// a dozen ingredient lines, a few steps, one to three of twenty categories.
QByteArray generateBook(int n) {
    std::mt19937 rng(2137);
    const QStringList words = {"zupa",    "pierogi", "sałatka", "Żurek",  "śledź",
                               "ciasto",  "placki",  "kotlet",  "gulasz", "krem",
                               "łazanki", "omlet",   "kompot",  "sos",    "7 warzyw",
                               "Ćwikła",  "pasta",   "risotto", "bigos",  "naleśniki"};
    QStringList categories;
    for (int i = 0; i < 20; ++i) categories << QStringLiteral("Kategoria_%1").arg(QChar(u'A' + i));
    categories << QStringLiteral("Śniadania") << QStringLiteral("Inne");
    QJsonArray array;
    for (int i = 0; i < n; ++i) {
        QJsonObject o;
        o.insert("id", i + 1);
        o.insert("title", words[rng() % words.size()] + " " + words[rng() % words.size()] + " " +
                              QString::number(i));
        QJsonArray products;
        for (int p = 0; p < 12; ++p)
            products.append(QStringLiteral("%1 g ").arg(rng() % 500) + words[rng() % words.size()]);
        o.insert("products", products);
        QJsonArray steps;
        for (int s = 0; s < 4; ++s)
            steps.append(
                QStringLiteral("Wymieszaj składniki i gotuj przez %1 minut na małym ogniu.")
                    .arg(rng() % 60));
        o.insert("steps", steps);
        QJsonArray cats;
        for (int c = 0, k = 1 + rng() % 3; c < k; ++c)
            cats.append(categories[rng() % categories.size()]);
        o.insert("categories", cats);
        array.append(o);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
    const QByteArray json = generateBook(n);
    std::printf("recipes: %d, book: %.1f MB, rounds: %d (median)\n", n, json.size() / 1e6, rounds);

    // Loading: the book reader against the parser alone (both from the same bytes).
    const double parseMs = medianMs(rounds, [&] {
        volatile auto size = QJsonDocument::fromJson(json).array().size();
        (void)size;
    });
    recipes::BookReading reading;
    const double readMs = medianMs(rounds, [&] { reading = recipes::readRecipeBook(json); });
    if (!reading.complete || int(reading.recipes.size()) != n) {
        std::fprintf(stderr, "the generated book did not read\n");
        return 1;
    }
    std::printf("parse only (QJsonDocument)   %8.2f ms\n", parseMs);
    std::printf("readRecipeBook               %8.2f ms\n", readMs);
    std::printf("ratio load/parse %.2f (goal <= 2)\n", readMs / parseMs);

    // Keys are made once per change of the book, not per rebuild; shown for completeness.
    std::vector<recipes::RecipeKeys> keys;
    const double keysMs = medianMs(rounds, [&] {
        keys.clear();
        keys.reserve(reading.recipes.size());
        for (const auto& r : reading.recipes) keys.push_back(recipes::makeKeys(*r));
    });
    std::printf("keys (once per book change)  %8.2f ms\n", keysMs);

    // The floor: sorting the titles, as texts, once.
    std::vector<QString> titles;
    for (const auto& r : reading.recipes) titles.push_back(recipes::toQString(r->title));
    const double sortMs = medianMs(rounds, [&] {
        auto copy = titles;
        std::sort(copy.begin(), copy.end());
    });
    std::printf("sort %d titles (floor)    %8.2f ms\n", n, sortMs);

    const char* names[] = {"alphabetically", "byCategory", "none"};
    for (int order = 0; order < 3; ++order) {
        recipes::EntryQuery query;
        query.order = static_cast<recipes::Order>(order);
        std::size_t count = 0;
        const double ms = medianMs(
            rounds, [&] { count = recipes::buildEntries(reading.recipes, keys, query).size(); });
        std::printf("rebuild %-15s      %8.2f ms (%zu entries)\n", names[order], ms, count);
        std::printf("ratio rebuild_%s/sort %.2f (goal <= 3)\n", names[order], ms / sortMs);
    }
    recipes::EntryQuery search;
    search.search = QStringLiteral("zurek");
    std::size_t found = 0;
    const double searchMs = medianMs(
        rounds, [&] { found = recipes::buildEntries(reading.recipes, keys, search).size(); });
    std::printf("rebuild with search \"zurek\"  %8.2f ms (%zu entries)\n", searchMs, found);
    std::printf("ratio rebuild_search/sort %.2f (goal <= 3)\n", searchMs / sortMs);

    // The search as it is typed: one rebuild per key pressed, with the case and the Polish
    // letters the user types, the list ordered alphabetically; the figure is per key.
    const QString typed = QStringLiteral("Żurek ćwikła");
    std::size_t lastFound = 0;
    const double typedMs =
        medianMs(rounds,
                 [&] {
                     recipes::EntryQuery query;
                     for (qsizetype length = 1; length <= typed.size(); ++length) {
                         query.search = typed.left(length);
                         lastFound = recipes::buildEntries(reading.recipes, keys, query).size();
                     }
                 }) /
        static_cast<double>(typed.size());
    std::printf("search typed \"%s\", per key  %8.2f ms (%zu entries at the end)\n",
                typed.toUtf8().constData(), typedMs, lastFound);
    std::printf("ratio search_typed/sort %.2f (goal <= 3)\n", typedMs / sortMs);
    return 0;
}
