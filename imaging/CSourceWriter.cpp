#include "CSourceWriter.h"

#include "FileNames.h"
#include "Files.h"
#include "PelmaroImageType.h"
#include "RawFormat.h"

#include <QRegularExpression>
#include <optional>
#include <stdexcept>
#include <string>

namespace pelmaro::raw {

namespace {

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
bool isKeyword(const QString& word) {
    return QLatin1String(keywords).contains(u' ' + word + u' ');
}

std::string hexWord(unsigned word) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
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
constexpr const char* longStringsOn = "#if defined(__GNUC__)\n#pragma GCC diagnostic push\n"
                                      "#pragma GCC diagnostic ignored \"-Woverlength-strings\"\n"
                                      "#endif\n";
constexpr const char* longStringsOff =
    "#if defined(__GNUC__)\n#pragma GCC diagnostic pop\n#endif\n";

enum class ArrayForm { Bytes, Words, String };

} // namespace

bool isCIdentifier(const QString& text) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(u"[A-Za-z][A-Za-z0-9]*(_[A-Za-z0-9]+)*"));
    return pattern.match(text).hasMatch() && !isKeyword(text);
}

QString cIdentifierOf(const QString& path) {
    static const QRegularExpression sizeGroup(
        QStringLiteral(R"(\(\s*[0-9]+\s*[xX]\s*[0-9]+\s*\))"));
    static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9]+"));
    QString name = withoutExtension(fileNameOf(path));
    const QRegularExpressionMatch size = sizeGroup.match(name);
    if (size.hasMatch())
        name.remove(size.capturedStart(), size.capturedLength());
    name.replace(others, QStringLiteral("_"));
    while (name.startsWith(u'_'))
        name.remove(0, 1);
    while (name.endsWith(u'_'))
        name.chop(1);
    if (name.isEmpty())
        return QStringLiteral("img");
    if (name[0].isDigit() || isKeyword(name))
        name.prepend(QStringLiteral("img_"));
    return name;
}

bool isSectionName(const QString& text) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(u"[A-Za-z0-9_.$-]+"));
    return pattern.match(text).hasMatch();
}

CFlashCost cFlashCostOf(std::size_t pixelBytes, std::size_t maskBytes) {
    // pelmaro_image_t: three uint32_t, two uint8_t, 2 bytes of padding before
    // two 4-byte pointers.
    constexpr std::size_t descriptorBytes = 3 * 4 + 2 + 2 + 2 * 4;
    const auto paddingOf = [](std::size_t bytes) { return (4 - bytes % 4) % 4; };
    return {descriptorBytes,
            paddingOf(pixelBytes) + paddingOf(maskBytes) + paddingOf(descriptorBytes)};
}

struct CSourceWriter::State {
    State(const QString& headerPath, const QString& sourcePath, const CSourceLayout& layout,
          OutputGroup* group)
        : split(!sourcePath.isEmpty()), words(layout.words), swapBytes(layout.swapBytes),
          order(layout.order), pixelBytes(pixelPlaneLength(layout.width, layout.height)),
          maskBytes(!layout.maskPlane ? 0
                    : layout.maskStride > 0
                        ? std::size_t(layout.maskStride) * std::size_t(layout.height)
                        : maskPlaneLength(layout.width, layout.height)),
          identifier(layout.identifier.toStdString()) {
        if (split)
            header.emplace(headerPath, WriteErrors::InOut, group);
        data.emplace(split ? sourcePath : headerPath, WriteErrors::InOut, group);

        // Every array: aligned, the user's attributes, --section; static in a
        // self-contained header. (Alignment first: C++ takes it only there.)
        prefix = "PELMARO_ALIGN4 PELMARO_ASSET_ATTRIBUTE ";
        if (!layout.section.isEmpty())
            prefix += "__attribute__((section(\"" + layout.section.toStdString() + "\"))) ";
        prefix += split ? "const " : "static const ";
        bytesForm = split && !layout.braces ? ArrayForm::String : ArrayForm::Bytes;

        const std::string comment = openingComment(layout);
        const std::string macro = layout.identifier.toUpper().toStdString();
        std::string top = comment + "#ifndef PELMARO_ASSET_" + macro +
                          "_H\n#define PELMARO_ASSET_" + macro +
                          "_H\n#include <stddef.h>\n#include <stdint.h>\n\n" + imageTypeDefinition +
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
        const std::size_t pixelCount = words ? pixelBytes / 2 : pixelBytes;
        const std::string pixelsDeclarator =
            pixelType + identifier + "_pixels[" + std::to_string(pixelCount) + "]";
        const std::string maskDeclarator =
            "uint8_t " + identifier + "_mask[" + std::to_string(maskBytes) + "]";
        static constexpr const char* formats[] = {"PELMARO_RGB565", "PELMARO_BGR565"};
        const char* pixelOrder = words ? (swapBytes ? "PELMARO_WORDS_SWAPPED" : "PELMARO_WORDS")
                                 : order == ByteOrder::BigEndian ? "PELMARO_BYTES_BIG_ENDIAN"
                                                                 : "PELMARO_BYTES_LITTLE_ENDIAN";
        descriptor = "pelmaro_image_t " + identifier + " = {\n    " + macro + "_WIDTH, " + macro +
                     "_HEIGHT, " + macro + "_MASK_STRIDE, " +
                     formats[layout.layout == PixelLayout::Rgb565 ? 0 : 1] + ", " + pixelOrder +
                     ",\n    " + identifier + "_pixels, " +
                     (maskBytes > 0 ? identifier + "_mask" : std::string("NULL")) + "\n};\n";

        if (split) {
            top += "\n#ifdef __cplusplus\nextern \"C\" {\n#endif\nextern const " +
                   pixelsDeclarator + ";\n";
            if (maskBytes > 0)
                top += "extern const " + maskDeclarator + ";\n";
            top += "extern const pelmaro_image_t " + identifier +
                   ";\n#ifdef __cplusplus\n}\n#endif\n\n#endif\n";
            header->write(asBytes(top));
            text = comment + "#include \"" + fileNameOf(headerPath).toStdString() + "\"\n\n";
            if (bytesForm == ArrayForm::String)
                text += std::string(nonstringMacro) + "\n";
        } else {
            text = top + "\n";
        }
        maskDeclaration = maskDeclarator;
        openArray(pixelsDeclarator, words ? ArrayForm::Words : bytesForm, pixelBytes);
    }

