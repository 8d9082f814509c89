// Letter case of Unicode text: two names compare equal ignoring case exactly
// when their folded forms are equal.
#pragma once

#include <string>
#include <string_view>

namespace pelmaro {

// `text` (UTF-8) with every character replaced by its simple case folding (one
// character for one: "Ä" and "ä" give "ä", "ẞ" gives "ß", which stays). Bytes
// that are no part of a UTF-8 character stay as they are.
std::string caseFolded(std::string_view text);

// Every character whose folding is that of `code`, `code` among them, in code
// point order: "k" gives "K", "k" and the Kelvin sign; "1" gives "1".
std::u32string caseVariants(char32_t code);

} // namespace pelmaro
