// Picture files read and written through Qt's image readers and writers, with
// the program's error messages. No widgets: the window and the command-line
// converter load and save pictures through these same functions.
#pragma once

#include "Files.h"

#include <QImage>
#include <QString>

namespace pelmaro {

// The picture of a BMP file as 32-bit RGB, whatever its name says, decoded by
// the row reader (BmpRowReader.h) or, for the kinds it leaves alone, by Qt's: "Cannot open
// file "<path>". <reason>" when it cannot be opened, "Bitmap image is not valid"
// when its content is not a bitmap that can be read (a header claiming more
// memory than the reader's allocation limit included).
QImage loadBmpPicture(const QString& path);

// The picture of a file in any format the image readers know (BMP, PNG, JPEG,
// GIF, ...), told by its content, as 32-bit RGB; the first frame of an
// animation. "Cannot open file "<path>". <reason>" when it cannot be opened,
// "Picture is too large: <w> x <h> pixels need more than the <n> MiB a picture
// may take" when its header claims more than the reader's allocation limit, and
// "Picture is not valid: <reason>" for anything else that cannot be read.
// With Alpha::Keep a picture that has an alpha channel comes as 32-bit ARGB,
// its colours as stored (not premultiplied).
enum class Alpha { Drop, Keep };
QImage loadPicture(const QString& path, Alpha alpha = Alpha::Drop);

// Writes the picture as a PNG file of 96 dots per inch, whole or not at all:
// "Stream write error" when the encoder fails, and the errors of the picture
// streams ("Cannot create file "<path>". <reason>", ...) when the file does.
void writePngFile(const QString& path, const QImage& picture, OutputGroup* group = nullptr);

// Whether a width x height picture would need more than the image readers'
// allocation limit as 32-bit pixels: the reason they refuse it, which they do
// not tell.
bool beyondAllocationLimit(qint64 width, qint64 height);

} // namespace pelmaro
