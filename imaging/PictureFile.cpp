#include "PictureFile.h"

#include "BmpRowReader.h"
#include "BmpWriter.h"
#include "Errors.h"
#include "Files.h"
#include "PictureDecoder.h"

#include <QImageReader>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <span>
#include <stdexcept>
#include <vector>

namespace pelmaro {

namespace {

// Qt's bitmap reader, for the kinds the row reader leaves alone: the picture
// as 32-bit RGB (null when it cannot be read), the size the header claims and
// Qt's reason for a failure. This is the only use of Qt in the engine. With
// `cleared` the reader fills a picture cleared beforehand: a run-length stream
// may end or skip ahead before it has set every pixel, and the reader leaves
// those pixels as they are (here palette entry 0) instead of filling them.
struct QtBitmap {
    Picture picture;
    std::int64_t claimedWidth = 0;
    std::int64_t claimedHeight = 0;
    std::string error;
};

QtBitmap readBitmapWithQt(const std::string& path, bool cleared) {
    QImageReader reader(QString::fromStdString(path), "bmp");
    reader.setDecideFormatFromContent(false);
    const QSize claimed = reader.size();
    QtBitmap result{{}, claimed.width(), claimed.height(), {}};
    QImage image;
    const qint64 height = std::abs(qint64(claimed.height())); // negative: top-down rows
    if (cleared && claimed.width() > 0 && height > 0 && height <= INT_MAX &&
        !beyondAllocationLimit(claimed.width(), height)) {
        // The reader fills a picture of its own size and format in place.
        image = QImage(claimed.width(), int(height), reader.imageFormat());
        image.fill(0);
    }
    if (!reader.read(&image) || image.isNull()) {
        result.error = reader.errorString().toStdString();
        return result;
    }
    if (image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        throw std::bad_alloc();
    result.picture = Picture(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(result.picture.row(y), image.constScanLine(y),
                    sizeof(Rgb) * std::size_t(image.width()));
    return result;
}

// The whole of a regular file, opened the way the picture stream does, so
// that the reason for a failure is the system's own; a pipe or device would
// keep the reader waiting.
std::vector<std::uint8_t> fileBytes(const std::string& path) {
    fs::File file;
    bool notRegular = false;
    if (const int error = fs::openRegular(path, file, &notRegular)) {
        if (notRegular)
            throw Error(ErrorCode::PictureNotValid, {}, ErrorStep::Open, 0, "not a regular file");
        throwCannotOpenFile(path, error);
    }
    const auto unreadable = [&path] {
        return Error(ErrorCode::PictureNotValid, path, ErrorStep::Read, 0,
                     "Unable to read image data");
    };
    std::int64_t length = 0;
    if (fs::lengthOf(file, length) != 0)
        throw unreadable();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::int64_t>(length, 0)));
    std::size_t read = 0;
    while (read < bytes.size()) {
        std::size_t got = 0;
        if (fs::readSome(file, -1, std::span(bytes).subspan(read), got) != 0)
            throw unreadable();
        if (got == 0)
            break;
        read += got;
    }
    bytes.resize(read);
    return bytes;
}

// A bitmap's content, whatever the file's name: the row reader's picture, or
// for the kinds it leaves alone Qt's, with the messages of any picture.
Picture loadBitmapContent(const std::string& path) {
    try {
        bmp::BmpRowReader rows(path);
        if (rows.decodes())
            return rows.picture();
    } catch (const Error&) {
        // A bitmap shorter than its rows: Qt's reader tells what it makes of it.
    }
    QtBitmap bitmap = readBitmapWithQt(path, /*cleared=*/false);
    if (!bitmap.picture.isNull())
        return std::move(bitmap.picture);
    if (beyondAllocationLimit(bitmap.claimedWidth, bitmap.claimedHeight))
        throw Error("Picture is too large: " + std::to_string(bitmap.claimedWidth) + " x " +
                    std::to_string(bitmap.claimedHeight) + " pixels need more than the " +
                    std::to_string(picture::memoryLimitMiB) + " MiB a picture may take");
    throw Error(ErrorCode::PictureNotValid, {}, ErrorStep::Read, 0, bitmap.error);
}

} // namespace

bool beyondAllocationLimit(std::int64_t width, std::int64_t height) {
    return picture::beyondMemoryLimit(width, height);
}

Picture loadBmpPicture(const std::string& path) {
    // Opening errors and rows beyond the end of the file are the row reader's.
    bmp::BmpRowReader rows(path);
    if (rows.decodes())
        return rows.picture();
    QtBitmap bitmap = readBitmapWithQt(path, /*cleared=*/true);
    if (bitmap.picture.isNull())
        throw Error(ErrorCode::BitmapNotValid);
    return std::move(bitmap.picture);
}

Picture loadPicture(const std::string& path, Alpha alpha) {
    const std::vector<std::uint8_t> bytes = fileBytes(path);
    if (picture::formatOf(bytes) == picture::Format::Bmp)
        return loadBitmapContent(path);
    picture::DecodedPicture decoded;
    try {
        decoded = picture::decodePicture(bytes);
    } catch (const picture::DecodeError& error) {
        throw Error(std::string(error.what()));
    }
    Picture picture;
    picture.width = decoded.width;
    picture.height = decoded.height;
    picture.alpha = alpha == Alpha::Keep && decoded.hasAlpha;
    picture.pixels = std::move(decoded.pixels);
    if (decoded.hasAlpha && !picture.alpha) // the colours as stored, opaque
        for (Rgb& pixel : picture.pixels)
            pixel |= 0xFF000000u;
    return picture;
}

void writePngFile(const std::string& path, const Picture& picture, OutputGroup* group) {
    // The same resolution whatever screen the program runs on (96 dots per
    // inch), so that the files do not depend on where they are made.
    std::vector<std::uint8_t> bytes;
    try {
        bytes = picture::encodePng(picture.width, picture.height, picture.pixels,
                                   bmp::dotsPerMeter);
    } catch (const std::exception&) {
        throwStreamWriteError();
    }
    AtomicFileWriter file(path, WriteErrors::Stream, group);
    file.write(bytes);
    file.commit();
}

} // namespace pelmaro
