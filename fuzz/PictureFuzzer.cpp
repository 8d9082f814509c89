// Picture-file bytes: the size probe's header read, the BMP row reader, the
// picture control's BMP loading, the picture decoder (PNG, JPEG, GIF) on the
// bytes in memory and the command-line converter's loading of any picture
// format. A file either loads as a 32-bit picture that survives being written
// as a BMP and read back, or is refused with the reader's message; a bitmap the
// row reader decodes has exactly the pixels Qt's reader gives it, in bands of
// any order; a decoded picture is within the memory limit and has a pixel for
// each place; the bitmap decoder gives Qt's pixels or the loaders' refusals;
// nothing else may escape, and memory stays within libFuzzer's limit.
#include "BmpDecoder.h"
#include "BmpRowReader.h"
#include "BmpWriter.h"
#include "Errors.h"
#include "FuzzSupport.h"
#include "PictureDecoder.h"
#include "PictureFile.h"
#include "QtPictures.h"
#include "SizeProbe.h"

#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

// Large pictures are only checked for their format: writing and reading them
// again would spend the run's time in Qt's codecs rather than in ours.
constexpr qint64 mostPixelsWrittenBack = 1 << 20;

void checkBmpRoundTrip(const QImage& picture) {
    FUZZ_CHECK(!picture.isNull() && picture.format() == QImage::Format_RGB32);
    if (qint64(picture.width()) * picture.height() > mostPixelsWrittenBack)
        return;
    QByteArray bytes;
    pelmaro::bmp::writeBmp(picture.width(), picture.height(),
                           pelmaro::pictureRows(picture, picture.width()),
                           [&bytes](std::span<const std::uint8_t> piece) {
                               bytes.append(reinterpret_cast<const char*>(piece.data()),
                                            static_cast<qsizetype>(piece.size()));
                           });
    const QImage reread = QImage::fromData(bytes, "BMP");
    FUZZ_CHECK(reread.convertToFormat(QImage::Format_RGB32) == picture);
}

// The row reader's picture against Qt's, and its rows read from the bottom
// band up against the picture.
void checkRowReader(const QString& path) {
    pelmaro::bmp::BmpRowReader reader(path.toStdString());
    if (!reader.decodes() || qint64(reader.width()) * reader.height() > mostPixelsWrittenBack)
        return;
    const QImage picture = pelmaro::toImage(reader.picture());
    QImageReader qtReader(path, "bmp");
    qtReader.setDecideFormatFromContent(false);
    FUZZ_CHECK(qtReader.read().convertToFormat(QImage::Format_RGB32) == picture);
    const int width = reader.width();
    std::vector<QRgb> band(static_cast<std::size_t>(width) * 3);
    for (int end = reader.height(); end > 0; end -= 3) {
        const int first = std::max(0, end - 3);
        reader.readRows(first, end - first, band.data());
        for (int k = 0; k < end - first; ++k)
            FUZZ_CHECK(std::equal(band.begin() + std::ptrdiff_t(k) * width,
                                  band.begin() + std::ptrdiff_t(k + 1) * width,
                                  reinterpret_cast<const QRgb*>(picture.constScanLine(first + k))));
    }
}

// The decoder straight on the bytes: a picture of the size it claims, opaque
// unless it says it has alpha, or one of its two refusals.
void checkDecoder(const std::uint8_t* data, std::size_t size) {
    namespace picture = pelmaro::picture;
    try {
        const picture::DecodedPicture decoded = picture::decodePicture(std::span(data, size));
        FUZZ_CHECK(decoded.width > 0 && decoded.height > 0);
        FUZZ_CHECK(!pelmaro::beyondMemoryLimit(decoded.width, decoded.height));
        FUZZ_CHECK(decoded.pixels.size() == std::size_t(decoded.width) * decoded.height);
        if (!decoded.hasAlpha)
            FUZZ_CHECK(std::all_of(decoded.pixels.begin(), decoded.pixels.end(),
                                   [](std::uint32_t pixel) { return pixel >= 0xFF000000u; }));
    } catch (const picture::DecodeError& error) {
        const std::string message = error.what();
        FUZZ_CHECK(message.starts_with("Picture is not valid: ") ||
                   message.starts_with("Picture is too large: "));
    }
}

