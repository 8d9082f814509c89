/*
 * Turns a stream of pixel bytes, then mask bytes, into C text: size macros, arrays and a
 * descriptor. The constructor writes all that is known beforehand and leaves the pixel array open.
 * write() formats bytes as they come and moves from the pixel array to the mask array when the
 * count received reaches the end of the pixels; commit() ends the last array, adds the descriptor
 * and puts the files in place. They share one State, whose text buffer goes to the data file in
 * large pieces. The free functions make and check the names, which the writer then uses as given.
 */
#include "CSourceWriter.h"

#include "FileNames.h"
#include "Files.h"
#include "PelmaroImageType.h"
#include "RawFormat.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace pelmaro::csource {

using raw::ByteOrder;
using raw::PixelLayout;

namespace {

// The length of pending text, 1 MiB, from which write() passes it on. It is checked between pieces
// of input, so a large piece can take the buffer well past it.
constexpr std::size_t flushLength = std::size_t{1} << 20;

// C11/C23 and C++20 keywords and alternative tokens, each between spaces: none
// may be an identifier.
constexpr char keywords[] =
    " alignas alignof and and_eq asm auto bitand bitor bool break case catch char "
    "char8_t char16_t char32_t class compl concept const consteval constexpr constinit "
    "const_cast continue co_await co_return co_yield decltype default delete do double "
    "dynamic_cast else enum explicit export extern false float for friend goto if inline "
    "int long mutable namespace new noexcept not not_eq nullptr operator or or_eq "
    "private protected public register reinterpret_cast requires restrict return short "
    "signed sizeof static static_assert static_cast struct switch template this "
    "thread_local throw true try typedef typeid typename typeof typeof_unqual union "
    "unsigned using virtual void volatile wchar_t while xor xor_eq ";

// Whether `word` (letters, digits and "_") is a keyword.
bool isKeyword(std::string_view word) {
    // The spaces around the word make the match a whole one: "int" is found, while "in" is not,
    // though it begins several entries. The word itself must hold no space, or two neighbouring
    // entries would match as one.
    return std::string_view(keywords).find(' ' + std::string(word) + ' ') != std::string_view::npos;
}

// The names the generated files use or take from the headers they include
// (<stddef.h>, <stdint.h>), each between spaces: an array or descriptor of one
// of these names would not compile, or would change what the header means.
constexpr char generatedNames[] =
    " NULL offsetof size_t ptrdiff_t max_align_t "
    "int8_t int16_t int32_t int64_t uint8_t uint16_t uint32_t uint64_t "
    "int_least8_t int_least16_t int_least32_t int_least64_t "
    "uint_least8_t uint_least16_t uint_least32_t uint_least64_t "
    "int_fast8_t int_fast16_t int_fast32_t int_fast64_t "
    "uint_fast8_t uint_fast16_t uint_fast32_t uint_fast64_t "
    "intptr_t uintptr_t intmax_t uintmax_t "
    "pelmaro_image_t PELMARO_IMAGE_T_DEFINED PELMARO_RGB565 PELMARO_BGR565 "
    "PELMARO_BYTES_BIG_ENDIAN PELMARO_BYTES_LITTLE_ENDIAN PELMARO_WORDS PELMARO_WORDS_SWAPPED "
    "PELMARO_ALIGN4 PELMARO_ASSET_INCLUDE PELMARO_ASSET_ATTRIBUTE PELMARO_NONSTRING ";

// Plain comparisons rather than isalpha() and its like: those depend on the locale and are
// undefined for negative char values, which bytes of UTF-8 text can be.
bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiAlphanumeric(char c) { return isAsciiLetter(c) || isAsciiDigit(c); }
// The blanks of a size group: space, tab, line feed, vertical tab, form feed,
// carriage return.
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The length of the size group "(<digits> x <digits>)", blanks allowed around
// each part, that starts at `at`, or 0 when none starts there.
std::size_t sizeGroupAt(std::string_view text, std::size_t at) {
    std::size_t i = at;
    // Moves past the characters accepted and returns how many there were, so that the caller can
    // tell an absent number from one that was read.
    const auto skip = [&](bool (*accepted)(char)) {
        const std::size_t start = i;
        while (i < text.size() && accepted(text[i]))
            ++i;
        return i - start;
    };
    const auto take = [&](char a, char b) {
        if (i < text.size() && (text[i] == a || text[i] == b)) {
            ++i;
            return true;
        }
        return false;
    };
    if (!take('(', '('))
        return 0;
    skip(isBlank);
    if (skip(isAsciiDigit) == 0)
        return 0;
    skip(isBlank);
    if (!take('x', 'X'))
        return 0;
    skip(isBlank);
    if (skip(isAsciiDigit) == 0)
        return 0;
    skip(isBlank);
    if (!take(')', ')'))
        return 0;
    // "(176 x 220)" gives 11. The shortest group, "(1x1)", has 5 characters, so 0 can stand for no
    // group.
    return i - at;
}

std::string hexWord(unsigned word) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    // Four digits from the highest down, leading zeros kept: 0x1F becomes "0x001F".
    for (int shift = 12; shift >= 0; shift -= 4)
        text += digits[(word >> shift) & 15];
    return text;
}

