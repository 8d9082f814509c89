#include "PictureFile.h"

#include "Errors.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace pelmaro {

namespace {

// Opens the file the way the picture stream does, so that the reason for a
// failure is the system's own.
void checkReadable(const QString& path) {
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        throwCannotOpenFile(path, errno);
    ::close(descriptor);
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

// Whether a bitmap stored without compression is shorter than its rows. The
// reader would hand back a picture of the full size, allocated for nothing,
// whose missing rows hold whatever memory it was given.
bool rowsBeyondEndOfFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false; // the reader reports it
    const QByteArray header = file.read(34);
    if (header.size() < 26)
        return false;
    const auto byteAt = [&](int at) { return quint64(quint8(header[at])); };
    const auto word = [&](int at) { return byteAt(at) | byteAt(at + 1) << 8; };
    const auto doubleWord = [&](int at) { return word(at) | word(at + 2) << 16; };
    const quint64 headerLength = doubleWord(14);
    quint64 width = 0;
    quint64 height = 0;
    quint64 bitsPerPixel = 0;
    quint64 compression = 0;
    if (headerLength == 12) { // OS/2 1.x: 16-bit sides, never compressed
        width = word(18);
        height = word(20);
        bitsPerPixel = word(24);
    } else if (headerLength >= 40 && header.size() >= 34) {
        width = quint64(std::abs(qint64(qint32(doubleWord(18)))));
        height = quint64(std::abs(qint64(qint32(doubleWord(22))))); // negative: top-down rows
        bitsPerPixel = word(28);
        compression = doubleWord(30);
    } else {
        return false;
    }
    // 0: plain rows; 3 and 6: rows with colour masks, except in the 64-byte
    // OS/2 2.x header, where 3 is Huffman coding.
    const bool plainRows =
        compression == 0 || ((compression == 3 || compression == 6) && headerLength != 64);
    if (!plainRows)
        return false;
    const quint64 rowLength = (width * bitsPerPixel + 31) / 32 * 4;
    const quint64 pixelsOffset = doubleWord(10);
    const quint64 fileLength = quint64(file.size());
    const quint64 pixelBytes = fileLength > pixelsOffset ? fileLength - pixelsOffset : 0;
    return rowLength != 0 && pixelBytes / rowLength < height;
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
    rgb.setDotsPerMeterX(3780);
    rgb.setDotsPerMeterY(3780);
    if (!rgb.save(&buffer, format))
        throwStreamWriteError();
    return bytes;
}

} // namespace

QImage loadBmpPicture(const QString& path) {
    checkReadable(path);
    QImageReader reader(path, "bmp");
    reader.setDecideFormatFromContent(false);
    if (rowsBeyondEndOfFile(path))
        throw Error(QStringLiteral("Bitmap image is not valid"));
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
    return encodedFile(picture, "BMP");
}

QByteArray pngFileBytes(const QImage& picture) {
    return encodedFile(picture, "PNG");
}

} // namespace pelmaro
