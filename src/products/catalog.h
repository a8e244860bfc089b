// What Pantrelo knows of products: the key that makes "jajka", "jajek" and "jajko" one
// product, and the shop section a product belongs to. Word forms come from hunspell's Polish
// dictionary when it is installed, with a small table of exceptions where it fails; without
// the dictionary, from the table and a rule that strips common endings.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "products/sections.h"

class Hunspell;

namespace pantrelo::products {

// The dictionary forms of single words, as hunspell gives them.
class Stemmer {
public:
    // Without a dictionary: stems() gives nothing.
    Stemmer();
    // Opens the dictionary at the two paths; a missing or unreadable one leaves the stemmer
    // without it.
    Stemmer(const std::string& affPath, const std::string& dicPath);
    ~Stemmer();
    Stemmer(const Stemmer&) = delete;
    Stemmer& operator=(const Stemmer&) = delete;

    [[nodiscard]] bool hasDictionary() const { return m_hunspell != nullptr; }
    // Every dictionary form of a lower-case UTF-8 word; none for an unknown word.
    [[nodiscard]] std::vector<std::string> stems(const std::string& word) const;

private:
    std::unique_ptr<Hunspell> m_hunspell;
    bool m_latin2 = false;
    mutable std::mutex m_mutex;  // hunspell is not safe to call from two threads
};

// A start that may be held back for a while: asked for while held, it runs on release, once.
class DeferredStart {
public:
    explicit DeferredStart(std::function<void()> start) : m_start(std::move(start)) {}
    // Runs the start now, or on release while held.
    void request();
    void hold();
    void release();

private:
    std::function<void()> m_start;
    std::mutex m_mutex;
    bool m_held = false;
    bool m_wanted = false;
};

class Catalog {
public:
    explicit Catalog(std::unique_ptr<Stemmer> stemmer);

    // The application's catalog, made at the first call (the dictionary takes a few hundred
    // milliseconds to load): the directory of PANTRELO_HUNSPELL_DIR if set, else
    // /usr/share/hunspell. Safe from any thread.
    [[nodiscard]] static const Catalog& shared();
    // Starts shared() on a thread of its own, so that the first use need not wait.
    static void preload();
    // While held, preload() waits for the release: the window's first frame goes first, as
    // the dictionary takes a start's share of CPU and memory that the frame cannot use (the
    // rows show ungrouped until the word forms are there in any case). shared() itself
    // never waits for the release.
    static void holdPreload();
    static void releasePreload();
    [[nodiscard]] static bool sharedReady();

    // The product's words in their dictionary forms, less the small words ("z", "do"),
    // joined by spaces; "" for a name without words. Remembered per name.
    [[nodiscard]] std::string productKey(std::string_view name) const;
    // The section the dictionary gives the key's product; Other when it knows none. The
    // longest run of the key's words that names a product wins, the first on a tie.
    [[nodiscard]] Section sectionOf(std::string_view key) const;
    [[nodiscard]] std::size_t entryCount() const { return m_sections.size(); }
    [[nodiscard]] bool usesDictionary() const { return m_stemmer->hasDictionary(); }
    // The built-in dictionary as (product, section) in the file's order.
    [[nodiscard]] static std::vector<std::pair<std::string, Section>> builtInEntries();

private:
    [[nodiscard]] std::string canonical(const std::string& word) const;

    std::unique_ptr<Stemmer> m_stemmer;
    std::unordered_set<std::string> m_entryWords;         // the entries' first words, as written
    std::unordered_map<std::string, Section> m_sections;  // entry key -> section
    mutable std::mutex m_cacheMutex;
    mutable std::unordered_map<std::string, std::string> m_keys;  // name -> key
};

// The built-in rule for words the dictionary cannot give: common Polish endings stripped.
[[nodiscard]] std::string stripEnding(const std::string& word);

}  // namespace pantrelo::products