// After the type (PelmaroImageType.h), which every generated header and the
// installed pelmaro_image.h declare identically under one guard, so that any
// number of them can be included together.
constexpr const char* assetMacros =
    R"(/* The arrays' alignment, and attributes for every array (PROGMEM, a section),
   both replaceable by defining them before the header or when compiling;
   PELMARO_ASSET_INCLUDE names a header that defines an attribute, included
   here (<avr/pgmspace.h> for PROGMEM). */
#ifndef PELMARO_ALIGN4
#if defined(__cplusplus) && __cplusplus >= 201103L
#define PELMARO_ALIGN4 alignas(4)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define PELMARO_ALIGN4 _Alignas(4)
#elif defined(__GNUC__)
#define PELMARO_ALIGN4 __attribute__((aligned(4)))
#else
#define PELMARO_ALIGN4
#endif
#endif
#ifdef PELMARO_ASSET_INCLUDE
#include PELMARO_ASSET_INCLUDE
#endif
#ifndef PELMARO_ASSET_ATTRIBUTE
#define PELMARO_ASSET_ATTRIBUTE
#endif
)";

// An array filled exactly by a string literal has no room for its final zero:
// valid C, marked so that compilers which check it know it is meant.
constexpr const char* nonstringMacro = R"(#ifndef PELMARO_NONSTRING
#if defined(__has_attribute)
#if __has_attribute(nonstring)
#define PELMARO_NONSTRING __attribute__((nonstring))
#endif
#endif
#endif
#ifndef PELMARO_NONSTRING
#define PELMARO_NONSTRING
#endif
)";

// C99 asks compilers to take string literals of 4095 characters at least; gcc
// and clang take any length and say so under -Wpedantic. Around a longer
// array that is meant, the warning is turned off for gcc and clang (no other
// compiler reads these lines).
constexpr std::size_t longestPortableString = 4095;
// The push and the pop must come in pairs, or the setting would leak into the code after the
// array; closeArray() writes the pop exactly when openArray() wrote the push.
constexpr const char* longStringsOn = "#if defined(__GNUC__)\n#pragma GCC diagnostic push\n"
                                      "#pragma GCC diagnostic ignored \"-Woverlength-strings\"\n"
                                      "#endif\n";
constexpr const char* longStringsOff =
    "#if defined(__GNUC__)\n#pragma GCC diagnostic pop\n#endif\n";

// How the open array is spelled: a brace list of bytes, a brace list of 16-bit numbers, or a
// string literal. The form decides the opening, the closing and the items of a line.
enum class ArrayForm { Bytes, Words, String };

} // namespace

bool isCIdentifier(std::string_view text) {
    // A letter, then letters and digits, each "_" between two of them.
    if (text.empty() || !isAsciiLetter(text.front()) || text.back() == '_')
        return false;
    // Starts at the second character, the first being a letter by now, so text[i - 1] exists.
    // "logo_2" passes; "_logo", "logo_" and "lo__go" do not.
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '_') {
            if (text[i - 1] == '_')
                return false;
        } else if (!isAsciiAlphanumeric(text[i])) {
            return false;
        }
    }
    return !isKeyword(text) && !isGeneratedName(text);
}

