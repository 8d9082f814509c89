#include "SizeProbe.h"

#include "BmpFormat.h"
#include "Errors.h"
#include "FileNames.h"
#include "Files.h"

#include <array>
#include <cstdint>

namespace pelmaro {

namespace {

ImageSize readBitmapSize(const QString& path) {
    std::array<std::uint8_t, bmp::sidesPrefixLength> header{};
    std::size_t got = 0;
    {
        InputFile file(path);
        got = file.readSome(header);
    }
    if (got < header.size())
        throw Error(
            QStringLiteral("Cannot read the size of \"%1\": the file is too short to be a bitmap")
                .arg(path));
    const bmp::BmpSides sides = bmp::sidesOf(header);
    return {static_cast<qint32>(sides.width), static_cast<qint32>(sides.height)};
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
    if (hasExtension(nameWithoutFolder, u".BMP")) {
        const ImageSize size = readBitmapSize(fullPath);
        return {sizeTextOf(size.width, size.height), size};
    }
    if (!sizeFromFileName)
        return {QStringLiteral("Unknown"), std::nullopt};
    return {sizeTextFromName(nameWithoutFolder), std::nullopt};
}

} // namespace pelmaro
