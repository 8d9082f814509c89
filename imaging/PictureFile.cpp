#include "PictureFile.h"

#include "BmpRowReader.h"
#include "BmpWriter.h"
#include "Errors.h"
#include "Files.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

namespace pelmaro {

namespace {

// Opens the file the way the picture stream does, so that the reason for a
// failure is the system's own; a pipe or device would keep the reader waiting.
void checkReadable(const QString& path) {
    const FileDescriptor file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.isOpen())
        throwCannotOpenFile(path, errno);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        throw Error(QStringLiteral("Picture is not valid: not a regular file"));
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

bool beyondAllocationLimit(qint64 width, qint64 height) {
    const int limitMiB = QImageReader::allocationLimit();
    if (limitMiB <= 0 || width <= 0 || height <= 0)
        return false;
    return width * height * 4 > qint64(limitMiB) * 1024 * 1024;
}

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

QImage loadPicture(const QString& path, Alpha alpha) {
    checkReadable(path);
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize claimed = reader.size();
    const QImage picture = reader.read();
    if (!picture.isNull() && alpha == Alpha::Keep && picture.hasAlphaChannel())
        return picture.convertToFormat(QImage::Format_ARGB32);
    if (!picture.isNull())
        return asRgb32(picture);
    if (beyondAllocationLimit(claimed.width(), claimed.height()))
        throw Error(QStringLiteral("Picture is too large: %1 x %2 pixels need more than the %3 MiB "
                                   "a picture may take")
                        .arg(claimed.width())
                        .arg(claimed.height())
                        .arg(QImageReader::allocationLimit()));
    throw Error(QStringLiteral("Picture is not valid: %1").arg(reader.errorString()));
}

void writePngFile(const QString& path, const QImage& picture, OutputGroup* group) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The same resolution whatever screen the program runs on (96 dots per
    // inch), so that the files do not depend on where they are made.
    QImage rgb = asRgb32(picture);
    rgb.setDotsPerMeterX(bmp::dotsPerMeter);
    rgb.setDotsPerMeterY(bmp::dotsPerMeter);
    if (!rgb.save(&buffer, "PNG"))
        throwStreamWriteError();
    AtomicFileWriter file(path, WriteErrors::Stream, group);
    file.write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                         static_cast<std::size_t>(bytes.size())));
    file.commit();
}

} // namespace pelmaro