bool isGeneratedName(std::string_view text) {
    return std::string_view(generatedNames).find(' ' + std::string(text) + ' ') !=
           std::string_view::npos;
}

std::string cIdentifierOf(std::string_view path) {
    std::string name = withoutExtension(fileNameOf(path));
    for (std::size_t at = 0; at < name.size(); ++at) {
        // Only the first group is dropped: "a(1x2)b(3x4)" becomes "ab(3x4)" here and "ab_3x4" in
        // the end.
        if (const std::size_t length = sizeGroupAt(name, at)) {
            name.erase(at, length);
            break;
        }
    }
    // Every run of characters outside A-Z, a-z and 0-9 (the bytes of a UTF-8
    // character beyond ASCII among them) as one "_", none at either end.
    std::string identifier;
    // A "_" of the name takes the second branch like any other separator, so it merges with its
    // neighbours; a run at the start adds nothing, as the identifier is still empty.
    for (const char c : name) {
        if (isAsciiAlphanumeric(c))
            identifier += c;
        else if (!identifier.empty() && identifier.back() != '_')
            identifier += '_';
    }
    if (!identifier.empty() && identifier.back() == '_')
        identifier.pop_back();
    if (identifier.empty())
        return "img";
    // No entry of either list starts with "img_", so the name needs no second check once it has
    // the prefix.
    if (isAsciiDigit(identifier.front()) || isKeyword(identifier) || isGeneratedName(identifier))
        identifier.insert(0, "img_");
    return identifier;
}

CNames cNamesOf(std::string_view path, std::string_view name) {
    std::string identifier = name.empty() ? cIdentifierOf(path) : std::string(name);
    std::string macroPrefix = upperCaseAsciiLetters(identifier);
    // The prefix and the guard are built from copies before anything is moved from: "logo" gives
    // "LOGO" and "PELMARO_ASSET_LOGO_H".
    std::string includeGuard = "PELMARO_ASSET_" + macroPrefix + "_H";
    return {std::move(identifier), std::move(macroPrefix), std::move(includeGuard)};
}

bool isSectionName(std::string_view text) {
    if (text.empty())
        return false;
    // The name is put between quotes in an attribute (State), so a quote or a backslash must not
    // pass.
    for (const char c : text) {
        if (!isAsciiAlphanumeric(c) && c != '_' && c != '.' && c != '$' && c != '-')
            return false;
    }
    return true;
}

CFlashCost cFlashCostOf(std::size_t pixelBytes, std::size_t maskBytes) {
    // pelmaro_image_t: three uint32_t, two uint8_t, 2 bytes of padding before
    // two 4-byte pointers.
    constexpr std::size_t descriptorBytes = 3 * 4 + 2 + 2 + 2 * 4;
    // The outer remainder turns a padding of 4 into 0. With 30 pixel bytes and 2 mask bytes the
    // arrays need 2 + 2, and the descriptor of 24 bytes needs none, 4 in all. An absent mask adds
    // nothing.
    const auto paddingOf = [](std::size_t bytes) { return (4 - bytes % 4) % 4; };
    return {descriptorBytes,
            paddingOf(pixelBytes) + paddingOf(maskBytes) + paddingOf(descriptorBytes)};
}

