#include "products/catalog.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>
#include <utility>

#include "products/text.h"

#ifdef PANTRELO_HAVE_HUNSPELL
#include <hunspell/hunspell.hxx>
#else
class Hunspell {};
#endif

namespace pantrelo::products {

extern const char* const kSectionDictionary;  // section_dictionary.txt, compiled in

namespace {

// Forms hunspell stems wrongly or ambiguously, and the forms the ending rule cannot reach.
const std::unordered_map<std::string, std::string>& exceptions() {
    static const std::unordered_map<std::string, std::string> table = {
        {"jaj", "jajko"},
        {"jaja", "jajko"},
        {"jajo", "jajko"},
        {"jajka", "jajko"},
        {"jajek", "jajko"},
        {"jajkami", "jajko"},
        {"żółtka", "żółtko"},
        {"żółtek", "żółtko"},
        {"białek", "białko"},
        {"soli", "sól"},
        {"solą", "sól"},
        {"mąki", "mąka"},
        {"mąkę", "mąka"},
        {"mąką", "mąka"},
        {"ryżu", "ryż"},
        {"liście", "liść"},
        {"liści", "liść"},
        {"listki", "liść"},
        {"szynki", "szynka"},
        {"boczku", "boczek"},
        {"sera", "ser"},
        {"serka", "serek"},
        {"piersi", "pierś"},
        {"piersią", "pierś"},
        {"czosnku", "czosnek"},
        {"masła", "masło"},
        {"mleka", "mleko"},
        {"cukru", "cukier"},
        {"drożdży", "drożdże"},
        {"jabłek", "jabłko"},
        {"jabłka", "jabłko"},
        {"pomidorów", "pomidor"},
        {"pomidory", "pomidor"},
        {"ziemniaków", "ziemniak"},
        {"ziemniaki", "ziemniak"},
        {"ogórków", "ogórek"},
        {"ogórki", "ogórek"},
        {"cebuli", "cebula"},
        {"cebule", "cebula"},
        {"cebul", "cebula"},
        {"marchwi", "marchew"},
        {"marchewki", "marchewka"},
        {"wody", "woda"},
        {"oliwy", "oliwa"},
        {"oleju", "olej"},
        {"kurczaka", "kurczak"},
        {"orzechów", "orzech"},
        {"orzechy", "orzech"},
        {"rodzynek", "rodzynki"},
        {"płatków", "płatki"},
        {"płatek", "płatki"},
        {"pieprzu", "pieprz"},
        {"chleba", "chleb"},
        {"bułek", "bułka"},
        {"bułki", "bułka"},
        {"kaszy", "kasza"},
        {"makaronu", "makaron"},
        {"śmietany", "śmietana"},
        {"fileta", "filet"},
        {"filety", "filet"},
        {"pietruszki", "pietruszka"},
        {"koperku", "koperek"},
        {"szczypiorku", "szczypiorek"},
        {"papryki", "papryka"},
        {"kapusty", "kapusta"},
        {"jogurtu", "jogurt"},
        {"twarogu", "twaróg"},
        {"miodu", "miód"},
        {"octu", "ocet"}};
    return table;
}

bool isSmallWord(const std::string& w) {
    static const std::unordered_set<std::string> small = {"z",    "ze",  "w",  "we",   "na",
                                                          "do",   "dla", "i",  "oraz", "lub",
                                                          "albo", "bez", "od", "po",   "o"};
    return small.count(w) > 0;
}

std::string bestOf(std::vector<std::string> candidates) {
    std::sort(candidates.begin(), candidates.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return candidates.front();
}

std::string dictionaryDirectory() {
    if (const char* dir = std::getenv("PANTRELO_HUNSPELL_DIR"); dir && *dir) return dir;
    return "/usr/share/hunspell";
}

std::string affPath() {
    return dictionaryDirectory() + "/pl_PL.aff";
}

std::string dicPath() {
    return dictionaryDirectory() + "/pl_PL.dic";
}

// What the shared catalog is made from, looked at once.
struct SharedSetup {
    std::mutex mutex;
    std::string cachePath;
    std::function<void()> added;
    bool probed = false;
    std::optional<DictionaryIdentity> dictionary;
    std::optional<StemAnswers> cached;  // until the catalog takes them
    bool warm = false;                  // the cache answered for this dictionary

    // Under the mutex.
    void probe() {
        if (std::exchange(probed, true)) return;
        dictionary = DictionaryIdentity::of(affPath(), dicPath());
        if (dictionary && !cachePath.empty()) cached = readWordFormCache(cachePath, *dictionary);
        warm = cached.has_value();
    }
};

SharedSetup& sharedSetup() {
    static SharedSetup* setup = new SharedSetup;  // never destroyed, as the catalog
    return *setup;
}

std::atomic<const Catalog*> g_shared{nullptr};
std::atomic<bool> g_preloading{false};

DeferredStart& sharedPreload() {
    static DeferredStart start(
        [] { std::thread([] { Catalog::shared().stemmer().load(); }).detach(); });
    return start;
}

}  // namespace

void DeferredStart::request() {
    {
        std::lock_guard lock(m_mutex);
        if (m_held) {
            m_wanted = true;
            return;
        }
    }
    m_start();
}

void DeferredStart::hold() {
    std::lock_guard lock(m_mutex);
    m_held = true;
}

void DeferredStart::release() {
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
        if (!std::exchange(m_wanted, false)) return;
    }
    m_start();
}

std::string stripEnding(const std::string& word) {
    // Longest first; the stem keeps at least three bytes.
    static const char* const endings[] = {"ami", "ach", "ego", "emu", "ymi", "imi", "ych",
                                          "ich", "owi", "ów",  "om",  "ej",  "ą",   "ę",
                                          "a",   "e",   "i",   "y",   "u",   "o"};
    for (const char* ending : endings) {
        const std::string_view e(ending);
        if (word.size() >= e.size() + 3 && word.compare(word.size() - e.size(), e.size(), e) == 0)
            return word.substr(0, word.size() - e.size());
    }
    return word;
}

// ---- Stemmer ------------------------------------------------------------------------------

Stemmer::Stemmer() = default;

Stemmer::Stemmer(const std::string& affPath, const std::string& dicPath)
    : m_affPath(affPath), m_dicPath(dicPath), m_loaded(false) {
    std::lock_guard lock(m_mutex);
    openLocked();
}

Stemmer::Stemmer(const std::string& affPath, const std::string& dicPath, StemAnswers known)
    : m_affPath(affPath), m_dicPath(dicPath), m_loaded(false), m_answers(std::move(known)) {
#ifdef PANTRELO_HAVE_HUNSPELL
    // Answers exist only for a dictionary that opened; the opening is still checked when it
    // comes.
    m_hasDictionary = true;
#else
    m_answers.clear();
    m_loaded = true;
#endif
}

Stemmer::~Stemmer() = default;

void Stemmer::openLocked() const {
    if (m_loaded) return;
#ifdef PANTRELO_HAVE_HUNSPELL
    // Hunspell reports a missing file only on its error output: look first.
    if (std::ifstream(m_affPath).good() && std::ifstream(m_dicPath).good()) {
        m_hunspell = std::make_unique<Hunspell>(m_affPath.c_str(), m_dicPath.c_str());
        const std::string encoding = m_hunspell->get_dict_encoding();
        m_latin2 = encoding == "ISO8859-2" || encoding == "ISO-8859-2";
        if (!m_latin2 && encoding != "UTF-8") m_hunspell.reset();  // a dictionary we cannot feed
    }
#endif
    m_hasDictionary = m_hunspell != nullptr;
    m_loaded = true;
}

void Stemmer::load() const {
    std::lock_guard lock(m_mutex);
    openLocked();
}

std::vector<std::string> Stemmer::stems([[maybe_unused]] const std::string& word) const {
#ifdef PANTRELO_HAVE_HUNSPELL
    {
        std::lock_guard lock(m_answersMutex);
        if (auto it = m_answers.find(word); it != m_answers.end()) return it->second;
    }
    if (!m_hasDictionary) return {};
    std::vector<std::string> out;
    {
        std::lock_guard lock(m_mutex);
        openLocked();
        if (!m_hunspell) return {};
        std::string encoded;
        if (m_latin2) {
            if (!utf8ToLatin2(word, &encoded)) return {};
        } else {
            encoded = word;
        }
        out = m_hunspell->stem(encoded);
    }
    if (m_latin2)
        for (auto& s : out) s = latin2ToUtf8(s);
    std::function<void()> notify;
    {
        std::lock_guard lock(m_answersMutex);
        if (m_answers.emplace(word, out).second) {
            ++m_added;
            if (std::exchange(m_notify, false)) notify = m_onAdded;
        }
    }
    if (notify) notify();
    return out;
#else
    return {};
#endif
}

StemAnswers Stemmer::answers(std::size_t* added) const {
    std::lock_guard lock(m_answersMutex);
    if (added) *added = m_added;
    m_notify = true;
    return m_answers;
}

std::size_t Stemmer::addedCount() const {
    std::lock_guard lock(m_answersMutex);
    return m_added;
}

void Stemmer::onAdded(std::function<void()> added) {
    std::lock_guard lock(m_answersMutex);
    m_onAdded = std::move(added);
}

// ---- Catalog ------------------------------------------------------------------------------

std::vector<std::pair<std::string, Section>> Catalog::builtInEntries() {
    std::vector<std::pair<std::string, Section>> entries;
    std::string_view text(kSectionDictionary);
    Section current = Section::Other;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '=') {
            current = sectionFromName(trimmed(line.substr(1))).value_or(Section::Other);
            continue;
        }
        entries.emplace_back(std::string(line), current);
    }
    return entries;
}

