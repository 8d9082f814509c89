#include "FileConversion.h"

#include "BmpRowReader.h"
#include "BmpWriter.h"
#include "CompanionFile.h"
#include "Errors.h"
#include "Files.h"
#include "PictureFile.h"
#include "RawFile.h"
#include "RawFileReader.h"
#include "RawFormat.h"
#include "RawWriter.h"
#include "SizeProbe.h"

#include <memory>
#include <optional>
#include <vector>

namespace pelmaro::cli {

namespace {

bool isBmpInput(const QString& path) {
    return upperCaseAsciiLetters(extensionOf(nameWithoutFolder(path))) == u".BMP";
}

std::span<const std::uint8_t> bytesOf(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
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
    AtomicFileWriter file(path, WriteErrors::Stream);
    file.write(bytesOf(bytes));
    file.commit();
    written.append(path);
}

// Straight from the file to the pictures, a band of rows at a time: the common
// case builds no picture and never holds the pixel plane.
void convertRawFileToBmp(const QString& path, ImageSize size, const ConvertOptions& options,
                         QStringList& written) {
    raw::RawFileReader reader(path, size.width, size.height);
    const QString picturePath = outputPathOf(path, options);
    bmp::writeBmpFile(picturePath, size.width, size.height, [&](int first, int count, QRgb* rows) {
        reader.readPixelRows(first, count, rows, options.byteOrder);
    });
    written.append(picturePath);
    if (!reader.hasMask() || options.noMask)
        return;
    const std::vector<std::uint8_t> mask = reader.readMask();
    const QString maskPath = maskOutputPathOf(picturePath);
    bmp::writeBmpFile(maskPath, size.width, size.height, [&](int first, int count, QRgb* rows) {
        for (int k = 0; k < count; ++k)
            raw::decodeMaskRow(mask, static_cast<std::uint64_t>(first + k) * size.width,
                               rows + static_cast<std::size_t>(k) * size.width, size.width);
    });
    written.append(maskPath);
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

// A picture input as rows: an uncompressed bitmap straight from its file, any
// other picture (bitmaps the row reader leaves alone included) through QImage,
// with the window's messages.
class InputRows {
public:
    explicit InputRows(const QString& path) {
        if (isBmpInput(path)) {
            reader_ = std::make_unique<bmp::BmpRowReader>(path);
            if (reader_->decodes()) {
                width_ = reader_->width();
                height_ = reader_->height();
                return;
            }
            reader_.reset();
            picture_ = loadBmpPicture(path);
        } else {
            picture_ = loadPicture(path);
        }
        width_ = picture_.width();
        height_ = picture_.height();
    }

    int width() const { return width_; }
    int height() const { return height_; }

    // The rows as rows `width` pixels long, positions outside reading white.
    RowSource rows(int width) {
        if (!reader_)
            return pictureRows(picture_, width);
        return rowsWithin(
            width_, height_,
            [this](int first, int count, QRgb* rows) { reader_->readRows(first, count, rows); },
            width);
    }

private:
    std::unique_ptr<bmp::BmpRowReader> reader_;
    QImage picture_;
    int width_ = 0;
    int height_ = 0;
};

void convertPictureFile(const QString& path, const ConvertOptions& options, QStringList& written) {
    InputRows picture(path);
    const int width = picture.width();
    const int height = picture.height();
    std::optional<InputRows> mask;
    if (!options.noMask) {
        const QString maskFile = findCompanionFile(maskInputNameOf(path));
        if (!maskFile.isEmpty())
            mask.emplace(maskFile);
    }
    const QString rawPath = outputPathOf(path, options);
    const RowSource maskRows = mask ? mask->rows(width) : RowSource();
    raw::writeRawFile(rawPath, width, height, picture.rows(width), mask ? &maskRows : nullptr,
                      options.byteOrder);
    written.append(rawPath);
}

} // namespace

bool isRawInput(const QString& path) {
    return upperCaseAsciiLetters(extensionOf(nameWithoutFolder(path))) == u".RAW";
}

QString outputPathOf(const QString& source, const ConvertOptions& options) {
    QString extension = QStringLiteral("RAW");
    if (isRawInput(source))
        extension =
            options.format == PictureFormat::Png ? QStringLiteral("PNG") : QStringLiteral("BMP");
    return pelmaro::outputPathOf(source, extension, options.outputFolder);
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
