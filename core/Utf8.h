// UTF-8, the encoding of every text and path of the engine.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelmaro {

// Decodes the UTF-8 character at `at` into `code`; its length in bytes, or 0
// when the byte there starts none (a stray, overlong or surrogate form, or one
// cut short).
std::size_t decodeUtf8(std::string_view text, std::size_t at, char32_t& code);

// Appends the UTF-8 bytes of `code` to `out`.
void appendUtf8(char32_t code, std::string& out);

// The characters of a UTF-8 text: its bytes less those that continue one.
std::size_t characterCount(std::string_view text);

// The last `count` characters of a UTF-8 text (the whole text when it has
// fewer).
std::string lastCharacters(std::string_view text, std::size_t count);

} // namespace pelmaro
