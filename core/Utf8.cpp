/*
 * Converts between code points and UTF-8 bytes, and counts or cuts text by character. Decoding
 * refuses malformed sequences. Counting and cutting only tell continuation bytes from others, so
 * they do not validate their text.
 */
#include "Utf8.h"

#include <algorithm>

namespace pelmaro {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

} // namespace

std::size_t decodeUtf8(std::string_view text, std::size_t at, char32_t& code) {
    // Bytes past the end read as 0, which is no continuation byte, so a sequence cut short fails
    // the tests below. `at` must lie before the end: at the end, that 0 would decode as a one-byte
    // character.
    const auto byte = [&](std::size_t i) -> unsigned {
        return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
    };
    const unsigned lead = byte(0);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    // C0 and C1 could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF && isContinuation(byte(1))) {
        code = (lead & 0x1F) << 6 | (byte(1) & 0x3F);
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned second = byte(1);
        // After E0 a second byte below A0 would be overlong; after ED one above 9F would give a
        // surrogate. E2 82 AC passes and gives 0x2000 | 0x80 | 0x2C = 0x20AC.
        const bool allowed = lead == 0xE0   ? second >= 0xA0 && second <= 0xBF
                             : lead == 0xED ? second >= 0x80 && second <= 0x9F
                                            : isContinuation(second);
        if (!allowed || !isContinuation(byte(2)))
            return 0;
        code = (lead & 0x0F) << 12 | (second & 0x3F) << 6 | (byte(2) & 0x3F);
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned second = byte(1);
        // After F0 a second byte below 90 would be overlong; after F4 one above 8F would exceed
        // 0x10FFFF.
        const bool allowed = lead == 0xF0   ? second >= 0x90 && second <= 0xBF
                             : lead == 0xF4 ? second >= 0x80 && second <= 0x8F
                                            : isContinuation(second);
        if (!allowed || !isContinuation(byte(2)) || !isContinuation(byte(3)))
            return 0;
        code = (lead & 0x07) << 18 | (second & 0x3F) << 12 | (byte(2) & 0x3F) << 6 |
               (byte(3) & 0x3F);
        return 4;
    }
    return 0;
}

void appendUtf8(char32_t code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::size_t characterCount(std::string_view text) {
    return std::size_t(std::count_if(text.begin(), text.end(), [](char c) {
        return !isContinuation(static_cast<unsigned char>(c));
    }));
}

std::string lastCharacters(std::string_view text, std::size_t count) {
    std::size_t start = text.size();
    // A character counts once its first byte is reached, so the cut does not split it: for 61 C3
    // A9 and count 1, start goes 3, 2, 1 and C3 A9 is returned.
    for (std::size_t taken = 0; start > 0 && taken < count;) {
        --start;
        if (!isContinuation(static_cast<unsigned char>(text[start])))
            ++taken;
    }
    return std::string(text.substr(start));
}

} // namespace pelmaro
