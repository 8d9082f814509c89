#include "PictureFile.h"

#include "BmpRowReader.h"
#include "BmpWriter.h"
#include "Errors.h"
#include "Files.h"
#include "PictureDecoder.h"

#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <span>
#include <stdexcept>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>

namespace pelmaro {

namespace {

// Opens the file the way the picture stream does, so that the reason for a
// failure is the system's own; a pipe or device would keep the reader waiting.
void checkReadable(const QString& path) {
    fs::File file;
    bool notRegular = false;
    if (const int error = fs::openRegular(path.toStdString(), file, &notRegular)) {
        if (notRegular)
            throw Error(ErrorCode::PictureNotValid, {}, ErrorStep::Open, 0, "not a regular file");
        throwCannotOpenFile(path.toStdString(), error);
    }
}

QImage asRgb32(QImage picture) {
    return picture.format() == QImage::Format_RGB32 ? picture
                                                    : picture.convertToFormat(QImage::Format_RGB32);
}

// Reads into a picture cleared beforehand: a run-length stream may end or skip
// ahead before it has set every pixel, and the reader leaves those pixels as
// they are (here palette entry 0) instead of filling them.
QImage readIntoClearedPicture(QImageReader& reader) {
    const QSize claimed = reader.size();
    const qint64 height = std::abs(qint64(claimed.height())); // negative: top-down rows
    QImage picture;
    if (claimed.width() > 0 && height > 0 && height <= INT_MAX &&
        !beyondAllocationLimit(claimed.width(), height)) {
        // The reader fills a picture of its own size and format in place.
        picture = QImage(claimed.width(), int(height), reader.imageFormat());
        picture.fill(0);
    }
    if (!reader.read(&picture))
        return QImage();
    return picture;
}

} // namespace

bool beyondAllocationLimit(std::int64_t width, std::int64_t height) {
    return picture::beyondMemoryLimit(width, height);
}

QImage loadBmpPicture(const QString& path) {
    // Opening errors and rows beyond the end of the file are the row reader's.
    bmp::BmpRowReader rows(path.toStdString());
    if (rows.decodes())
        return toImage(rows.picture());
    QImageReader reader(path, "bmp");
    reader.setDecideFormatFromContent(false);
    const QImage picture = readIntoClearedPicture(reader);
    if (picture.isNull())
        throw Error(ErrorCode::BitmapNotValid);
    return asRgb32(picture);
}

namespace {

// The whole file, read after checkReadable().
std::vector<std::uint8_t> fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throwCannotOpenFile(path.toStdString(), errno);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<qint64>(file.size(), 0)));
    const qint64 read = file.read(reinterpret_cast<char*>(bytes.data()), qint64(bytes.size()));
    if (read < 0)
        throw Error(ErrorCode::PictureNotValid, path.toStdString(), ErrorStep::Read, 0,
                    "Unable to read image data");
    bytes.resize(static_cast<std::size_t>(read));
    return bytes;
}

// A bitmap's content, whatever the file's name: the row reader's picture, or
// for the kinds it leaves alone Qt's, with the messages of any picture.
QImage loadBitmapContent(const QString& path) {
    try {
        bmp::BmpRowReader rows(path.toStdString());
        if (rows.decodes())
            return toImage(rows.picture());
    } catch (const Error&) {
        // A bitmap shorter than its rows: Qt's reader tells what it makes of it.
    }
    QImageReader reader(path, "bmp");
    reader.setDecideFormatFromContent(false);
    const QSize claimed = reader.size();
    const QImage picture = reader.read();
    if (!picture.isNull())
        return asRgb32(picture);
    if (beyondAllocationLimit(claimed.width(), claimed.height()))
        throw Error(QStringLiteral("Picture is too large: %1 x %2 pixels need more than the %3 MiB "
                                   "a picture may take")
                        .arg(claimed.width())
                        .arg(claimed.height())
                        .arg(picture::memoryLimitMiB)
                        .toStdString());
    throw Error(ErrorCode::PictureNotValid, {}, ErrorStep::Read, 0,
                reader.errorString().toStdString());
}

// The decoded pixels as a picture that owns them, without a copy.
QImage pictureOf(picture::DecodedPicture decoded, QImage::Format format) {
    auto* pixels = new std::vector<std::uint32_t>(std::move(decoded.pixels));
    return QImage(
        reinterpret_cast<uchar*>(pixels->data()), decoded.width, decoded.height,
        qsizetype(decoded.width) * 4, format,
        [](void* owned) { delete static_cast<std::vector<std::uint32_t>*>(owned); }, pixels);
}

} // namespace