// Everything the writer carries between calls. The layout is not kept: what write() and commit()
// need of it is turned into flags, lengths and ready text by the constructor.
struct CSourceWriter::State {
    State(const std::string& headerPath, const std::string& sourcePath, const CSourceLayout& layout,
          OutputGroup* group)
        : split(!sourcePath.empty()), words(layout.words), swapBytes(layout.swapBytes),
          order(layout.order), pixelBytes(raw::pixelPlaneLength(layout.width, layout.height)),
          maskBytes(!layout.maskPlane ? 0
                    : layout.maskStride > 0
                        ? std::size_t(layout.maskStride) * std::size_t(layout.height)
                        : raw::maskPlaneLength(layout.width, layout.height)),
          identifier(layout.names.identifier) {
        // The split form has two writers. In the self-contained form `header` stays empty and
        // `data` writes to the header's path, so the arrays go through `data` in both forms.
        if (split)
            header.emplace(headerPath, WriteErrors::InOut, group);
        data.emplace(split ? sourcePath : headerPath, WriteErrors::InOut, group);

        // Every array: aligned, the user's attributes, --section; static in a
        // self-contained header. (Alignment first: C++ takes it only there.)
        prefix = "PELMARO_ALIGN4 PELMARO_ASSET_ATTRIBUTE ";
        if (!layout.section.empty())
            prefix += "__attribute__((section(\"" + layout.section + "\"))) ";
        prefix += split ? "const " : "static const ";
        // The form of byte arrays. The mask takes it even when the pixels are words, so a split
        // output with words still has a string literal for its mask.
        bytesForm = split && !layout.braces ? ArrayForm::String : ArrayForm::Bytes;

        const std::string comment = openingComment(layout);
        const std::string& macro = layout.names.macroPrefix;
        const std::string& guard = layout.names.includeGuard;
        // Opens the include guard. The split header closes it below, the self-contained one only
        // in commit(), after the data.
        std::string top = comment + "#ifndef " + guard + "\n#define " + guard +
                          "\n#include <stddef.h>\n#include <stdint.h>\n\n" + imageTypeDefinition +
                          assetMacros + "\n";
        const auto define = [&](const char* name, std::size_t value) {
            top += "#define " + macro + name + " " + std::to_string(value) + "\n";
        };
        define("_WIDTH", std::size_t(layout.width));
        define("_HEIGHT", std::size_t(layout.height));
        define("_PIXELS_BYTES", pixelBytes);
        define("_MASK_BYTES", maskBytes);
        // Bytes a mask row; 0: the continuous plane.
        define("_MASK_STRIDE", std::size_t(layout.maskStride));

        const std::string pixelType = words ? "uint16_t " : "uint8_t ";
        // The array counts elements, not bytes: 77440 pixel bytes are 38720 words.
        const std::size_t pixelCount = words ? pixelBytes / 2 : pixelBytes;
        const std::string pixelsDeclarator =
            pixelType + identifier + "_pixels[" + std::to_string(pixelCount) + "]";
        const std::string maskDeclarator =
            "uint8_t " + identifier + "_mask[" + std::to_string(maskBytes) + "]";
        static constexpr const char* formats[] = {"PELMARO_RGB565", "PELMARO_BGR565"};
        // Words are already decoded from `order` when they are written, so for them the descriptor
        // tells only whether their bytes are exchanged; the byte order matters for byte arrays
        // alone.
        const char* pixelOrder = words ? (swapBytes ? "PELMARO_WORDS_SWAPPED" : "PELMARO_WORDS")
                                 : order == ByteOrder::BigEndian ? "PELMARO_BYTES_BIG_ENDIAN"
                                                                 : "PELMARO_BYTES_LITTLE_ENDIAN";
        // The values are positional and must stay in the order of the fields of pelmaro_image_t.
        // The macros are used instead of numbers, so the descriptor cannot differ from the sizes
        // the header defines.
        descriptor = "pelmaro_image_t " + identifier + " = {\n    " + macro + "_WIDTH, " + macro +
                     "_HEIGHT, " + macro + "_MASK_STRIDE, " +
                     formats[layout.layout == PixelLayout::Rgb565 ? 0 : 1] + ", " + pixelOrder +
                     ",\n    " + identifier + "_pixels, " +
                     (maskBytes > 0 ? identifier + "_mask" : std::string("NULL")) + "\n};\n";

        if (split) {
            // The extern "C" block lets C++ sources link to the arrays and descriptor of a .c file
            // compiled as C.
            top += "\n#ifdef __cplusplus\nextern \"C\" {\n#endif\nextern const " +
                   pixelsDeclarator + ";\n";
            if (maskBytes > 0)
                top += "extern const " + maskDeclarator + ";\n";
            top += "extern const pelmaro_image_t " + identifier +
                   ";\n#ifdef __cplusplus\n}\n#endif\n\n#endif\n";
            header->write(asBytes(top));
            // The .c file includes its own header, by file name without folders, so the compiler
            // checks each definition against its declaration and finds the macros and the type.
            text = comment + "#include \"" + fileNameOf(headerPath) + "\"\n\n";
            if (bytesForm == ArrayForm::String)
                text += std::string(nonstringMacro) + "\n";
        } else {
            text = top + "\n";
        }
        // Kept for write(), which opens the mask array only once the last pixel byte is in.
        maskDeclaration = maskDeclarator;
        openArray(pixelsDeclarator, words ? ArrayForm::Words : bytesForm, pixelBytes);
    }

