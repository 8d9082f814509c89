// Pictures decoded from bytes in memory, and PNG files encoded into bytes, by
// the header-only stb codecs (StbConfig.h) on the standard library: PNG (every
// bit depth, palette, transparency, interlaced), JPEG (baseline and
// progressive) and GIF (the first frame). Bitmaps are read by the row reader
// (BmpRowReader.h) and the bitmap decoder (BmpDecoder.h), not here.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelmaro::picture {

// The formats told by their first bytes.
enum class Format { Unknown, Png, Jpeg, Gif, Bmp };
Format formatOf(std::span<const std::uint8_t> bytes);

// A decoded picture: width * height words 0xAARRGGBB (alpha not premultiplied),
// row after row from the top, without padding. Without alpha every alpha is 255.
struct DecodedPicture {
    int width = 0;
    int height = 0;
    // The file stores transparency: an alpha channel, a transparent palette
    // entry or colour key, or (GIF) pixels the first frame leaves transparent.
    bool hasAlpha = false;
    std::vector<std::uint32_t> pixels;
};

// Why a picture cannot be decoded, with the message the programs show:
// tooLargeMessage() (Pixels.h) for a picture beyond the memory limit, refused
// before anything is allocated, or "Picture is not valid: <reason>"
// ("Unsupported image format" for bytes of no format decoded here, "Unable to
// read image data" for a damaged or truncated picture).
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes a PNG, JPEG or GIF picture (the first frame). 8-bit channels come as
// stored; 16-bit channels lose their low 8 bits (value >> 8). Throws DecodeError.
DecodedPicture decodePicture(std::span<const std::uint8_t> bytes);

// The bytes of an 8-bit RGB PNG file of width x height pixels from words
// 0x??RRGGBB (alpha ignored), row after row, with a pHYs chunk of
// `dotsPerMeter` when it is positive. Throws std::length_error for a picture
// whose PNG data would pass what the encoder can hold (512 MiB of rows), and
// std::runtime_error when the encoder fails.
std::vector<std::uint8_t> encodePng(int width, int height, std::span<const std::uint32_t> pixels,
                                    int dotsPerMeter = 0);

} // namespace pelmaro::picture
