// Every kind of BMP file decoded whole, on the standard library alone, to the
// pixels Qt 6's BMP reader gives it, the reader of record: what the window and
// the converter have always shown.
//
// PictureFile calls decodeBitmap() where the row reader (BmpRowReader.h) does
// not decode the file, in place of Qt's reader: in loadBmpPicture with
// BitmapMessages::Bitmap (after the row reader has refused rows beyond the
// end), in loadBitmapContent with BitmapMessages::Picture. It decodes the
// kinds the row reader takes too, with the same pixels.
//
// What it takes that the row reader leaves alone: run-length rows (RLE4,
// RLE8: their deltas, early ends of line and of the bitmap, runs past the end
// of a row; pixels the stream never sets stay palette entry 0), colour masks
// of any width (up to 32 bits, alpha masks included), OS/2 1.x (12-byte,
// three-byte palette entries) and 2.x (64-byte) headers and headers of other
// lengths, read as Qt reads them, pictures with an alpha channel, palettes of
// any size from 1 to 256 entries (a one-bit picture with one colour shows its
// ones white; indexes beyond the palette are black), pixel offsets pointing
// into the headers (the rows then follow the palette), and files cut short
// (the rows read so far; the rest stay palette entry 0, or black).
//
// Refused as Qt refuses them: no "BM", headers cut short, bit counts other
// than 1, 4, 8, 16, 24 and 32, planes other than 1, a compression that does
// not go with the bit count, a width that is not positive, a height of 0 or
// INT_MIN, more than 16384 x 16384 pixels, palettes of more than 256 entries,
// a mask of all 32 bits, a palette that ends the file, a run-length literal
// cut short, and a file that ends at its headers. A picture beyond the memory
// limit (Pixels.h) is refused before anything of its size is allocated.
//
// Where Qt's reader leaves pixels to chance, they are fixed here: a
// run-length file ending before the first byte its reader keeps between
// codes (the steps of a delta, the index of a run) reads that byte as 0, and
// the rows missing from a file cut short are transparent black in a 32-bit
// picture with an alpha mask but no colour masks (Qt reads those into
// memory it never clears).
#pragma once

#include "Files.h"
#include "Pixels.h"

#include <string>

namespace pelmaro::bmp {

// The messages of a refused file:
// - Bitmap, as loadBmpPicture gives them: "Bitmap image is not valid" for
//   any refusal, rows beyond the end of the file (BmpRowReader.h) included;
// - Picture, as loadPicture gives them for a file holding a bitmap:
//   tooLargeMessage() (Pixels.h) for a picture beyond the memory limit,
//   "Picture is not valid: Unable to read image data" for anything else; a
//   file shorter than its rows gives the rows it has.
enum class BitmapMessages { Bitmap, Picture };

// The picture of the bitmap in `source`: 32-bit RGB, or for a picture with an
// alpha channel (colour masks with an alpha mask, or 32 bits with an alpha
// mask of 0xFF000000 in a version 4 or 5 header) `alpha` set and its colours
// as stored, not premultiplied. Throws pelmaro::Error with the messages
// above; errors of the source (a file that cannot be read) pass through.
Picture decodeBitmap(ByteSource& source, BitmapMessages messages = BitmapMessages::Bitmap);

// The same for a file: "Cannot open file "<path>". <reason>" when it cannot
// be opened, and "Bitmap image is not valid" for a folder, pipe or device.
Picture decodeBitmap(const std::string& path, BitmapMessages messages = BitmapMessages::Bitmap);

} // namespace pelmaro::bmp
