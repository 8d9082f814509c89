// C headers holding a RAW file's bytes (RawFormat.h) as two const arrays, for
// pictures compiled into firmware. The writer is a byte sink: it takes exactly
// the bytes a RAW file would hold, the pixel plane then the mask plane, and
// writes them as text as they come, 16 bytes a line:
//
//   /* logo.png: 176 x 220, RGB565 big-endian, then the mask plane (...).
//      Written by pelmaro-convert 1.1.0. */
//   #pragma once
//   #include <stdint.h>
//   #define LOGO_WIDTH 176
//   #define LOGO_HEIGHT 220
//   static const uint8_t logo_pixels[77440] = {
//       0x12, 0x34, ...
//   };
//   static const uint8_t logo_mask[4840] = { ... };
//
// Without a mask plane there is no mask array. A section name puts both arrays
// into that linker section, aligned to 4 bytes.
#pragma once

#include "Files.h"
#include "RowCodec.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <span>

namespace pelmaro::raw {

struct CSourceLayout {
    QString identifier; // <identifier>_pixels, <identifier>_mask, <IDENTIFIER>_WIDTH
    QString sourceName; // named in the opening comment
    int width = 0;
    int height = 0;
    ByteOrder order = ByteOrder::BigEndian;
    PixelLayout layout = PixelLayout::Rgb565;
    bool maskPlane = true;
    QString section;   // empty: none
    QString generator; // "<program> <version>", named in the opening comment
};

// Whether `text` is a C identifier: a letter or "_", then letters, digits and "_".
bool isCIdentifier(const QString& text);

// The identifier of a file name (a path's folders are dropped): the name less
// its extension (the last "." on), every character outside A-Z, a-z, 0-9 and
// "_" as "_", and "_" before a leading digit; "_" for an empty name.
QString cIdentifierOf(const QString& path);

// Whether `text` may name a linker section: letters, digits, "_", ".", "$", "-".
bool isSectionName(const QString& text);

class CSourceWriter {
public:
    // Creates the file through a temporary one (AtomicFileWriter, the
    // I/O errors); nothing is in place before commit().
    CSourceWriter(const QString& path, const CSourceLayout& layout, OutputGroup* group = nullptr);
    ~CSourceWriter();
    CSourceWriter(const CSourceWriter&) = delete;
    CSourceWriter& operator=(const CSourceWriter&) = delete;

    // The next bytes of the RAW file.
    void write(std::span<const std::uint8_t> bytes);
    ByteSink sink();
    // Closes the arrays and puts the file in place; the bytes must have been
    // exactly those of the RAW file.
    void commit();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace pelmaro::raw
