// The engine as the web page's worker calls it (web/worker.js): C functions
// over files of Emscripten's file system, their answers JSON texts. The
// worker puts the chosen files under one folder, calls these, and reads the
// outputs and previews back as files.
//
// Converting plans and writes exactly as pelmaro-convert does: the command
// line is read by the converter's own reader, each input planned and
// converted by its own functions.
#include "CommandLine.h"
#include "CompanionFile.h"
#include "Errors.h"
#include "FileConversion.h"
#include "FileNames.h"
#include "FileSystem.h"
#include "OutputNames.h"
#include "PictureFile.h"
#include "Plan.h"
#include "RawFileReader.h"
#include "RowCodec.h"
#include "SizeProbe.h"
#include "SizeText.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

std::string jsonText(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The answer handed back to JavaScript, kept until the next call.
std::string answer;

const char* answerWith(std::string text) {
    answer = std::move(text);
    return answer.c_str();
}

// A picture's pixels as RGBA bytes, every pixel opaque, into `path`; returns
// its sides as JSON fields named `prefix`Width and `prefix`Height.
std::string writeRgba(const pelmaro::Picture& picture, const std::string& path,
                      const std::string& prefix) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(picture.pixels.size() * 4);
    for (const pelmaro::Rgb& pixel : picture.pixels) {
        bytes.push_back(std::uint8_t(pelmaro::red(pixel)));
        bytes.push_back(std::uint8_t(pelmaro::green(pixel)));
        bytes.push_back(std::uint8_t(pelmaro::blue(pixel)));
        bytes.push_back(255);
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw pelmaro::Error("Cannot write the preview");
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written)
        throw pelmaro::Error("Cannot write the preview");
    return ",\"" + prefix + "Width\":" + std::to_string(picture.width) + ",\"" + prefix +
           "Height\":" + std::to_string(picture.height);
}

// The rows of a picture `width` x `height` from `rows`, a band at a time, as
// RGBA bytes, every pixel opaque, into `path`: a large picture is never held
// whole. Returns its sides as writeRgba does.
std::string writeRgbaRows(int width, int height, const pelmaro::RowSource& rows,
                          const std::string& path, const std::string& prefix) {
    const int band = pelmaro::bandRowsOf(width, height);
    std::vector<pelmaro::Rgb> pixels(std::size_t(band) * std::size_t(width));
    std::vector<std::uint8_t> bytes(pixels.size() * 4);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw pelmaro::Error("Cannot write the preview");
    bool written = true;
    try {
        for (int first = 0; first < height && written; first += band) {
            const int count = std::min(band, height - first);
            rows(first, count, pixels.data());
            const std::size_t length = std::size_t(count) * std::size_t(width);
            for (std::size_t i = 0; i < length; ++i) {
                bytes[4 * i] = std::uint8_t(pelmaro::red(pixels[i]));
                bytes[4 * i + 1] = std::uint8_t(pelmaro::green(pixels[i]));
                bytes[4 * i + 2] = std::uint8_t(pelmaro::blue(pixels[i]));
                bytes[4 * i + 3] = 255;
            }
            written = std::fwrite(bytes.data(), 1, 4 * length, file) == 4 * length;
        }
    } catch (...) {
        std::fclose(file);
        throw;
    }
    if (std::fclose(file) != 0 || !written)
        throw pelmaro::Error("Cannot write the preview");
    return ",\"" + prefix + "Width\":" + std::to_string(width) + ",\"" + prefix +
           "Height\":" + std::to_string(height);
}

} // namespace