    static std::span<const std::uint8_t> asBytes(const std::string& text) {
        return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
    }

    std::string openingComment(const CSourceLayout& layout) const {
        // The name goes into a comment: nothing in it may end the comment.
        std::string source = layout.sourceName;
        for (std::size_t at = source.find("*/"); at != std::string::npos;
             at = source.find("*/", at + 3))
            source.replace(at, 2, "* /");
        std::string pixels = layout.layout == PixelLayout::Rgb565 ? "RGB565" : "BGR565";
        if (words)
            pixels += swapBytes ? " words with their two bytes exchanged" : " words";
        else
            pixels +=
                order == ByteOrder::BigEndian ? " as big-endian bytes" : " as little-endian bytes";
        std::string mask = "no mask (all drawn)";
        if (maskBytes > 0)
            mask = "mask 1 bit a pixel, 1 = drawn, 0 = transparent, first pixel in the most "
                   "significant bit, " +
                   (layout.maskStride > 0 ? "each row starting on a byte (" +
                                                std::to_string(layout.maskStride) + " bytes a row)"
                                          : std::string("one continuous plane"));
        std::string comment = "/* " + source + ": " + std::to_string(layout.width) + " x " +
                              std::to_string(layout.height) + ", " + pixels + ";\n   " + mask +
                              ".\n   Written by " + layout.generator + ".";
        if (!split)
            comment += " Holds its data (static const): include it from one source file only.";
        return comment + " */\n";
    }

    void openArray(const std::string& declarator, ArrayForm arrayForm, std::size_t length) {
        form = arrayForm;
        // Each byte is one character of the literal, however long its escape: 4095 bytes are
        // within the limit, 4096 are not.
        longString = form == ArrayForm::String && length > longestPortableString;
        if (longString)
            text += longStringsOn;
        text += prefix + declarator;
        // A string literal starts without a line break here because putBytes() puts one before
        // each of its lines; brace lists have theirs after each line instead.
        text += form == ArrayForm::String ? " PELMARO_NONSTRING =" : " = {\n";
        column = 0;
    }

    void closeArray() {
        if (form == ArrayForm::String) {
            // A nonzero column means a line of the literal still lacks its closing quote; after
            // exactly 32 bytes putBytes() has already written it.
            if (column != 0)
                text += '"';
            text += ";\n";
            if (longString)
                text += longStringsOff;
            return;
        }
        if (column != 0)
            text += '\n';
        text += "};\n";
    }

    // Formats bytes for the open array and may be called with pieces of any length: the column and
    // a half-read word carry over to the next call. It does not count bytes; write() must not pass
    // it bytes of two arrays at once.
    void putBytes(std::span<const std::uint8_t> bytes) {
        static constexpr char digits[] = "0123456789abcdef";
        for (const std::uint8_t byte : bytes) {
            if (form == ArrayForm::String) {
                // Every byte as \xNN: no digit after one can join its escape.
                const char item[] = {'\\', 'x', digits[byte >> 4], digits[byte & 15]};
                if (column == 0)
                    text += "\n    \"";
                text.append(item, sizeof item);
                // Each line is a literal of its own, 32 bytes long; the compiler joins
                // neighbouring literals into one.
                if (++column == 32) {
                    text += '"';
                    column = 0;
                }
                continue;
            }
            if (form == ArrayForm::Words) {
                // The first byte of a word waits here, as the second may come only with the next
                // call.
                if (!pending) {
                    pending = byte;
                    continue;
                }
                // The bytes F8 00 read as big-endian and 00 F8 read as little-endian both give
                // 0xF800.
                unsigned word = order == ByteOrder::BigEndian ? (unsigned(*pending) << 8) | byte
                                                              : (unsigned(byte) << 8) | *pending;
                pending.reset();
                // Exchanged after decoding, whatever the order of the input: 0xF800 is written as
                // 0x00F8.
                if (swapBytes)
                    word = ((word & 0xFF) << 8) | (word >> 8);
                text += (column == 0 ? "    " : " ") + hexWord(word) + ",";
                if (++column == 12) {
                    text += '\n';
                    column = 0;
                }
                continue;
            }
            const char item[] = {' ', '0', 'x', digits[byte >> 4], digits[byte & 15], ','};
            // Three blanks, and the one that starts every item makes the indent four.
            if (column == 0)
                text += "   ";
            text.append(item, sizeof item);
            if (++column == 16) {
                text += '\n';
                column = 0;
            }
        }
    }