    static std::span<const std::uint8_t> asBytes(const std::string& text) {
        return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
    }

    std::string openingComment(const CSourceLayout& layout) const {
        // The name goes into a comment: nothing in it may end the comment.
        const std::string source = layout.sourceName.toUtf8().replace("*/", "* /").toStdString();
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
                              ".\n   Written by " + layout.generator.toStdString() + ".";
        if (!split)
            comment += " Holds its data (static const): include it from one source file only.";
        return comment + " */\n";
    }

    void openArray(const std::string& declarator, ArrayForm arrayForm, std::size_t length) {
        form = arrayForm;
        longString = form == ArrayForm::String && length > longestPortableString;
        if (longString)
            text += longStringsOn;
        text += prefix + declarator;
        text += form == ArrayForm::String ? " PELMARO_NONSTRING =" : " = {\n";
        column = 0;
    }

    void closeArray() {
        if (form == ArrayForm::String) {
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

    void putBytes(std::span<const std::uint8_t> bytes) {
        static constexpr char digits[] = "0123456789abcdef";
        for (const std::uint8_t byte : bytes) {
            if (form == ArrayForm::String) {
                // Every byte as \xNN: no digit after one can join its escape.
                const char item[] = {'\\', 'x', digits[byte >> 4], digits[byte & 15]};
                if (column == 0)
                    text += "\n    \"";
                text.append(item, sizeof item);
                if (++column == 32) {
                    text += '"';
                    column = 0;
                }
                continue;
            }
            if (form == ArrayForm::Words) {
                if (!pending) {
                    pending = byte;
                    continue;
                }
                unsigned word = order == ByteOrder::BigEndian ? (unsigned(*pending) << 8) | byte
                                                              : (unsigned(byte) << 8) | *pending;
                pending.reset();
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
    std::size_t received = 0;
    std::string identifier;
    std::optional<AtomicFileWriter> header; // split form: the declarations
    std::optional<AtomicFileWriter> data;   // the file holding the arrays
    std::string prefix;
    std::string maskDeclaration;
    std::string descriptor;
    ArrayForm bytesForm = ArrayForm::Bytes;
    ArrayForm form = ArrayForm::Bytes;
    bool longString = false; // the open array: a string literal over the portable length
    std::optional<std::uint8_t> pending; // words: the first byte of a word
    std::string text;
    std::size_t column = 0;
};

CSourceWriter::CSourceWriter(const QString& headerPath, const QString& sourcePath,
                             const CSourceLayout& layout, OutputGroup* group)
    : state_(std::make_unique<State>(headerPath, sourcePath, layout, group)) {}

CSourceWriter::~CSourceWriter() = default;

void CSourceWriter::write(std::span<const std::uint8_t> bytes) {
    State& s = *state_;
    if (bytes.size() > s.pixelBytes + s.maskBytes - s.received)
        throw std::logic_error("more bytes than the RAW file holds");
    while (!bytes.empty()) {
        const bool inPixels = s.received < s.pixelBytes;
        const std::size_t room =
            inPixels ? s.pixelBytes - s.received : s.pixelBytes + s.maskBytes - s.received;
        const std::size_t taken = std::min(room, bytes.size());
        s.putBytes(bytes.first(taken));
        s.received += taken;
        bytes = bytes.subspan(taken);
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
    return [this](std::span<const std::uint8_t> bytes) { write(bytes); };
}

void CSourceWriter::commit() {
    State& s = *state_;
    if (s.received != s.pixelBytes + s.maskBytes)
        throw std::logic_error("fewer bytes than the RAW file holds");
    if (s.maskBytes > 0)
        s.closeArray();
    s.text += std::string(s.split ? "\nconst " : "\nstatic const ") + s.descriptor;
    if (!s.split)
        s.text += "\n#endif\n";
    s.flush();
    if (s.header)
        s.header->commit();
    s.data->commit();
}

} // namespace pelmaro::raw
