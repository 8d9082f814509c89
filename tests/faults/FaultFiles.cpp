#include "FaultFiles.h"

#include "TestSupport.h"

#include "RawFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>

namespace fault_support {

namespace {

const QByteArray earlierOutput = QByteArrayLiteral("an earlier output");

std::vector<std::uint8_t> pixelPlane(int width, int height) {
    std::vector<std::uint8_t> plane(2 * std::size_t(width) * std::size_t(height));
    for (std::size_t i = 0; i < plane.size(); ++i)
        plane[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return plane;
}

std::vector<std::uint8_t> maskPlane(int width, int height) {
    return std::vector<std::uint8_t>((std::size_t(width) * std::size_t(height) + 7) / 8, 0xA5);
}

QByteArray bytesOf(const std::vector<std::uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// A picture whose colours survive RGB565 unchanged.
QImage patternPicture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb((x * 40) & 0xF8, (y * 20) & 0xFC, ((x + y) * 8) & 0xF8));
    return picture;
}

} // namespace

const char* kindName(Kind kind) {
    return kind == Kind::Raw ? "Raw" : "Bmp";
}

Source makeSource(Kind kind, const QString& folder, const QString& stem, int width, int height) {
    Source source{{}, width, height, {}};
    if (kind == Kind::Raw) {
        const QString base =
            QStringLiteral("%1/%2(%3x%4)").arg(folder, stem).arg(width).arg(height);
        source.path = base + QStringLiteral(".raw");
        source.outputs = {base + QStringLiteral(".BMP"), base + QStringLiteral("_mask.BMP")};
        testing_support::writeBytes(source.path, bytesOf(pixelPlane(width, height)) +
                                                     bytesOf(maskPlane(width, height)));
    } else {
        source.path = QStringLiteral("%1/%2.bmp").arg(folder, stem);
        source.outputs = {QStringLiteral("%1/%2.RAW").arg(folder, stem)};
        if (!patternPicture(width, height).save(source.path, "BMP"))
            throw std::runtime_error("cannot write " + source.path.toStdString());
    }
    return source;
}

QString unopenableSourceMessage(Kind kind, const QString& path, int errnoValue,
                                const QString& runTimeText) {
    if (kind == Kind::Raw)
        return runTimeText;
    return QStringLiteral("Cannot open file \"%1\". %2")
        .arg(path, QString::fromLocal8Bit(std::strerror(errnoValue)));
}

QString uncreatableOutputMessage(Kind kind, const QString& output, int errnoValue,
                                 const QString& runTimeText) {
    if (kind == Kind::Bmp)
        return runTimeText;
    return QStringLiteral("Cannot create file \"%1\". %2")
        .arg(output, QString::fromLocal8Bit(std::strerror(errnoValue)));
}

void expectConverted(Kind kind, const Source& source) {
    SCOPED_TRACE(source.path.toStdString());
    const int width = source.width;
    const int height = source.height;
    if (kind == Kind::Raw) {
        QImage picture;
        QImage mask;
        pelmaro::raw::decodePixelPlane(pixelPlane(width, height), width, height, picture);
        pelmaro::raw::decodeMaskPlane(maskPlane(width, height), width, height, mask);
        EXPECT_EQ(QImage(source.outputs[0], "BMP").convertToFormat(QImage::Format_RGB32), picture);
        EXPECT_EQ(QImage(source.outputs[1], "BMP").convertToFormat(QImage::Format_RGB32), mask);
        return;
    }
    const QByteArray expected =
        bytesOf(pelmaro::raw::encodePixelPlane(patternPicture(width, height), width, height)) +
        bytesOf(pelmaro::raw::unmaskedMaskPlane(width, height));
    EXPECT_EQ(testing_support::readBytes(source.outputs[0]), expected);
}

QByteArray littleEndian16(quint16 value) {
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray littleEndian32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray bitmap(qint32 width, qint32 height, int bitsPerPixel, const QByteArray& pixels,
                  quint32 compression, const QByteArray& palette) {
    const quint32 offset = 14 + 40 + quint32(palette.size());
    QByteArray bytes = QByteArrayLiteral("BM") + littleEndian32(offset + quint32(pixels.size())) +
                       littleEndian32(0) + littleEndian32(offset);
    bytes += littleEndian32(40) + littleEndian32(quint32(width)) + littleEndian32(quint32(height)) +
             littleEndian16(1) + littleEndian16(quint16(bitsPerPixel)) +
             littleEndian32(compression) + littleEndian32(0) + littleEndian32(2835) +
             littleEndian32(2835) + littleEndian32(quint32(palette.size() / 4)) + littleEndian32(0);
    return bytes + palette + pixels;
}

void PrintTo(const HostileFile& hostile, std::ostream* out) {
    *out << hostile.name;
}

std::vector<HostileFile> hostileFiles() {
    const QString notValid = QStringLiteral("Bitmap image is not valid");
    const QByteArray few(16, '\0');
    return {
        {"BitmapHeaderOf100000x100000", "huge.bmp", bitmap(100000, 100000, 24, few), notValid},
        {"TruncatedBitmapOf5000x5000", "cut.bmp", bitmap(5000, 5000, 24, few), notValid},
        {"TruncatedTopDownBitmapOf5000x5000", "top.bmp", bitmap(5000, -5000, 32, few), notValid},
        {"TruncatedColourMaskBitmapOf8000x8000", "masks.bmp",
         bitmap(8000, 8000, 16,
                littleEndian32(0xF800) + littleEndian32(0x07E0) + littleEndian32(0x001F) + few, 3),
         notValid},
        {"SizeTextOfTheLargestNumbers", "big(2147483647x2147483647).raw", few,
         "Invalid image size 2147483647 x 2147483647"},
        {"SizeTextWiderThanAnyPicture", "wide(67108864x1).raw", few,
         "Invalid image size 67108864 x 1"},
        {"SizeTextBeyondTheFile", "long(60000x60000).raw", few, "Read beyond end of file"},
    };
}

void putEarlierOutputs(const Source& source) {
    for (const QString& output : source.outputs)
        testing_support::writeBytes(output, earlierOutput);
}

void expectEarlierOutputs(const Source& source) {
    for (const QString& output : source.outputs)
        EXPECT_EQ(testing_support::readBytes(output), earlierOutput) << output.toStdString();
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList namesOf(const QStringList& paths, const QStringList& morePaths) {
    QStringList names;
    for (const QString& path : paths + morePaths)
        names.append(QFileInfo(path).fileName());
    names.sort();
    return names;
}

PermissionGuard::PermissionGuard(const QString& path, mode_t mode)
    : path_(QFile::encodeName(path)) {
    struct stat status {};
    if (::stat(path_.constData(), &status) != 0 || ::chmod(path_.constData(), mode) != 0)
        throw std::runtime_error("cannot change the mode of " + path.toStdString());
    previous_ = status.st_mode & 07777;
}

PermissionGuard::~PermissionGuard() {
    ::chmod(path_.constData(), previous_);
}

} // namespace fault_support