Catalog::Catalog(std::unique_ptr<Stemmer> stemmer) : m_stemmer(std::move(stemmer)) {
    const auto entries = builtInEntries();
    // The first word of an entry names the product ("ziele angielskie", "mięso mielone"),
    // in its dictionary form; the words after it are often inflected adjectives, which the
    // shortest form serves better.
    for (const auto& [product, section] : entries)
        if (auto words = splitWords(product); !words.empty())
            m_entryWords.insert(std::move(words.front()));
    for (const auto& [product, section] : entries) {
        const std::string key = productKey(product);
        // The first entry of a product wins, as it is read first.
        if (!key.empty()) m_sections.emplace(key, section);
    }
}

const Catalog& Catalog::shared() {
    // Made once, never destroyed: a preloading thread may still hold it at exit.
    static const Catalog* catalog = [] {
        SharedSetup& setup = sharedSetup();
        std::unique_ptr<Stemmer> stemmer;
        {
            std::lock_guard lock(setup.mutex);
            setup.probe();
            if (setup.cached)
                stemmer = std::make_unique<Stemmer>(affPath(), dicPath(), *std::move(setup.cached));
            setup.cached.reset();
        }
        if (!stemmer) stemmer = std::make_unique<Stemmer>(affPath(), dicPath());
        // Asked for the catalog's own entries too, before anyone can write them.
        stemmer->onAdded([] {
            std::function<void()> added;
            {
                std::lock_guard lock(sharedSetup().mutex);
                added = sharedSetup().added;
            }
            if (added) added();
        });
        auto* made = new Catalog(std::move(stemmer));
        g_shared = made;
        return made;
    }();
    return *catalog;
}

