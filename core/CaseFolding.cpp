/*
 * Folds the letter case of UTF-8 text by a binary search in a table of code point pairs, and walks
 * the same table backwards to list the characters that share a folding.
 */
#include "CaseFolding.h"

#include "Utf8.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace pelmaro {

namespace {

struct Folding {
    char32_t from;
    char32_t to;
};

constexpr Folding foldings[] = {
#include "CaseFolding.inc"
};

char32_t folded(char32_t code) {
    // The search relies on the included table being sorted by from; a code without an entry folds
    // to itself.
    const auto found = std::lower_bound(std::begin(foldings), std::end(foldings), code,
                                        [](const Folding& f, char32_t c) { return f.from < c; });
    return found != std::end(foldings) && found->from == code ? found->to : code;
}

} // namespace

std::string caseFolded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t code = 0;
        const std::size_t length = decodeUtf8(text, at, code);
        if (length == 0) {
            out += text[at++];
            continue;
        }
        appendUtf8(folded(code), out);
        at += length;
    }
    return out;
}

std::u32string caseVariants(char32_t code) {
    const char32_t target = folded(code);
    std::u32string variants(1, target);
    // The reverse search reads the whole table, since its order does not follow to.
    for (const Folding& folding : foldings)
        if (folding.to == target)
            variants += folding.from;
    std::sort(variants.begin(), variants.end());
    return variants;
}

} // namespace pelmaro
