// Size texts: the "<width>x<height>" column of the file list, and the whole
// numbers in it.
//
// Texts are UTF-8. Numbers are read like this:
// blanks in front are skipped, a "+" or "-" may follow, then decimal digits or
// hexadecimal digits behind "$", "x", "X", "0x" or "0X". Nothing may follow the
// digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmaro {

// The value of `text`, or nothing when it is not a whole number.
//
// Every byte up to and including ' ' at the start counts as a blank. A
// decimal value must lie within the signed 32-bit range; a hexadecimal value
// must fit in 32 bits and is taken as a signed bit pattern ("$FFFFFFFF" is -1),
// which a "-" in front then negates ("-$10" is -16).
std::optional<std::int32_t> readWholeNumber(std::string_view text);

// The value of `text`; raises "'<text>' is not a valid integer value" when it is
// not a whole number.
std::int32_t strictWholeNumber(std::string_view text);

// The value of `text`, or 0 when it is not a whole number (an empty text too).
std::int32_t lenientWholeNumber(std::string_view text);

struct ImageSize {
    std::int32_t width = 0;
    std::int32_t height = 0;

    friend bool operator==(const ImageSize&, const ImageSize&) = default;
};

// Splits a size text at its first lower-case "x" ("X" is no separator) and reads
// both parts leniently. Without an "x" the width is 0 and the whole text is read
// as the height; what does not read as a number counts as 0.
//   "128x160" -> 128,160   "176x" -> 176,0   "x220" -> 0,220   "Unknown" -> 0,0
//   "12x34x56" -> 12,0     "176X220" -> 0,0
ImageSize parseSizeTextLeniently(std::string_view sizeText);

// The size editor's reading of an old value: a text with a lower-case "x" must
// hold a whole number on both sides of the first "x" (else the error of
// strictWholeNumber for the failing part, the width first); a text without one
// ("Unknown", "") gives 0,0.
ImageSize parseSizeTextStrictly(std::string_view sizeText);

// "<width>x<height>" in decimal, e.g. "128x-96".
std::string sizeTextOf(std::int32_t width, std::int32_t height);

} // namespace pelmaro
