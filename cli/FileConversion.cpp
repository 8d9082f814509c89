#include "FileConversion.h"

#include "BmpRowReader.h"
#include "BmpWriter.h"
#include "CSourceWriter.h"
#include "Errors.h"
#include "FileNames.h"
#include "Files.h"
#include "PelmaroVersion.h"
#include "PictureFile.h"
#include "Pixels.h"
#include "RawFileReader.h"
#include "RawFormat.h"
#include "RawWriter.h"
#include "RowCodec.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelmaro::cli {

namespace {

// A RAW input's mask plane: in rows that each start on a byte with
// --mask-rows, as RAW files are written with it, else the continuous plane.
raw::RawFileReader openRawInput(const std::string& path, ImageSize size,
                                const ConvertOptions& options) {
    return raw::RawFileReader(path, size.width, size.height,
                              raw::maskStride(size.width, {.maskRows = options.maskRows}));
}

// Straight from the file to the pictures, a band of rows at a time for a
// bitmap: the common case builds no picture and never holds the pixel plane.
void convertRawFileToPictures(const InputPlan& plan, ImageSize size,
                              const ConvertOptions& options, OutputGroup& group) {
    raw::RawFileReader reader = openRawInput(plan.input, size, options);
    for (const PlannedOutput& output : plan.outputs) {
        if (output.kind == OutputKind::Bmp)
            bmp::writeBmpFile(
                output.path, size.width, size.height,
                [&](int first, int count, Rgb* rows) {
                    reader.readPixelRows(first, count, rows, options.byteOrder,
                                         options.pixelLayout);
                },
                &group);
        else if (output.kind == OutputKind::BmpMask)
            bmp::writeBmpFile(output.path, size.width, size.height, reader.maskRows(), &group);
        else if (output.kind == OutputKind::Png)
            writePngFile(output.path, reader.readPicture(options.byteOrder, options.pixelLayout),
                         &group);
        else if (output.kind == OutputKind::PngMask)
            writePngFile(output.path, reader.readMaskPicture(), &group);
    }
}

// The output that holds an input's data: its C file, else its header.
std::string dataPathOf(const InputPlan& plan) {
    const std::string cSource = plan.pathOf(OutputKind::CSource);
    return cSource.empty() ? plan.pathOf(OutputKind::CHeader) : cSource;
}

csource::CSourceLayout headerLayout(const InputPlan& plan, int width, int height,
                                    const raw::RawEncoding& encoding,
                                    const ConvertOptions& options) {
    return {.names = plan.cNames,
            .sourceName = fileNameOf(plan.input),
            .width = width,
            .height = height,
            .order = options.byteOrder,
            .layout = options.pixelLayout,
            .maskPlane = encoding.maskPlane,
            .maskStride = static_cast<int>(raw::maskStride(width, encoding)),
            .words = options.cWords,
            .swapBytes = options.swapBytes,
            .braces = options.cBraces,
            .section = options.section,
            .generator = "pelmaro-convert " PELMARO_VERSION};
}

// A C output's flash: its arrays, its descriptor and their padding.
FlashCost cFlashCost(const InputPlan& plan, std::size_t pixels, std::size_t mask) {
    const csource::CFlashCost placed = csource::cFlashCostOf(pixels, mask);
    return {.output = dataPathOf(plan),
            .pixels = pixels,
            .mask = mask,
            .cOutput = true,
            .descriptor = placed.descriptor,
            .padding = placed.padding};
}

// The file's bytes as they are: the pixel plane a band at a time, then the
// mask plane as a written RAW file holds it (ceil(N / 8) bytes, or height *
// stride in rows; those a short plane lacks read as clear bits, so they are 0).
FlashCost convertRawFileToC(const InputPlan& plan, ImageSize size, const ConvertOptions& options,
                            OutputGroup& group) {
    raw::RawFileReader reader = openRawInput(plan.input, size, options);
    const raw::RawEncoding encoding{.maskPlane = reader.hasMask() && !options.noMask,
                                    .maskRows = options.maskRows};
    csource::CSourceWriter header(
        plan.pathOf(OutputKind::CHeader), plan.pathOf(OutputKind::CSource),
        headerLayout(plan, size.width, size.height, encoding, options), &group);
    const std::size_t rowBytes = 2 * static_cast<std::size_t>(size.width);
    const int bandRows = bandRowsOf(size.width, size.height);
    std::vector<std::uint8_t> band(rowBytes * static_cast<std::size_t>(bandRows));
    for (int first = 0; first < size.height; first += bandRows)
        header.write(reader.readRows(first, std::min(bandRows, size.height - first), band));
    if (encoding.maskPlane) {
        std::vector<std::uint8_t> mask = reader.readMask();
        mask.resize(raw::maskPlaneLength(size.width, size.height, encoding), 0);
        header.write(mask);
    }
    header.commit();
    return cFlashCost(plan, raw::pixelPlaneLength(size.width, size.height),
                      raw::maskPlaneLength(size.width, size.height, encoding));
}

std::optional<FlashCost> convertRawFile(const InputPlan& plan, const ConvertOptions& options,
                                        OutputGroup& group) {
    const ImageSize size = rawInputSize(plan.input, options);
    if (!plan.pathOf(OutputKind::CHeader).empty())
        return convertRawFileToC(plan, size, options, group);
    convertRawFileToPictures(plan, size, options, group);
    return std::nullopt;
}

// Each pixel of `rows` through `map`.
template <typename Map> RowSource mappedRows(RowSource rows, int width, Map map) {
    return [rows = std::move(rows), width, map](int first, int count, Rgb* out) {
        rows(first, count, out);
        std::transform(out, out + static_cast<std::size_t>(count) * width, out, map);
    };
}

constexpr Rgb drawn = 0xFF000000u;       // a black mask pixel: a set bit
constexpr Rgb transparent = 0xFFFFFFFFu; // a white one: a clear bit

// A colour blended over the background by its alpha, rounded to the nearest:
// alpha 255 keeps the colour, alpha 0 gives the background.
Rgb blendOver(Rgb colour, Rgb background) {
    const int alpha = pelmaro::alpha(colour);
    const auto mix = [alpha](int top, int bottom) {
        return (top * alpha + bottom * (255 - alpha) + 127) / 255;
    };
    return rgb(mix(red(colour), red(background)), mix(green(colour), green(background)),
               mix(blue(colour), blue(background)));
}

// A picture input as rows: an uncompressed bitmap straight from its file, any
// other picture (bitmaps the row reader leaves alone included) whole in memory,
// with the window's messages. A picture other than a bitmap keeps its alpha
// channel when it has one.
class InputRows {
public:
    explicit InputRows(const std::string& path, Alpha alpha) {
        if (hasExtension(path, ".BMP")) {
            reader_ = std::make_unique<bmp::BmpRowReader>(path);
            if (reader_->decodes()) {
                width_ = reader_->width();
                height_ = reader_->height();
                return;
            }
            reader_.reset();
            picture_ = loadBmpPicture(path);
        } else {
            picture_ = loadPicture(path, alpha);
        }
        width_ = picture_.width;
        height_ = picture_.height;
    }