// The bitmap decoder on the bytes: a picture within the memory limit with a
// pixel for each place, or the refusals of the two loaders; Qt's pixels, as
// the bitmap loader reads them into a cleared picture. Run-length files are
// compared for their sizes alone: a stream ending before Qt's reader has set
// the byte it keeps between codes gives pixels of whatever that byte held.
void checkBitmapDecoder(const std::uint8_t* data, std::size_t size, const QString& path) {
    using pelmaro::bmp::BitmapMessages;
    pelmaro::MemorySource source(std::span(data, size));
    std::optional<pelmaro::Picture> picture;
    try {
        picture = pelmaro::bmp::decodeBitmap(source, BitmapMessages::Picture);
    } catch (const pelmaro::Error& error) {
        FUZZ_CHECK(error.message().starts_with("Picture is not valid: ") ||
                   error.message().starts_with("Picture is too large: "));
    }
    try {
        pelmaro::bmp::decodeBitmap(source, BitmapMessages::Bitmap);
    } catch (const pelmaro::Error& error) {
        FUZZ_CHECK(error.message() == "Bitmap image is not valid");
    }
    if (!picture)
        return;
    FUZZ_CHECK(picture->width > 0 && picture->height > 0);
    FUZZ_CHECK(!pelmaro::beyondMemoryLimit(picture->width, picture->height));
    FUZZ_CHECK(picture->pixels.size() == std::size_t(picture->width) * picture->height);
    if (qint64(picture->width) * picture->height > mostPixelsWrittenBack)
        return;
    QImageReader reader(path, "bmp");
    reader.setDecideFormatFromContent(false);
    const QSize claimed = reader.size();
    const QImage::Format announced = reader.imageFormat();
    QImage qt(claimed.width(), std::abs(claimed.height()), announced);
    qt.fill(0);
    FUZZ_CHECK(reader.read(&qt));
    FUZZ_CHECK(qt.width() == picture->width && qt.height() == picture->height);
    const bool runLength = size >= 34 && fuzz_support::littleEndian32(data + 14) >= 40 &&
                           (data[30] == 1 || data[30] == 2);
    // Qt reads a 32-bit picture with an alpha mask but no colour masks into
    // memory of its own, which it does not clear.
    if (runLength || qt.format() != announced)
        return;
    FUZZ_CHECK(picture->alpha == qt.hasAlphaChannel());
    const QImage expected = qt.convertToFormat(picture->alpha ? QImage::Format_ARGB32
                                                              : QImage::Format_RGB32);
    const QRgb opaque = picture->alpha ? 0u : 0xFF000000u;
    for (int y = 0; y < expected.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = 0; x < expected.width(); ++x)
            FUZZ_CHECK((picture->row(y)[x] | opaque) == (line[x] | opaque));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString name = QStringLiteral("picture.bmp");
    const QString path = fuzz_support::writeScratchFile(name, data, size);

    try {
        const pelmaro::ProbeResult probe = pelmaro::probeImageSize(name.toStdString(), path.toStdString(), true);
        FUZZ_CHECK(size >= 26 && probe.headerSize.has_value());
        const bool coreHeader = fuzz_support::littleEndian32(data + 14) == 12;
        FUZZ_CHECK(
            probe.headerSize->width ==
            (coreHeader ? data[18] | data[19] << 8 : fuzz_support::littleEndian32(data + 18)));
        FUZZ_CHECK(
            probe.headerSize->height ==
            (coreHeader ? data[20] | data[21] << 8 : fuzz_support::littleEndian32(data + 22)));
        FUZZ_CHECK(probe.sizeText ==
                   pelmaro::sizeTextOf(probe.headerSize->width, probe.headerSize->height));
    } catch (const pelmaro::Error& error) {
        FUZZ_CHECK(size < 26);
        FUZZ_CHECK(QString::fromStdString(error.message()).contains(path));
    }

    checkDecoder(data, size);
    checkBitmapDecoder(data, size, path);
    try {
        checkRowReader(path);
    } catch (const pelmaro::Error& error) {
        FUZZ_CHECK(QString::fromStdString(error.message()) == QStringLiteral("Bitmap image is not valid"));
    }
    try {
        checkBmpRoundTrip(pelmaro::toImage(pelmaro::loadBmpPicture(path.toStdString())));
    } catch (const pelmaro::Error& error) {
        FUZZ_CHECK(QString::fromStdString(error.message()) == QStringLiteral("Bitmap image is not valid"));
    }
    try {
        checkBmpRoundTrip(pelmaro::toImage(pelmaro::loadPicture(path.toStdString())));
    } catch (const pelmaro::Error& error) {
        FUZZ_CHECK(QString::fromStdString(error.message()).startsWith(QStringLiteral("Picture is not valid: ")) ||
                   QString::fromStdString(error.message()).startsWith(QStringLiteral("Picture is too large: ")));
    }
    return 0;
}