QImage loadPicture(const QString& path, Alpha alpha) {
    checkReadable(path);
    const std::vector<std::uint8_t> bytes = fileBytes(path);
    if (picture::formatOf(bytes) == picture::Format::Bmp)
        return loadBitmapContent(path);
    picture::DecodedPicture decoded;
    try {
        decoded = picture::decodePicture(bytes);
    } catch (const picture::DecodeError& error) {
        throw Error(std::string(error.what()));
    }
    if (alpha == Alpha::Keep && decoded.hasAlpha)
        return pictureOf(std::move(decoded), QImage::Format_ARGB32);
    if (decoded.hasAlpha) // the colours as stored, opaque
        for (std::uint32_t& pixel : decoded.pixels)
            pixel |= 0xFF000000u;
    return pictureOf(std::move(decoded), QImage::Format_RGB32);
}

void writePngFile(const QString& path, const QImage& picture, OutputGroup* group) {
    // The same resolution whatever screen the program runs on (96 dots per
    // inch), so that the files do not depend on where they are made.
    const QImage rgb = asRgb32(picture);
    std::vector<std::uint8_t> bytes;
    try {
        // 32-bit rows have no padding: the pixels are one run of words.
        const std::span pixels(reinterpret_cast<const std::uint32_t*>(rgb.constBits()),
                               std::size_t(rgb.width()) * std::size_t(rgb.height()));
        bytes = picture::encodePng(rgb.width(), rgb.height(), pixels, bmp::dotsPerMeter);
    } catch (const std::exception&) {
        throwStreamWriteError();
    }
    AtomicFileWriter file(path.toStdString(), WriteErrors::Stream, group);
    file.write(bytes);
    file.commit();
}

QImage toImage(const Picture& picture) {
    QImage image(picture.width, picture.height,
                 picture.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull() && !picture.isNull())
        throw std::bad_alloc();
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(image.scanLine(y), picture.row(y), sizeof(Rgb) * std::size_t(picture.width));
    return image;
}

Picture toPicture(const QImage& image) {
    const QImage rgb = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32)
                                               : asRgb32(image);
    Picture picture(rgb.width(), rgb.height(), image.hasAlphaChannel());
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(picture.row(y), rgb.constScanLine(y), sizeof(Rgb) * std::size_t(picture.width));
    return picture;
}

void paintPicture(QImage& picture, const RowSource& rows) {
    const int width = picture.width();
    const int height = picture.height();
    const bool together = picture.bytesPerLine() == qsizetype(sizeof(Rgb)) * width;
    const int band = together ? bandRowsOf(width, height) : 1;
    for (int first = 0; first < height; first += band)
        rows(first, std::min(band, height - first),
             reinterpret_cast<Rgb*>(picture.scanLine(first)));
}

RowSource pictureRows(const QImage& picture, int width) {
    // ARGB32 pixels qualify as they are: turning them into RGB32 only drops
    // the alpha channel. The picture is shared, not copied.
    QImage source = picture.format() == QImage::Format_ARGB32 || picture.isNull()
                        ? picture
                        : asRgb32(picture);
    if (!picture.isNull() && source.isNull())
        throw std::bad_alloc();
    RowSource rows = pixelRows(reinterpret_cast<const Rgb*>(source.constBits()), source.width(),
                               source.height(), std::size_t(source.bytesPerLine()) / sizeof(Rgb),
                               width);
    return [source = std::move(source), rows = std::move(rows)](int first, int count, Rgb* out) {
        rows(first, count, out);
    };
}

namespace {

void preparePicture(QImage& picture, int width, int height) {
    if (picture.isNull() || picture.width() != width || picture.height() != height ||
        picture.format() != QImage::Format_RGB32)
        picture = QImage(width, height, QImage::Format_RGB32);
    if (picture.isNull())
        throw std::bad_alloc();
}

} // namespace

void readRawPicture(raw::RawFileReader& file, QImage& picture, raw::ByteOrder order,
                    raw::PixelLayout layout) {
    preparePicture(picture, file.width(), file.height());
    paintPicture(picture, [&](int first, int count, Rgb* rows) {
        file.readPixelRows(first, count, rows, order, layout);
    });
}

void readRawMaskPicture(raw::RawFileReader& file, QImage& picture) {
    preparePicture(picture, file.width(), file.height());
    paintPicture(picture, file.maskRows());
}

} // namespace pelmaro