void Catalog::useWordFormCache(std::string path, std::function<void()> added) {
    SharedSetup& setup = sharedSetup();
    std::lock_guard lock(setup.mutex);
    setup.cachePath = std::move(path);
    setup.added = std::move(added);
}

Catalog::CacheWrite Catalog::saveWordFormCache(std::string* error) {
    const Catalog* catalog = g_shared;
    if (!catalog || !catalog->usesDictionary()) return CacheWrite::Unchanged;
    SharedSetup& setup = sharedSetup();
    std::string path;
    std::optional<DictionaryIdentity> dictionary;
    {
        std::lock_guard lock(setup.mutex);
        path = setup.cachePath;
        dictionary = setup.dictionary;
    }
    static std::mutex writing;  // the timer's write and the closing one
    static std::size_t written = 0;
    std::lock_guard lock(writing);
    if (path.empty() || !dictionary) return CacheWrite::Unchanged;
    std::size_t added = 0;
    const StemAnswers answers = catalog->m_stemmer->answers(&added);
    if (added == written) return CacheWrite::Unchanged;
    if (!writeWordFormCache(path, *dictionary, answers, error)) return CacheWrite::Failed;
    written = added;
    return CacheWrite::Written;
}

void Catalog::preload() {
    if (const Catalog* catalog = g_shared; catalog && catalog->m_stemmer->loaded()) return;
    if (g_preloading.exchange(true)) return;
    sharedPreload().request();
}

