// Picture files read and written with the program's error messages: bitmaps
// by the row reader (the bitmap decoder for the kinds it leaves alone,
// BmpDecoder.h), PNG, JPEG and GIF by the picture decoder
// (PictureDecoder.h), PNG files written by its encoder. No widgets: the window
// and the command-line converter load and save pictures through these same
// functions. Paths are UTF-8.
#pragma once

#include "Files.h"
#include "Pixels.h"

#include <string>

namespace pelmaro {

// The picture of a BMP file as 32-bit RGB, whatever its name says, decoded by
// the row reader (BmpRowReader.h) or, for the kinds it leaves alone, by the
// bitmap decoder (BmpDecoder.h): "Cannot open file "<path>". <reason>" when it
// cannot be opened, "Bitmap image is not valid" when its content is not a
// bitmap that can be read (a header claiming more than the memory limit of
// Pixels.h included).
Picture loadBmpPicture(const std::string& path);

// The picture of a BMP, PNG, JPEG or GIF file, told by its content, as 32-bit
// RGB (the colours as stored, alpha dropped); the first frame of an animation.
// "Cannot open file "<path>". <reason>" when it cannot be opened,
// tooLargeMessage() (Pixels.h) when its header claims more than the memory
// limit, and "Picture is not
// valid: <reason>" for anything else that cannot be read ("Unsupported image
// format" for other formats). With Alpha::Keep a picture that has alpha
// (PictureDecoder.h) comes with `alpha` set, its colours as stored (not
// premultiplied).
enum class Alpha { Drop, Keep };
Picture loadPicture(const std::string& path, Alpha alpha = Alpha::Drop);

// Writes the picture as a PNG file of 96 dots per inch, whole or not at all
// (its alpha ignored): "Stream write error" when the encoder fails, and the
// errors of the picture streams ("Cannot create file "<path>". <reason>", ...)
// when the file does.
void writePngFile(const std::string& path, const Picture& picture, OutputGroup* group = nullptr);

} // namespace pelmaro
