/*
 * Loads a RAW file into two byte vectors and writes such a pair back through the atomic file
 * writer. Reading goes in order: size check, open, length check, then the pixel plane and the mask
 * plane straight after it.
 */
#include "RawFile.h"

#include "Errors.h"
#include "Files.h"
#include "RawFormat.h"

#include <algorithm>
#include <array>

namespace pelmaro::raw {

RawPlanes readRawFile(const QString& path, int width, int height) {
    const std::size_t pixelBytes = pixelPlaneLength(width, height); // checks the size
    const std::size_t maskBytes = maskPlaneLength(width, height);
    InputFile file(path);
    const std::int64_t length = file.length();
    // Refused before anything is allocated, so a wrong size typed for a small
    // file costs no memory.
    if (length < static_cast<std::int64_t>(pixelBytes))
        throw InOutError(InOutCode::ReadBeyondEnd);

    RawPlanes planes;
    planes.pixels.resize(pixelBytes);
    file.read(planes.pixels);
    planes.maskLength = length - static_cast<std::int64_t>(pixelBytes);
    // The mask read stops at the plane's own size, while maskLength keeps the full remainder. A 10
    // x 3 file of 70 bytes has 60 pixel bytes, maskLength 10 and 4 mask bytes read.
    if (planes.hasMask()) {
        planes.mask.resize(
            static_cast<std::size_t>(std::min<std::int64_t>(planes.maskLength, maskBytes)));
        file.read(planes.mask);
    }
    return planes;
}

void writeRawFile(const QString& path, std::span<const std::uint8_t> pixelPlane,
                  std::span<const std::uint8_t> maskPlane) {
    const std::array<std::span<const std::uint8_t>, 2> parts{pixelPlane, maskPlane};
    writeFileAtomically(path, parts, WriteErrors::InOut);
}

} // namespace pelmaro::raw