    void flush() {
        data->write(asBytes(text));
        text.clear();
    }

    bool split;
    bool words;
    bool swapBytes;
    ByteOrder order;
    std::size_t pixelBytes;
    std::size_t maskBytes;
    // Bytes taken so far of both planes together; compared with pixelBytes, it tells which array
    // is open.
    std::size_t received = 0;
    std::string identifier;
    std::optional<AtomicFileWriter> header; // split form: the declarations
    std::optional<AtomicFileWriter> data;   // the file holding the arrays
    std::string prefix;
    std::string maskDeclaration;
    // Built by the constructor, written by commit(): it refers to the arrays, so it has to follow
    // them.
    std::string descriptor;
    ArrayForm bytesForm = ArrayForm::Bytes;
    ArrayForm form = ArrayForm::Bytes;
    bool longString = false; // the open array: a string literal over the portable length
    std::optional<std::uint8_t> pending; // words: the first byte of a word
    std::string text;
    // Items on the current line of the open array, 0 at the start of a line. A line holds 32 bytes
    // of a literal, 12 words or 16 bytes of a brace list.
    std::size_t column = 0;
};

CSourceWriter::CSourceWriter(const std::string& headerPath, const std::string& sourcePath,
                             const CSourceLayout& layout, OutputGroup* group)
    : state_(std::make_unique<State>(headerPath, sourcePath, layout, group)) {}

// Defined here, where State is complete: the unique_ptr cannot delete the type the header only
// declares.
CSourceWriter::~CSourceWriter() = default;

void CSourceWriter::write(std::span<const std::uint8_t> bytes) {
    State& s = *state_;
    // Refused as a whole, before any of it becomes text. `received` never exceeds the two lengths
    // together, so the unsigned subtraction cannot wrap.
    if (bytes.size() > s.pixelBytes + s.maskBytes - s.received)
        throw std::logic_error("more bytes than the RAW file holds");
    while (!bytes.empty()) {
        const bool inPixels = s.received < s.pixelBytes;
        const std::size_t room =
            inPixels ? s.pixelBytes - s.received : s.pixelBytes + s.maskBytes - s.received;
        // A piece may span both planes. With 40 pixel bytes still to come, a piece of 100 gives 40
        // to the pixel array, and the next turn gives 60 to the mask.
        const std::size_t taken = std::min(room, bytes.size());
        s.putBytes(bytes.first(taken));
        s.received += taken;
        bytes = bytes.subspan(taken);
        // inPixels was taken before the count grew, so this holds only in the turn that completes
        // the pixels, not in later turns for the mask.
        if (inPixels && s.received == s.pixelBytes) {
            s.closeArray();
            if (s.maskBytes > 0)
                s.openArray(s.maskDeclaration, s.bytesForm, s.maskBytes);
        }
        if (s.text.size() >= flushLength)
            s.flush();
    }
}

ByteSink CSourceWriter::sink() {
    // The sink holds a pointer to this writer and must not be used after it is gone.
    return [this](std::span<const std::uint8_t> bytes) { write(bytes); };
}

void CSourceWriter::commit() {
    State& s = *state_;
    if (s.received != s.pixelBytes + s.maskBytes)
        throw std::logic_error("fewer bytes than the RAW file holds");
    // Without a mask, write() has already closed the pixel array, the last one.
    if (s.maskBytes > 0)
        s.closeArray();
    // The descriptor does not take the arrays' prefix, so their alignment, attribute and section
    // do not apply to it.
    s.text += std::string(s.split ? "\nconst " : "\nstatic const ") + s.descriptor;
    if (!s.split)
        s.text += "\n#endif\n";
    // The last text must reach the file before the commits below put the files in place.
    s.flush();
    if (s.header)
        s.header->commit();
    s.data->commit();
}

} // namespace pelmaro::csource
