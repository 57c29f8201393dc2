/*
 * Resolves paths below a card's root one component at a time, so that a name written in one letter
 * case is still found on a case-sensitive copy of the card. Both ResolveCardPath overloads pass
 * each component to JoinOne, and each result becomes the base for the next component. JoinOne
 * keeps the exact name when it exists. Otherwise it takes the smallest case-insensitive match
 * among the folder's entries, or keeps the name as written when there is none.
 */
#include "cardfs/CardPath.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

namespace ZQLib::ZQ {

namespace fs = std::filesystem;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // Each byte is cast to unsigned char before toupper, because a negative char value is
        // undefined input for it.
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

namespace {

std::string JoinOne(const std::string& base, std::string_view component) {
    fs::path exact = fs::path(base) / fs::path(component);
    std::error_code error;
    if (fs::exists(exact, error)) {
        return exact.string();
    }
    // Sorted so that the same card always resolves the same way when two entries
    // differ only in case.
    std::vector<std::string> matches;
    // An empty base lists the current directory. A listing that fails sets `error`, which ends the
    // loop with no matches, so the name stays as written.
    for (fs::directory_iterator it(base.empty() ? fs::path(".") : fs::path(base), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (EqualsIgnoringCase(name, component)) {
            matches.push_back(name);
        }
    }
    if (matches.empty()) {
        return exact.string();
    }
    std::string best = matches.front();
    for (const std::string& m : matches) {
        // Byte order decides between matches: "SONG" wins over "Song" because capitals sort first.
        best = std::min(best, m);
    }
    return (fs::path(base) / best).string();
}

}  // namespace

std::string ResolveCardPath(const std::string& base, std::initializer_list<std::string_view> components) {
    std::string path = base;
    for (std::string_view component : components) {
        path = JoinOne(path, component);
    }
    return path;
}

std::string ResolveCardPath(const std::string& base, std::string_view relative) {
    std::string path = base;
    size_t start = 0;
    // `<=` lets the text after the last separator be joined too, and `end > start` skips the empty
    // pieces that leading, trailing or doubled separators leave: "a//b/" joins "a", then "b".
    while (start <= relative.size()) {
        size_t end = relative.find_first_of("/\\", start);
        if (end == std::string_view::npos) {
            end = relative.size();
        }
        if (end > start) {
            path = JoinOne(path, relative.substr(start, end - start));
        }
        start = end + 1;
    }
    return path;
}

}  // namespace ZQLib::ZQ