    int width() const { return width_; }
    int height() const { return height_; }
    bool hasAlpha() const { return picture_.alpha; }

    // The rows as stored, alpha included.
    RowSource rows() const {
        if (reader_)
            return
                [this](int first, int count, Rgb* rows) { reader_->readRows(first, count, rows); };
        return pixelRows(picture_.pixels.data(), width_, height_, std::size_t(width_), width_);
    }

    // The colours: an alpha picture's blended over the background when one is
    // given, else as stored.
    RowSource colourRows(const std::optional<Rgb>& background) const {
        if (!hasAlpha())
            return rows();
        if (!background)
            return mappedRows(rows(), width_, [](Rgb c) { return c | 0xFF000000u; });
        return mappedRows(rows(), width_, [b = *background](Rgb c) { return blendOver(c, b); });
    }

    // An alpha picture's mask: drawn where its alpha reaches the threshold.
    RowSource alphaMaskRows(int threshold) const {
        return mappedRows(rows(), width_, [threshold](Rgb c) {
            return pelmaro::alpha(c) >= threshold ? drawn : transparent;
        });
    }

private:
    std::unique_ptr<bmp::BmpRowReader> reader_;
    Picture picture_;
    int width_ = 0;
    int height_ = 0;
};

// Runs a step that reads the mask file; its failure names the mask file.
template <typename Step> auto readingMask(const std::string& maskFile, Step&& step) {
    try {
        return step();
    } catch (const Error& error) {
        throw Error("mask " + maskFile + ": " + error.message());
    }
}

// The mask rows of a mask file of the picture's size: a bitmap's exactly
// black pixels are drawn, as in the window; in any other picture (a JPEG's
// nearly black ones too) those darker than half.
RowSource maskFileRows(const std::string& maskFile, std::optional<InputRows>& mask, int width,
                       int height) {
    readingMask(maskFile, [&] { mask.emplace(maskFile, Alpha::Drop); });
    if (mask->width() != width || mask->height() != height)
        throw Error("mask " + maskFile + " is " + std::to_string(mask->width()) + " x " +
                    std::to_string(mask->height()) + ", the picture " + std::to_string(width) +
                    " x " + std::to_string(height));
    RowSource rows = [maskFile, rows = mask->rows()](int first, int count, Rgb* out) {
        readingMask(maskFile, [&] { rows(first, count, out); });
    };
    if (hasExtension(maskFile, ".BMP"))
        return rows;
    return mappedRows(std::move(rows), width,
                      [](Rgb c) { return gray(c) < 128 ? drawn : transparent; });
}

raw::RawEncoding encodingOf(const ConvertOptions& options) {
    return {.order = options.byteOrder,
            .layout = options.pixelLayout,
            .dither = options.dither,
            .maskPlane = !options.noMask,
            .maskRows = options.maskRows};
}

FlashCost convertPictureFile(const InputPlan& plan, const ConvertOptions& options,
                             OutputGroup& group) {
    const InputRows picture(plan.input, Alpha::Keep);
    const int width = picture.width();
    const int height = picture.height();
    // Where the mask comes from: the mask file (none is planned with
    // --no-mask), else the alpha channel, else every pixel is drawn.
    std::optional<InputRows> mask;
    RowSource maskRows;
    if (!plan.maskFile.empty())
        maskRows = maskFileRows(plan.maskFile, mask, width, height);
    else if (picture.hasAlpha() && !options.noMask)
        maskRows = picture.alphaMaskRows(options.alphaThreshold);
    const raw::RawEncoding encoding = encodingOf(options);
    const RowSource colours = picture.colourRows(options.background);
    const std::size_t pixels = raw::pixelPlaneLength(width, height);
    const std::size_t maskBytes = raw::maskPlaneLength(width, height, encoding);
    if (const std::string header = plan.pathOf(OutputKind::CHeader); !header.empty()) {
        csource::CSourceWriter writer(header, plan.pathOf(OutputKind::CSource),
                                      headerLayout(plan, width, height, encoding, options), &group);
        raw::writeRaw(width, height, colours, maskRows ? &maskRows : nullptr, encoding,
                      writer.sink());
        writer.commit();
        return cFlashCost(plan, pixels, maskBytes);
    }
    const std::string rawFile = plan.pathOf(OutputKind::Raw);
    raw::writeRawFile(rawFile, width, height, colours, maskRows ? &maskRows : nullptr, encoding,
                      &group);
    return {.output = rawFile, .pixels = pixels, .mask = maskBytes};
}

} // namespace

std::optional<FlashCost> convertFile(const InputPlan& plan, const ConvertOptions& options) {
    // An output that already holds the bytes stays as it is, its time too: a
    // build then recompiles nothing that includes it.
    OutputGroup group(WriteErrors::System, SameContent::Keep);
    std::optional<FlashCost> cost;
    if (isRawInput(plan.input))
        cost = convertRawFile(plan, options, group);
    else
        cost = convertPictureFile(plan, options, group);
    group.place();
    return cost;
}

} // namespace pelmaro::cli
