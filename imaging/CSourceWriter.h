// C source for firmware holding a RAW file's bytes (RawFormat.h): the pixel
// plane, then the mask plane (1 bit a pixel, 1 = drawn, 0 = transparent, first
// pixel in the most significant bit). The writer is a byte sink: it takes
// exactly the bytes a RAW file would hold and writes them as text as they come.
//
// Two forms. Split (a header and a .c file): the header declares, the .c file
// defines, so the data exists once however many files include the header:
//
//   logo.h                                  logo.c
//   #ifndef PELMARO_ASSET_LOGO_H            #include "logo.h"
//   #include <stdint.h>                     PELMARO_ALIGN4 PELMARO_ASSET_ATTRIBUTE
//   ... pelmaro_image_t, once ...           const uint8_t logo_pixels[77440]
//   #define LOGO_WIDTH 176                      PELMARO_NONSTRING =
//   #define LOGO_HEIGHT 220                     "\x12\x34..."
//   #define LOGO_PIXELS_BYTES 77440             ...;
//   #define LOGO_MASK_BYTES 4840            ... logo_mask[4840] ...
//   #define LOGO_MASK_STRIDE 0              const pelmaro_image_t logo = {...};
//   extern const uint8_t logo_pixels[77440];
//   extern const uint8_t logo_mask[4840];
//   extern const pelmaro_image_t logo;
//
// The .c file's byte arrays are string literals, every byte as "\xNN" (a
// compiler parses a literal as one token, a brace list as one per byte); a
// literal fills its array exactly, which C allows. With `braces` they are
// brace lists. Self-contained (one header): the same text with the data in the
// header, as static const brace lists, for programs of one source file.
//
// With `words` the pixel array is `const uint16_t <id>_pixels[W * H]` of words
// written as numbers (0xF800), decoded from the RAW bytes in `order`, and with
// `swapBytes` their two bytes exchanged. Without a mask plane there is no mask
// array and the descriptor's mask is NULL.
#pragma once

#include "Files.h"
#include "RowCodec.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace pelmaro::csource {

// The names of one C output, all made of its identifier: the identifier of its
// arrays and descriptor (logo_pixels, logo), the prefix of its macros (the
// identifier in upper case: LOGO_WIDTH) and its header's include guard
// (PELMARO_ASSET_LOGO_H). Two identifiers that differ in letter case alone
// have one macro prefix and one guard.
struct CNames {
    std::string identifier;
    std::string macroPrefix;
    std::string includeGuard;
};

struct CSourceLayout {
    CNames names;
    std::string sourceName; // named in the opening comment
    int width = 0;
    int height = 0;
    raw::ByteOrder order = raw::ByteOrder::BigEndian;
    raw::PixelLayout layout = raw::PixelLayout::Rgb565;
    bool maskPlane = true;
    // Bytes a mask row when each row starts on a byte; 0: the continuous plane
    // of the RAW format. The mask bytes given must be laid out so.
    int maskStride = 0;
    bool words = false;     // a uint16_t pixel array
    bool swapBytes = false; // words: each with its two bytes exchanged
    bool braces = false;    // split form: brace lists instead of string literals
    std::string section;    // empty: none
    std::string generator;  // "<program> <version>", named in the opening comment
};

// Whether `text` may be the identifier of C output: letters, digits and single
// "_" between them, not starting with a digit, not a C or C++ keyword and not
// a name the generated files use (isGeneratedName). Such a name is never
// reserved, and neither are the names made of it.
bool isCIdentifier(std::string_view text);

// Whether `text` is a name the generated files use or take from the headers
// they include: uint8_t, NULL, pelmaro_image_t, PELMARO_WORDS, ...
bool isGeneratedName(std::string_view text);

// The identifier of a file name (a path's folders are dropped): the name less
// its extension (the last "." on) and less its "(WxH)" group, every character
// outside A-Z, a-z, 0-9 and "_" as "_", runs of "_" as one, no "_" at either
// end, and "img_" before a name that is then empty, starts with a digit, is a
// keyword or is a name the generated files use: "logo(176x220).raw" gives
// "logo", "7-seg.png" gives "img_7_seg", "uint8_t.png" gives "img_uint8_t".
std::string cIdentifierOf(std::string_view path);

// The names of the C output of `path`: of the identifier `name` when it is not
// empty (an isCIdentifier name), else of cIdentifierOf(path).
CNames cNamesOf(std::string_view path, std::string_view name = {});

// Whether `text` may name a linker section: letters, digits, "_", ".", "$", "-".
bool isSectionName(std::string_view text);

// What a C output puts into flash besides the bytes of its arrays, on a target
// of 32-bit pointers (ARM Cortex-M, RISC-V, ESP32): the descriptor, and the
// padding after each array and the descriptor, as every one of them starts on
// a 4-byte boundary. (A 64-bit host's descriptor takes 32 bytes, aligned to 8;
// an AVR's 18.)
struct CFlashCost {
    std::size_t descriptor = 0;
    std::size_t padding = 0;
};
CFlashCost cFlashCostOf(std::size_t pixelBytes, std::size_t maskBytes);

class CSourceWriter {
public:
    // Creates the files through temporary ones (AtomicFileWriter, the I/O
    // errors); nothing is in place before commit(). An empty `sourcePath`
    // writes the self-contained header alone.
    CSourceWriter(const std::string& headerPath, const std::string& sourcePath,
                  const CSourceLayout& layout, OutputGroup* group = nullptr);
    ~CSourceWriter();
    CSourceWriter(const CSourceWriter&) = delete;
    CSourceWriter& operator=(const CSourceWriter&) = delete;

    // The next bytes of the RAW file.
    void write(std::span<const std::uint8_t> bytes);
    ByteSink sink();
    // Closes the arrays and puts the files in place; the bytes must have been
    // exactly those of the RAW file.
    void commit();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace pelmaro::csource
