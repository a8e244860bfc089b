#include "products/word_forms.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <system_error>

namespace pantrelo::products {

namespace fs = std::filesystem;

namespace {

// A file larger than this was not written by us.
constexpr std::uintmax_t kLargestFile = 64u << 20;

std::optional<DictionaryIdentity::File> fileIdentity(const std::string& path) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (ec || !fs::is_regular_file(status)) return std::nullopt;
    const auto size = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    const auto modified = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return DictionaryIdentity::File{path, std::uint64_t(size),
                                    std::int64_t(modified.time_since_epoch().count())};
}

// Everything before the answers: a file made from other dictionary files, or by another
// version, starts otherwise.
std::string header(const DictionaryIdentity& d) {
    std::ostringstream out;
    out << "pantrelo word forms " << kWordFormCacheVersion << '\n'
        << "aff " << d.aff.size << ' ' << d.aff.modified << ' ' << d.aff.path << '\n'
        << "dic " << d.dic.size << ' ' << d.dic.modified << ' ' << d.dic.path << '\n';
    return out.str();
}

// FNV-1a: enough to tell a torn or altered file from a whole one.
std::uint64_t checksum(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string hex(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

bool storable(const std::string& text) {
    return !text.empty() && text.find_first_of("\t\n\r") == std::string::npos;
}

std::string_view nextLine(std::string_view* text) {
    const auto end = text->find('\n');
    const std::string_view line = text->substr(0, end);
    text->remove_prefix(end + 1);
    return line;
}

std::optional<std::size_t> number(std::string_view text) {
    if (text.empty() || text.size() > 12) return std::nullopt;
    std::size_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + std::size_t(c - '0');
    }
    return value;
}

}  // namespace

std::optional<DictionaryIdentity> DictionaryIdentity::of(const std::string& affPath,
                                                         const std::string& dicPath) {
    auto aff = fileIdentity(affPath);
    auto dic = fileIdentity(dicPath);
    if (!aff || !dic) return std::nullopt;
    return DictionaryIdentity{std::move(*aff), std::move(*dic)};
}

std::optional<StemAnswers> readWordFormCache(const std::string& path,
                                             const DictionaryIdentity& dictionary) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size > kLargestFile) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;

    const std::string expected = header(dictionary);
    if (content.compare(0, expected.size(), expected) != 0) return std::nullopt;
    // The last line seals what comes before it.
    if (content.empty() || content.back() != '\n') return std::nullopt;
    const auto sealAt = content.rfind('\n', content.size() - 2);
    if (sealAt == std::string::npos || sealAt + 1 < expected.size()) return std::nullopt;
    const std::string_view body = std::string_view(content).substr(0, sealAt + 1);
    const std::string_view seal =
        std::string_view(content).substr(sealAt + 1, content.size() - sealAt - 2);
    if (seal != "end " + hex(checksum(body))) return std::nullopt;

    std::string_view text = body.substr(expected.size());
    const std::string_view countLine = nextLine(&text);
    if (countLine.substr(0, 6) != "words ") return std::nullopt;
    const auto count = number(countLine.substr(6));
    if (!count) return std::nullopt;
    StemAnswers answers;
    answers.reserve(*count);
    while (!text.empty()) {
        std::string_view line = nextLine(&text);
        std::vector<std::string> fields;
        while (true) {
            const auto tab = line.find('\t');
            fields.emplace_back(line.substr(0, tab));
            if (fields.back().empty()) return std::nullopt;
            if (tab == std::string_view::npos) break;
            line.remove_prefix(tab + 1);
        }
        std::string word = std::move(fields.front());
        fields.erase(fields.begin());
        if (!answers.emplace(std::move(word), std::move(fields)).second) return std::nullopt;
    }
    if (answers.size() != *count) return std::nullopt;
    return answers;
}

bool writeWordFormCache(const std::string& path, const DictionaryIdentity& dictionary,
                        const StemAnswers& answers, std::string* error) {
    std::vector<const StemAnswers::value_type*> entries;
    entries.reserve(answers.size());
    for (const auto& entry : answers) {
        // A word the format cannot hold is asked of hunspell again next time.
        if (!storable(entry.first) ||
            !std::all_of(entry.second.begin(), entry.second.end(), storable))
            continue;
        entries.push_back(&entry);
    }
    // One order, so that the same answers make the same file.
    std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
    std::string content = header(dictionary);
    content += "words " + std::to_string(entries.size()) + '\n';
    for (const auto* entry : entries) {
        content += entry->first;
        for (const auto& stem : entry->second) (content += '\t') += stem;
        content += '\n';
    }
    content += "end " + hex(checksum(content)) + '\n';

    const fs::path target(path);
    std::error_code ec;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    if (ec) {
        *error = "cannot make " + target.parent_path().string() + ": " + ec.message();
        return false;
    }
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (out) out.write(content.data(), std::streamsize(content.size()));
        out.close();
        if (!out) {
            *error = "cannot write " + temporary;
            fs::remove(temporary, ec);
            return false;
        }
    }
    fs::rename(temporary, target, ec);
    if (ec) {
        *error = "cannot rename " + temporary + " to " + path + ": " + ec.message();
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

}  // namespace pantrelo::products
