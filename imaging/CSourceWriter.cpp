#include "CSourceWriter.h"

#include "FileNames.h"
#include "Files.h"
#include "RawFormat.h"

#include <QRegularExpression>
#include <stdexcept>
#include <string>

namespace pelmaro::raw {

namespace {

constexpr std::size_t bytesPerLine = 16;
constexpr std::size_t flushLength = std::size_t{1} << 20;

} // namespace

bool isCIdentifier(const QString& text) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(u"[A-Za-z_][A-Za-z0-9_]*"));
    return pattern.match(text).hasMatch();
}

QString cIdentifierOf(const QString& path) {
    QString name = withoutExtension(fileNameOf(path));
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
                          (u >= u'0' && u <= u'9') || u == u'_';
        if (!kept)
            c = u'_';
    }
    if (name.isEmpty() || (name[0] >= u'0' && name[0] <= u'9'))
        name.prepend(u'_');
    return name;
}

bool isSectionName(const QString& text) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(u"[A-Za-z0-9_.$-]+"));
    return pattern.match(text).hasMatch();
}

struct CSourceWriter::State {
    State(const QString& path, const CSourceLayout& layout, OutputGroup* group)
        : file(path, WriteErrors::InOut, group), pixelBytes(pixelPlaneLength(layout.width, layout.height)),
          maskBytes(layout.maskPlane ? maskPlaneLength(layout.width, layout.height) : 0),
          identifier(layout.identifier.toStdString()) {
        if (!layout.section.isEmpty())
            attribute =
                " __attribute__((section(\"" + layout.section.toStdString() + "\"), aligned(4)))";
        // The name goes into a comment: nothing in it may end the comment.
        const std::string source = layout.sourceName.toUtf8().replace("*/", "* /").toStdString();
        const std::string words =
            std::string(layout.layout == PixelLayout::Rgb565 ? "RGB565" : "BGR565") +
            (layout.order == ByteOrder::BigEndian ? " big-endian" : " little-endian");
        const std::string generator = layout.generator.toStdString();
        text += "/* " + source + ": " + std::to_string(layout.width) + " x " +
                std::to_string(layout.height) + ", " + words;
        if (layout.maskPlane)
            text += ", then the mask plane (1 bit a pixel, first pixel in the\n"
                    "   most significant bit, 1 = black). Written by " +
                    generator + ". */\n";
        else
            text += ". Written by " + generator + ". */\n";
        const std::string macro = layout.identifier.toUpper().toStdString();
        text += "#pragma once\n#include <stdint.h>\n";
        text += "#define " + macro + "_WIDTH " + std::to_string(layout.width) + "\n";
        text += "#define " + macro + "_HEIGHT " + std::to_string(layout.height) + "\n";
        openArray("_pixels", pixelBytes);
    }

    void openArray(const char* suffix, std::size_t length) {
        text += "static const uint8_t " + identifier + suffix + "[" + std::to_string(length) + "]" +
                attribute + " = {\n";
        column = 0;
    }

    void closeArray() {
        if (column != 0)
            text += '\n';
        text += "};\n";
    }

    void put(std::span<const std::uint8_t> bytes) {
        static constexpr char digits[] = "0123456789abcdef";
        for (const std::uint8_t byte : bytes) {
            const char item[] = {' ', '0', 'x', digits[byte >> 4], digits[byte & 15], ','};
            if (column == 0)
                text += "   ";
            text.append(item, sizeof item);
            if (++column == bytesPerLine) {
                text += '\n';
                column = 0;
            }
        }
    }

    void flush() {
        file.write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                 text.size()));
        text.clear();
    }

    AtomicFileWriter file;
    std::size_t pixelBytes;
    std::size_t maskBytes;
    std::size_t received = 0;
    std::string identifier;
    std::string attribute;
    std::string text;
    std::size_t column = 0;
};

CSourceWriter::CSourceWriter(const QString& path, const CSourceLayout& layout,
                             OutputGroup* group)
    : state_(std::make_unique<State>(path, layout, group)) {}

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
        s.put(bytes.first(taken));
        s.received += taken;
        bytes = bytes.subspan(taken);
        if (inPixels && s.received == s.pixelBytes) {
            s.closeArray();
            if (s.maskBytes > 0)
                s.openArray("_mask", s.maskBytes);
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
    s.flush();
    s.file.commit();
}

} // namespace pelmaro::raw
