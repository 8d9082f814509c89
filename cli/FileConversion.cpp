#include "FileConversion.h"

#include "BmpRowReader.h"
#include "BmpWriter.h"
#include "CSourceWriter.h"
#include "Errors.h"
#include "FileNames.h"
#include "Files.h"
#include "PelmaroVersion.h"
#include "PictureFile.h"
#include "RawFileReader.h"
#include "RawFormat.h"
#include "RawWriter.h"
#include "SizeProbe.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace pelmaro::cli {

namespace {

// Straight from the file to the pictures, a band of rows at a time: the common
// case builds no picture and never holds the pixel plane.
void convertRawFileToBmp(const QString& path, ImageSize size, const ConvertOptions& options,
                         OutputGroup& group) {
    raw::RawFileReader reader(path, size.width, size.height);
    const QString picturePath = outputPathOf(path, options);
    bmp::writeBmpFile(
        picturePath, size.width, size.height,
        [&](int first, int count, QRgb* rows) {
            reader.readPixelRows(first, count, rows, options.byteOrder, options.pixelLayout);
        },
        &group);
    if (reader.hasMask() && !options.noMask)
        bmp::writeBmpFile(maskOutputPathOf(picturePath), size.width, size.height,
                          reader.maskRows(), &group);
}

void convertRawFileToPng(const QString& path, ImageSize size, const ConvertOptions& options,
                         OutputGroup& group) {
    raw::RawFileReader reader(path, size.width, size.height);
    const QString picturePath = outputPathOf(path, options);
    QImage picture;
    reader.readPicture(picture, options.byteOrder, options.pixelLayout);
    writePngFile(picturePath, picture, &group);
    if (reader.hasMask() && !options.noMask) {
        QImage mask;
        reader.readMaskPicture(mask);
        writePngFile(maskOutputPathOf(picturePath), mask, &group);
    }
}

raw::CSourceLayout headerLayout(const QString& path, int width, int height, bool maskPlane,
                                const ConvertOptions& options) {
    return {.identifier = cIdentifierOf(path, options),
            .sourceName = fileNameOf(path),
            .width = width,
            .height = height,
            .order = options.byteOrder,
            .layout = options.pixelLayout,
            .maskPlane = maskPlane,
            .words = options.cWords,
            .swapBytes = options.swapBytes,
            .braces = options.cBraces,
            .section = options.section,
            .generator = QStringLiteral("pelmaro-convert " PELMARO_VERSION)};
}

// The file's bytes as they are: the pixel plane a band at a time, then the
// mask plane as a written RAW file holds it (ceil(N / 8) bytes; those a short
// plane lacks read as clear bits, so they are 0).
void convertRawFileToC(const QString& path, ImageSize size, const ConvertOptions& options,
                       OutputGroup& group) {
    raw::RawFileReader reader(path, size.width, size.height);
    const bool maskPlane = reader.hasMask() && !options.noMask;
    raw::CSourceWriter header(outputPathOf(path, options), cSourcePathOf(path, options),
                              headerLayout(path, size.width, size.height, maskPlane, options),
                              &group);
    const std::size_t rowBytes = 2 * static_cast<std::size_t>(size.width);
    const int bandRows = bandRowsOf(size.width, size.height);
    std::vector<std::uint8_t> band(rowBytes * static_cast<std::size_t>(bandRows));
    for (int first = 0; first < size.height; first += bandRows)
        header.write(reader.readRows(first, std::min(bandRows, size.height - first), band));
    if (maskPlane) {
        std::vector<std::uint8_t> mask = reader.readMask();
        mask.resize(raw::maskPlaneLength(size.width, size.height), 0);
        header.write(mask);
    }
    header.commit();
}

void convertRawFile(const QString& path, const ConvertOptions& options, OutputGroup& group) {
    const ImageSize size = rawInputSize(path, options);
    if (isCFormat(options.format))
        convertRawFileToC(path, size, options, group);
    else if (options.format == PictureFormat::Bmp)
        convertRawFileToBmp(path, size, options, group);
    else
        convertRawFileToPng(path, size, options, group);
}

// A picture input as rows: an uncompressed bitmap straight from its file, any
// other picture (bitmaps the row reader leaves alone included) through QImage,
// with the window's messages.
class InputRows {
public:
    explicit InputRows(const QString& path) {
        if (hasExtension(path, u".BMP")) {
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

// Runs a step that reads the mask file; its failure names the mask file.
template <typename Step> auto readingMask(const QString& maskFile, Step&& step) {
    try {
        return step();
    } catch (const Error& error) {
        throw Error(QStringLiteral("mask %1: %2").arg(maskFile, error.message()));
    }
}

void convertPictureFile(const QString& path, const QString& maskFile,
                        const ConvertOptions& options, OutputGroup& group) {
    InputRows picture(path);
    const int width = picture.width();
    const int height = picture.height();
    std::optional<InputRows> mask;
    RowSource maskRows;
    if (!maskFile.isEmpty()) {
        readingMask(maskFile, [&] { mask.emplace(maskFile); });
        maskRows = [&, rows = mask->rows(width)](int first, int count, QRgb* out) {
            readingMask(maskFile, [&] { rows(first, count, out); });
        };
    }
    const QString outputPath = outputPathOf(path, options);
    // A header holds exactly the RAW file's bytes: with --no-mask too, whose
    // RAW file has an all-0xFF mask plane.
    const raw::RawEncoding encoding{.order = options.byteOrder,
                                    .layout = options.pixelLayout,
                                    .dither = options.dither,
                                    .maskPlane = true};
    if (isCFormat(options.format)) {
        raw::CSourceWriter writer(outputPath, cSourcePathOf(path, options),
                                  headerLayout(path, width, height, encoding.maskPlane, options),
                                  &group);
        raw::writeRaw(width, height, picture.rows(width), mask ? &maskRows : nullptr, encoding,
                      writer.sink());
        writer.commit();
    } else {
        raw::writeRawFile(outputPath, width, height, picture.rows(width),
                          mask ? &maskRows : nullptr, encoding, &group);
    }
}

} // namespace

bool isRawInput(const QString& path) {
    return hasExtension(path, u".RAW");
}

QString cIdentifierOf(const QString& path, const ConvertOptions& options) {
    return options.cName.isEmpty() ? raw::cIdentifierOf(path) : options.cName;
}

QString outputPathOf(const QString& source, const ConvertOptions& options) {
    if (isCFormat(options.format))
        return headerOutputPathOf(source, cIdentifierOf(source, options), options.outputFolder);
    QString extension = QStringLiteral("RAW");
    if (isRawInput(source))
        extension =
            options.format == PictureFormat::Png ? QStringLiteral("PNG") : QStringLiteral("BMP");
    return pelmaro::outputPathOf(source, extension, options.outputFolder);
}

QString cSourcePathOf(const QString& source, const ConvertOptions& options) {
    if (options.format != PictureFormat::C)
        return {};
    return outputPathOf(source, options).chopped(1) + u'c';
}

ImageSize rawInputSize(const QString& path, const ConvertOptions& options) {
    if (options.size)
        return *options.size;
    const QString name = fileNameOf(path);
    const ImageSize size =
        parseSizeTextLeniently(probeImageSize(name, path, /*sizeFromFileName=*/true).sizeText);
    if (size.width <= 0 || size.height <= 0)
        throw Error(QStringLiteral(
            "size unknown: give --size WxH or name the file like logo(176x220).raw"));
    return size;
}

void convertFile(const InputPlan& plan, const ConvertOptions& options) {
    OutputGroup group;
    if (isRawInput(plan.input))
        convertRawFile(plan.input, options, group);
    else
        convertPictureFile(plan.input, plan.maskFile, options, group);
    group.place();
}

} // namespace pelmaro::cli
