// Reading and writing RAW files (see RawFormat.h for the layout). The planes
// are read and written as bytes; turning them into pictures is the codec's job.
#pragma once

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

namespace pelmaro::raw {

struct RawPlanes {
    std::vector<std::uint8_t> pixels; // the 2N bytes of the pixel plane
    // The mask bytes read: at most ceil(N / 8), fewer when the file ends first.
    std::vector<std::uint8_t> mask;
    // M = L - 2N, the length of the mask plane in the file; <= 0 means no mask plane.
    std::int64_t maskLength = 0;

    bool hasMask() const { return maskLength > 0; }
};

// Reads a width x height RAW file. Raises "Invalid image size ..." before the
// file is opened, the run-time I/O errors of opening, and "Read beyond end of
// file" when the file is shorter than its pixel plane.
RawPlanes readRawFile(const QString& path, int width, int height);

// Writes the pixel plane then the mask plane as one new file; the target is
// replaced only once the whole file is on disk.
void writeRawFile(const QString& path, std::span<const std::uint8_t> pixelPlane,
                  std::span<const std::uint8_t> maskPlane);

} // namespace pelmaro::raw
