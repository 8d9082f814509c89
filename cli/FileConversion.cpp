#include "FileConversion.h"

#include "BmpWriter.h"
#include "CompanionFile.h"
#include "Errors.h"
#include "Files.h"
#include "PictureFile.h"
#include "RawFile.h"
#include "RawFileReader.h"
#include "RawFormat.h"
#include "SizeProbe.h"

#include <vector>

namespace pelmaro::cli {

namespace {

QString folderOf(const QString& path) {
    return path.left(path.lastIndexOf(u'/') + 1);
}

bool isBmpInput(const QString& path) {
    return upperCaseAsciiLetters(extensionOf(nameWithoutFolder(path))) == u".BMP";
}

std::span<const std::uint8_t> bytesOf(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

// Pictures go out with the errors of the window's picture streams.
template <typename Fill>
void writePictureFile(const QString& path, Fill fill, QStringList& written) {
    AtomicFileWriter file(path, WriteErrors::Stream);
    fill([&file](std::span<const std::uint8_t> bytes) { file.write(bytes); });
    file.commit();
    written.append(path);
}

// The picture as the window would hold it: 96 dots per inch, whatever the
// screen, so that the files do not depend on where they are made.
QImage withStandardResolution(QImage picture) {
    picture.setDotsPerMeterX(bmp::dotsPerMeter);
    picture.setDotsPerMeterY(bmp::dotsPerMeter);
    return picture;
}

void writePng(const QString& path, const QImage& picture, QStringList& written) {
    const QByteArray bytes = pngFileBytes(withStandardResolution(picture));
    writePictureFile(
        path, [&](const bmp::ByteSink& sink) { sink(bytesOf(bytes)); }, written);
}

// Straight from the file to the pictures, a band of rows at a time: the common
// case builds no picture and never holds the pixel plane.
void convertRawFileToBmp(const QString& path, ImageSize size, const ConvertOptions& options,
                         QStringList& written) {
    raw::RawFileReader reader(path, size.width, size.height);
    const QString picturePath = outputPathOf(path, options);
    // Kept from one file to the next on each thread: memory touched for the
    // first time costs more than converting the pixels read into it.
    thread_local std::vector<std::uint8_t> band;
    writePictureFile(
        picturePath,
        [&](const bmp::ByteSink& sink) {
            bmp::writePixelRows(
                [&](int first, int count) {
                    band.resize(2 * static_cast<std::size_t>(size.width) * count);
                    return reader.readRows(first, count, band);
                },
                size.width, size.height, options.byteOrder, sink);
        },
        written);
    if (!reader.hasMask() || options.noMask)
        return;
    const std::vector<std::uint8_t> mask = reader.readMask();
    writePictureFile(
        maskOutputPathOf(picturePath),
        [&](const bmp::ByteSink& sink) {
            bmp::writeMaskPlane(mask, size.width, size.height, sink);
        },
        written);
}

void convertRawFileToPng(const QString& path, ImageSize size, const ConvertOptions& options,
                         QStringList& written) {
    const raw::RawPlanes planes = raw::readRawFile(path, size.width, size.height);
    const QString picturePath = outputPathOf(path, options);
    QImage picture;
    raw::decodePixelPlane(planes.pixels, size.width, size.height, picture, options.byteOrder);
    writePng(picturePath, picture, written);
    if (planes.hasMask() && !options.noMask) {
        QImage mask;
        raw::decodeMaskPlane(planes.mask, size.width, size.height, mask);
        writePng(maskOutputPathOf(picturePath), mask, written);
    }
}

void convertRawFile(const QString& path, const ConvertOptions& options, QStringList& written) {
    const ImageSize size = rawInputSize(path, options);
    if (options.format == PictureFormat::Bmp)
        convertRawFileToBmp(path, size, options, written);
    else
        convertRawFileToPng(path, size, options, written);
}

QImage loadInputPicture(const QString& path) {
    // Bitmaps load as the window loads them, with its messages.
    return isBmpInput(path) ? loadBmpPicture(path) : loadPicture(path);
}

void convertPictureFile(const QString& path, const ConvertOptions& options, QStringList& written) {
    const QImage picture = loadInputPicture(path);
    const int width = picture.width();
    const int height = picture.height();
    QImage mask;
    if (!options.noMask) {
        const QString maskFile = findCompanionFile(maskInputNameOf(path));
        if (!maskFile.isEmpty())
            mask = loadInputPicture(maskFile);
    }
    const std::vector<std::uint8_t> pixels =
        raw::encodePixelPlane(picture, width, height, options.byteOrder);
    const std::vector<std::uint8_t> maskPlane = mask.isNull()
                                                    ? raw::unmaskedMaskPlane(width, height)
                                                    : raw::encodeMaskPlane(mask, width, height);
    const QString rawPath = outputPathOf(path, options);
    raw::writeRawFile(rawPath, pixels, maskPlane);
    written.append(rawPath);
}

} // namespace

bool isRawInput(const QString& path) {
    return upperCaseAsciiLetters(extensionOf(nameWithoutFolder(path))) == u".RAW";
}

QString outputPathOf(const QString& source, const ConvertOptions& options) {
    QString folder = folderOf(source);
    if (!options.outputFolder.isEmpty())
        folder = options.outputFolder.endsWith(u'/') ? options.outputFolder
                                                     : options.outputFolder + u'/';
    const QString name = nameWithoutFolder(source);
    const QString base = name.size() > 3 ? name.chopped(3) : QString();
    QString extension = QStringLiteral("RAW");
    if (isRawInput(source))
        extension =
            options.format == PictureFormat::Png ? QStringLiteral("PNG") : QStringLiteral("BMP");
    return folder + base + extension;
}

QString maskOutputPathOf(const QString& picturePath) {
    const QString name = nameWithoutFolder(picturePath);
    const QString base = name.size() > 4 ? name.chopped(4) : QString();
    return folderOf(picturePath) + base + QStringLiteral("_mask.") + name.right(3);
}

QString maskInputNameOf(const QString& picturePath) {
    const QString extension = extensionOf(nameWithoutFolder(picturePath));
    return picturePath.chopped(extension.size()) + QStringLiteral("_mask") + extension;
}

ImageSize rawInputSize(const QString& path, const ConvertOptions& options) {
    if (options.size)
        return *options.size;
    const QString name = nameWithoutFolder(path);
    const ImageSize size =
        parseSizeTextLeniently(probeImageSize(name, path, /*sizeFromFileName=*/true).sizeText);
    if (size.width <= 0 || size.height <= 0)
        throw Error(QStringLiteral(
            "size unknown: give --size WxH or name the file like logo(176x220).raw"));
    return size;
}

void convertFile(const QString& path, const ConvertOptions& options, QStringList& written) {
    if (isRawInput(path))
        convertRawFile(path, options, written);
    else
        convertPictureFile(path, options, written);
}

} // namespace pelmaro::cli
