#include "PictureFile.h"

#include "BmpRowReader.h"
#include "BmpWriter.h"
#include "Errors.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmaro {

namespace {

// Opens the file the way the picture stream does, so that the reason for a
// failure is the system's own; a pipe or device would keep the reader waiting.
void checkReadable(const QString& path) {
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        throwCannotOpenFile(path, errno);
    struct stat status {};
    const bool regular = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    ::close(descriptor);
    if (!regular)
        throw Error(QStringLiteral("Picture is not valid: not a regular file"));
}

QImage asRgb32(QImage picture) {
    return picture.format() == QImage::Format_RGB32 ? picture
                                                    : picture.convertToFormat(QImage::Format_RGB32);
}

// Whether a picture of `size` would need more than the allocation limit as
// 32-bit pixels: the reason the reader refuses it, which it does not tell.
bool beyondAllocationLimit(QSize size) {
    const int limitMiB = QImageReader::allocationLimit();
    if (limitMiB <= 0 || size.width() <= 0 || size.height() <= 0)
        return false;
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    return bytes > qint64(limitMiB) * 1024 * 1024;
}

// Reads into a picture cleared beforehand: a run-length stream may end or skip
// ahead before it has set every pixel, and the reader leaves those pixels as
// they are (here palette entry 0) instead of filling them.
QImage readIntoClearedPicture(QImageReader& reader) {
    const QSize claimed = reader.size();
    const qint64 height = std::abs(qint64(claimed.height())); // negative: top-down rows
    QImage picture;
    if (claimed.width() > 0 && height > 0 && height <= INT_MAX &&
        !beyondAllocationLimit(QSize(claimed.width(), int(height)))) {
        // The reader fills a picture of its own size and format in place.
        picture = QImage(claimed.width(), int(height), reader.imageFormat());
        picture.fill(0);
    }
    if (!reader.read(&picture))
        return QImage();
    return picture;
}

QByteArray encodedFile(const QImage& picture, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The same resolution whatever screen the program runs on (96 dots per
    // inch), so that the window and the command line write the same bytes.
    QImage rgb = asRgb32(picture);
    rgb.setDotsPerMeterX(bmp::dotsPerMeter);
    rgb.setDotsPerMeterY(bmp::dotsPerMeter);
    if (!rgb.save(&buffer, format))
        throwStreamWriteError();
    return bytes;
}

} // namespace

QImage loadBmpPicture(const QString& path) {
    // Opening errors and rows beyond the end of the file are the row reader's.
    bmp::BmpRowReader rows(path);
    if (rows.decodes())
        return rows.picture();
    QImageReader reader(path, "bmp");
    reader.setDecideFormatFromContent(false);
    const QImage picture = readIntoClearedPicture(reader);
    if (picture.isNull())
        throw Error(QStringLiteral("Bitmap image is not valid"));
    return asRgb32(picture);
}

QImage loadPicture(const QString& path) {
    checkReadable(path);
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize claimed = reader.size();
    const QImage picture = reader.read();
    if (!picture.isNull())
        return asRgb32(picture);
    if (beyondAllocationLimit(claimed))
        throw Error(QStringLiteral("Picture is too large: %1 x %2 pixels need more than the %3 MiB "
                                   "a picture may take")
                        .arg(claimed.width())
                        .arg(claimed.height())
                        .arg(QImageReader::allocationLimit()));
    throw Error(QStringLiteral("Picture is not valid: %1").arg(reader.errorString()));
}

QByteArray bmpFileBytes(const QImage& picture) {
    if (picture.isNull())
        throwStreamWriteError();
    QByteArray bytes;
    bmp::writeBmp(picture.width(), picture.height(), pictureRows(picture, picture.width()),
                  [&bytes](std::span<const std::uint8_t> piece) {
                      bytes.append(reinterpret_cast<const char*>(piece.data()),
                                   static_cast<qsizetype>(piece.size()));
                  });
    return bytes;
}

QByteArray pngFileBytes(const QImage& picture) {
    return encodedFile(picture, "PNG");
}

} // namespace pelmaro