void Catalog::holdPreload() {
    sharedPreload().hold();
}

void Catalog::releasePreload() {
    sharedPreload().release();
}

bool Catalog::sharedReady() {
    if (g_shared) return true;
    {
        SharedSetup& setup = sharedSetup();
        std::lock_guard lock(setup.mutex);
        setup.probe();
        if (!setup.warm) return false;
    }
    (void)shared();
    return true;
}

std::string Catalog::canonical(const std::string& word) const {
    const auto exception = exceptions().find(word);
    if (m_stemmer->hasDictionary()) {
        if (exception != exceptions().end()) return exception->second;
        std::vector<std::string> stems = m_stemmer->stems(word);
        // Still there once opened (a stemmer answering from the cache opens it late).
        if (m_stemmer->hasDictionary()) return chosenStem(std::move(stems), word);
    }
    return stripEnding(exception != exceptions().end() ? exception->second : word);
}

std::string Catalog::chosenStem(std::vector<std::string> stems, const std::string& word) const {
    if (stems.empty()) return word;
    // Of several forms, one the product dictionary knows, so that "sera" is "ser", not
    // "serum"; else the shortest, which forms of one word mostly share.
    std::vector<std::string> known;
    for (const auto& s : stems)
        if (m_entryWords.count(s)) known.push_back(s);
    return bestOf(known.empty() ? std::move(stems) : std::move(known));
}

std::string Catalog::productKey(std::string_view name) const {
    const std::string wanted(name);
    {
        std::lock_guard lock(m_cacheMutex);
        if (auto it = m_keys.find(wanted); it != m_keys.end()) return it->second;
    }
    std::string key;
    for (const auto& word : splitWords(name)) {
        if (isSmallWord(word)) continue;
        if (!key.empty()) key += ' ';
        key += canonical(word);
    }
    std::lock_guard lock(m_cacheMutex);
    m_keys.emplace(wanted, key);
    return key;
}

Section Catalog::sectionOf(std::string_view key) const {
    std::vector<std::string_view> words;
    while (!key.empty()) {
        const auto space = key.find(' ');
        words.push_back(key.substr(0, space));
        key.remove_prefix(space == std::string_view::npos ? key.size() : space + 1);
    }
    for (std::size_t n = words.size(); n > 0; --n) {
        for (std::size_t i = 0; i + n <= words.size(); ++i) {
            std::string run(words[i]);
            for (std::size_t k = i + 1; k < i + n; ++k) (run += ' ') += words[k];
            if (auto it = m_sections.find(run); it != m_sections.end()) return it->second;
        }
    }
    return Section::Other;
}

}  // namespace pantrelo::products
