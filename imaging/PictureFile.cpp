#include "PictureFile.h"

#include "BmpDecoder.h"
#include "BmpRowReader.h"
#include "BmpWriter.h"
#include "Errors.h"
#include "Files.h"
#include "PictureDecoder.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <vector>

namespace pelmaro {

namespace {

// A decoded bitmap without its alpha channel: the colours as stored, opaque.
Picture opaque(Picture picture) {
    if (picture.alpha) {
        for (Rgb& pixel : picture.pixels)
            pixel |= 0xFF000000u;
        picture.alpha = false;
    }
    return picture;
}

// The whole of a regular file, opened the way the picture stream does, so
// that the reason for a failure is the system's own; a pipe or device would
// keep the reader waiting.
std::vector<std::uint8_t> fileBytes(const std::string& path) {
    const fs::File file = openPictureFile(path);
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
// for the kinds it leaves alone the bitmap decoder's, with the messages of any
// picture.
Picture loadBitmapContent(const std::string& path) {
    try {
        bmp::BmpRowReader rows(path);
        if (rows.decodes())
            return rows.picture();
    } catch (const Error&) {
        // A bitmap shorter than its rows: the decoder reads the rows it has.
    }
    return opaque(bmp::decodeBitmap(path, bmp::BitmapMessages::Picture));
}

} // namespace

Picture loadBmpPicture(const std::string& path) {
    // Opening errors and rows beyond the end of the file are the row reader's.
    bmp::BmpRowReader rows(path);
    if (rows.decodes())
        return rows.picture();
    return opaque(bmp::decodeBitmap(path, bmp::BitmapMessages::Bitmap));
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
