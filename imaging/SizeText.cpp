/*
 * Converts size texts to a width and height and back. Both parsers split at the first lower-case
 * "x" and pass each part to readWholeNumber; they differ in whether its empty result becomes 0 or
 * raises an Error.
 */
#include "SizeText.h"

#include "Errors.h"

namespace pelmaro {

namespace {

// Letters give 10 to 15 in either base; the caller rejects them in decimal text by comparing with
// its base.
int digitOf(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::int32_t> readWholeNumber(std::string_view text) {
    // The bytes of a UTF-8 character beyond ASCII are all above ' ' and no
    // digits, so reading bytes gives what reading characters gives.
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && static_cast<unsigned char>(text[i]) <= ' ')
        ++i;

    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    bool hexadecimal = false;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hexadecimal = true;
        i += 1;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hexadecimal = true;
        i += 2;
    }

    // Turns down blanks, a lone sign or a bare prefix such as "$", which would otherwise skip the
    // loop and read as 0.
    if (i == n)
        return std::nullopt;

    // A decimal magnitude may reach 2^31 only for a negative number; hexadecimal
    // digits are a 32-bit pattern ("$FFFFFFFF" is -1).
    const unsigned base = hexadecimal ? 16 : 10;
    const std::uint64_t limit = hexadecimal ? 0xFFFFFFFFu : negative ? 0x80000000u : 0x7FFFFFFFu;
    std::uint64_t value = 0;
    for (; i < n; ++i) {
        const int digit = digitOf(text[i]);
        if (digit < 0 || digit >= int(base))
            return std::nullopt;
        value = value * base + static_cast<std::uint64_t>(digit);
        // Testing after every digit keeps value within 32 bits before the next multiplication, so
        // the 64-bit product cannot overflow; a long run of digits could otherwise wrap back into
        // range.
        if (value > limit)
            return std::nullopt;
    }
    // A "-" negates the 32 bits with wrap-around.
    std::uint32_t bits = static_cast<std::uint32_t>(value);
    // Unsigned arithmetic keeps the extreme case defined: "-2147483648" holds 0x80000000, whose
    // negation is the same pattern, the lowest 32-bit value.
    if (negative)
        bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
}

std::int32_t strictWholeNumber(std::string_view text) {
    if (const std::optional<std::int32_t> value = readWholeNumber(text))
        return *value;
    throw Error("'" + std::string(text) + "' is not a valid integer value");
}

std::int32_t lenientWholeNumber(std::string_view text) {
    return readWholeNumber(text).value_or(0);
}

ImageSize parseSizeTextLeniently(std::string_view sizeText) {
    const std::size_t separator = sizeText.find('x');
    if (separator == std::string_view::npos)
        return {0, lenientWholeNumber(sizeText)};
    // With the "x" last, as in "176x", the second substr starts at the very end, which is allowed
    // and yields an empty text, hence 0.
    return {lenientWholeNumber(sizeText.substr(0, separator)),
            lenientWholeNumber(sizeText.substr(separator + 1))};
}

ImageSize parseSizeTextStrictly(std::string_view sizeText) {
    const std::size_t separator = sizeText.find('x');
    if (separator == std::string_view::npos)
        return {};
    const std::int32_t width = strictWholeNumber(sizeText.substr(0, separator));
    const std::int32_t height = strictWholeNumber(sizeText.substr(separator + 1));
    return {width, height};
}

// Both parsers read the result back to the same numbers, negative sides included.
std::string sizeTextOf(std::int32_t width, std::int32_t height) {
    return std::to_string(width) + 'x' + std::to_string(height);
}

} // namespace pelmaro
