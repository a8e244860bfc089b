// What Pantrelo knows of products: the key that makes "jajka", "jajek" and "jajko" one
// product, and the shop section a product belongs to. Word forms come from hunspell's Polish
// dictionary when it is installed, with a small table of exceptions where it fails; without
// the dictionary, from the table and a rule that strips common endings.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "products/sections.h"
#include "products/word_forms.h"

class Hunspell;

namespace pantrelo::products {

// The dictionary forms of single words, as hunspell gives them. Every answer is kept, so that
// it can be remembered between runs (word_forms.h).
class Stemmer {
public:
    // Without a dictionary: stems() gives nothing.
    Stemmer();
    // Opens the dictionary at the two paths; a missing or unreadable one leaves the stemmer
    // without it.
    Stemmer(const std::string& affPath, const std::string& dicPath);
    // Answers from `known`, hunspell's answers for these very files in an earlier run, and
    // opens the dictionary only on load() or for the first word `known` lacks.
    Stemmer(const std::string& affPath, const std::string& dicPath, StemAnswers known);
    ~Stemmer();
    Stemmer(const Stemmer&) = delete;
    Stemmer& operator=(const Stemmer&) = delete;

    [[nodiscard]] bool hasDictionary() const { return m_hasDictionary; }
    // Every dictionary form of a lower-case UTF-8 word; none for an unknown word.
    [[nodiscard]] std::vector<std::string> stems(const std::string& word) const;
    // Opens the dictionary now if it is not open yet.
    void load() const;
    // Whether the dictionary was opened (or found unusable), as against answering from what
    // it was given.
    [[nodiscard]] bool loaded() const { return m_loaded; }
    // Every answer so far, those it was given included, and how many were new.
    [[nodiscard]] StemAnswers answers(std::size_t* added = nullptr) const;
    [[nodiscard]] std::size_t addedCount() const;
    // Called, from the thread that asked, for the first answer added after each answers().
    void onAdded(std::function<void()> added);

private:
    void openLocked() const;

    std::string m_affPath;
    std::string m_dicPath;
    mutable std::unique_ptr<Hunspell> m_hunspell;
    mutable bool m_latin2 = false;
    mutable std::atomic<bool> m_loaded{true};
    mutable std::atomic<bool> m_hasDictionary{false};
    mutable std::mutex m_mutex;  // hunspell and its opening: not safe from two threads
    mutable std::mutex m_answersMutex;
    mutable StemAnswers m_answers;
    mutable std::size_t m_added = 0;
    mutable bool m_notify = true;
    std::function<void()> m_onAdded;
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

    // The application's catalog, made at the first call: the directory of
    // PANTRELO_HUNSPELL_DIR if set, else /usr/share/hunspell. With the word-form cache's
    // answers for that dictionary it is made at once and opens the dictionary later
    // (preload() or a word the cache lacks); else the dictionary takes a few hundred
    // milliseconds to load first. Safe from any thread.
    [[nodiscard]] static const Catalog& shared();
    // Where hunspell's answers are remembered between runs, and what to call (from any
    // thread) when new ones were added; before the first shared(). Without it nothing is
    // remembered.
    static void useWordFormCache(std::string path, std::function<void()> added = {});
    enum class CacheWrite { Unchanged, Written, Failed };
    // Writes the shared catalog's answers to the word-form cache if new ones were added since
    // it was read or last written. A failure, with its reason in `error`, changes nothing.
    static CacheWrite saveWordFormCache(std::string* error);
    // Opens the shared catalog's dictionary on a thread of its own, so that no later use
    // waits for it.
    static void preload();
    // While held, preload() waits for the release: the window's first frame goes first, as
    // the dictionary takes a start's share of CPU and memory that the frame cannot use.
    // shared() itself never waits for the release.
    static void holdPreload();
    static void releasePreload();
    // Whether shared() answers without loading the dictionary first: it was made, or the
    // word-form cache holds answers for the installed dictionary (then it is made here).
    [[nodiscard]] static bool sharedReady();

    // The product's words in their dictionary forms, less the small words ("z", "do"),
    // joined by spaces; "" for a name without words. Remembered per name.
    [[nodiscard]] std::string productKey(std::string_view name) const;
    // The section the dictionary gives the key's product; Other when it knows none. The
    // longest run of the key's words that names a product wins, the first on a tie.
    [[nodiscard]] Section sectionOf(std::string_view key) const;
    [[nodiscard]] std::size_t entryCount() const { return m_sections.size(); }
    [[nodiscard]] bool usesDictionary() const { return m_stemmer->hasDictionary(); }
    [[nodiscard]] const Stemmer& stemmer() const { return *m_stemmer; }
    // The built-in dictionary as (product, section) in the file's order.
    [[nodiscard]] static std::vector<std::pair<std::string, Section>> builtInEntries();

private:
    [[nodiscard]] std::string canonical(const std::string& word) const;
    [[nodiscard]] std::string chosenStem(std::vector<std::string> stems,
                                         const std::string& word) const;

    std::unique_ptr<Stemmer> m_stemmer;
    std::unordered_set<std::string> m_entryWords;         // the entries' first words, as written
    std::unordered_map<std::string, Section> m_sections;  // entry key -> section
    mutable std::mutex m_cacheMutex;
    mutable std::unordered_map<std::string, std::string> m_keys;  // name -> key
};

// The built-in rule for words the dictionary cannot give: common Polish endings stripped.
[[nodiscard]] std::string stripEnding(const std::string& word);

}  // namespace pantrelo::products
