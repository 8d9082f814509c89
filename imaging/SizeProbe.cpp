#include "SizeProbe.h"

#include "Errors.h"
#include "Files.h"

#include <array>
#include <cstdint>

namespace pelmaro {

namespace {

// The bitmap header up to and including the height.
constexpr std::size_t bitmapHeaderPrefix = 26;
constexpr std::size_t bitmapHeaderLengthOffset = 14;
constexpr qint32 coreHeaderLength = 12;
constexpr std::size_t bitmapWidthOffset = 18;
constexpr std::size_t bitmapHeightOffset = 22;

qint32 signedLittleEndian32(const std::uint8_t* bytes) {
    const quint32 bits = quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 |
                         quint32(bytes[3]) << 24;
    return static_cast<qint32>(bits);
}

ImageSize readBitmapSize(const QString& path) {
    std::array<std::uint8_t, bitmapHeaderPrefix> header{};
    std::size_t got = 0;
    {
        InputFile file(path);
        got = file.readSome(header);
    }
    if (got < header.size())
        throw Error(
            QStringLiteral("Cannot read the size of \"%1\": the file is too short to be a bitmap")
                .arg(path));
    // The 12-byte header of OS/2 1.x bitmaps holds 16-bit sides at 18 and 20:
    // read as the fields of the longer headers, they would claim a picture of
    // millions by hundreds of thousands of pixels that no conversion could hold.
    if (signedLittleEndian32(header.data() + bitmapHeaderLengthOffset) == coreHeaderLength)
        return {qint32(header[18] | header[19] << 8), qint32(header[20] | header[21] << 8)};
    return {signedLittleEndian32(header.data() + bitmapWidthOffset),
            signedLittleEndian32(header.data() + bitmapHeightOffset)};
}

QString sizeTextFromName(const QString& name) {
    const qsizetype open = name.indexOf(u'(');
    if (open < 0)
        return QStringLiteral("Unknown");
    const qsizetype close = name.indexOf(u')');
    const qsizetype length = close - open - 1;
    return length > 0 ? name.mid(open + 1, length) : QString();
}

} // namespace

ProbeResult probeImageSize(const QString& nameWithoutFolder, const QString& fullPath,
                           bool sizeFromFileName) {
    if (upperCaseAsciiLetters(extensionOf(nameWithoutFolder)) == u".BMP") {
        const ImageSize size = readBitmapSize(fullPath);
        return {sizeTextOf(size.width, size.height), size};
    }
    if (!sizeFromFileName)
        return {QStringLiteral("Unknown"), std::nullopt};
    return {sizeTextFromName(nameWithoutFolder), std::nullopt};
}

QString nameWithoutFolder(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString extensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

QString upperCaseAsciiLetters(QString text) {
    for (QChar& c : text) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return text;
}

} // namespace pelmaro