extern "C" {

// The size text the list shows for a file (`name` without its folder, at
// `path`), as the window's Add gives it: {"size": text} or {"error": message}.
EMSCRIPTEN_KEEPALIVE const char* pelmaro_probe_size(const char* name, const char* path,
                                                    int sizeFromFileName) {
    try {
        const pelmaro::ProbeResult result =
            pelmaro::probeImageSize(name, path, sizeFromFileName != 0);
        return answerWith("{\"size\":" + jsonText(result.sizeText) + "}");
    } catch (...) {
        return answerWith(
            "{\"error\":" + jsonText(pelmaro::errorMessageOf(std::current_exception())) + "}");
    }
}

// The preview of an entry, as the window's list shows it when the entry is
// selected: its width and height read from its size text; a RAW file's
// picture and mask plane, or a bitmap and the "_mask" bitmap beside it.
// The pixels go to `imagePath` and `maskPath` as RGBA rows. Answers
// {"width", "height", "image": bool, "mask": bool, "maskMissing": bool}, the
// sides of the pictures written ("imageWidth", "maskHeight", ...), and
// "error" with the message when loading failed (width and height still set).
EMSCRIPTEN_KEEPALIVE const char* pelmaro_preview(const char* path, const char* sizeText,
                                                 const char* imagePath, const char* maskPath) {
    const pelmaro::ImageSize size = pelmaro::parseSizeTextLeniently(sizeText);
    std::string fields =
        "\"width\":" + std::to_string(size.width) + ",\"height\":" + std::to_string(size.height);
    std::string sides;
    bool image = false;
    bool mask = false;
    bool maskMissing = false;
    std::string error;
    try {
        if (size.width != 0 && size.height != 0) {
            if (pelmaro::cli::isRawInput(path)) {
                // The format is defined for positive sizes only.
                if (size.width > 0 && size.height > 0) {
                    // Read a band of rows at a time, as the converter reads it.
                    pelmaro::raw::RawFileReader file(path, size.width, size.height);
                    sides += writeRgbaRows(
                        size.width, size.height,
                        [&](int first, int count, pelmaro::Rgb* rows) {
                            file.readPixelRows(first, count, rows,
                                               pelmaro::raw::ByteOrder::BigEndian);
                        },
                        imagePath, "image");
                    image = true;
                    if (file.hasMask()) {
                        sides += writeRgbaRows(size.width, size.height, file.maskRows(), maskPath,
                                               "mask");
                        mask = true;
                    }
                }
            } else if (size.width > 0 && pelmaro::hasExtension(path, ".bmp")) {
                // Entries of other types are not loaded by the window either.
                sides += writeRgba(pelmaro::loadBmpPicture(path), imagePath, "image");
                image = true;
                const std::string maskFile =
                    pelmaro::findCompanionFile(pelmaro::bitmapMaskNameOf(path));
                if (maskFile.empty()) {
                    maskMissing = true;
                } else {
                    sides += writeRgba(pelmaro::loadBmpPicture(maskFile), maskPath, "mask");
                    mask = true;
                }
            }
        }
    } catch (...) {
        error = pelmaro::errorMessageOf(std::current_exception());
    }
    fields += std::string(",\"image\":") + (image ? "true" : "false") +
              ",\"mask\":" + (mask ? "true" : "false") +
              ",\"maskMissing\":" + (maskMissing ? "true" : "false") + sides;
    if (!error.empty())
        fields += ",\"error\":" + jsonText(error);
    return answerWith("{" + fields + "}");
}

// Converts the files (one path a line) as `pelmaro-convert -o <outputFolder>
// <options> -- <files>` does, the options one word a line. Answers
// {"results": [{"input", "outputs": [paths], "error"}]} in the order of the
// files; a file that failed has an error and no outputs; a refused command
// line answers {"error": message}.
EMSCRIPTEN_KEEPALIVE const char* pelmaro_convert_with(const char* files, const char* outputFolder,
                                                      const char* options) {
    std::vector<std::string> arguments{"pelmaro-convert", "--output-dir", outputFolder};
    const std::vector<std::string> words = linesOf(options);
    arguments.insert(arguments.end(), words.begin(), words.end());
    arguments.push_back("--");
    const std::vector<std::string> inputs = linesOf(files);
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    const pelmaro::cli::CommandLine commandLine = pelmaro::cli::parseCommandLine(arguments, 1);
    if (commandLine.action != pelmaro::CommandAction::Run)
        return answerWith("{\"error\":" + jsonText(commandLine.error) + "}");
    std::string results;
    for (const pelmaro::cli::InputPlan& plan :
         pelmaro::cli::planCall(commandLine.files, commandLine.options)) {
        std::string error = plan.refusal;
        if (error.empty()) {
            try {
                pelmaro::cli::convertFile(plan, commandLine.options);
            } catch (...) {
                error = pelmaro::errorMessageOf(std::current_exception());
            }
        }
        std::string outputs;
        if (error.empty())
            for (const pelmaro::cli::PlannedOutput& output : plan.outputs)
                outputs += (outputs.empty() ? "" : ",") + jsonText(output.path);
        results += (results.empty() ? "" : ",") + std::string("{\"input\":") +
                   jsonText(plan.input) + ",\"outputs\":[" + outputs +
                   "],\"error\":" + jsonText(error) + "}";
    }
    return answerWith("{\"results\":[" + results + "]}");
}

// pelmaro_convert_with() without options.
EMSCRIPTEN_KEEPALIVE const char* pelmaro_convert(const char* files, const char* outputFolder) {
    return pelmaro_convert_with(files, outputFolder, "");
}

} // extern "C"
