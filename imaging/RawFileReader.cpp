#include "RawFileReader.h"

#include "Errors.h"
#include "RawFormat.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmaro::raw {

RawFileReader::RawFileReader(const QString& path, int width, int height)
    : path_(path), width_(width), height_(height) {
    const std::size_t pixelBytes = pixelPlaneLength(width, height); // checks the size
    // Opened as InputFile (Files.h) opens, with its errors; this reader needs
    // to read at offsets, which InputFile does not offer.
    descriptor_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor_ < 0)
        throwInOutError(errno, path);
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0 || S_ISDIR(status.st_mode)) {
        const int error = S_ISDIR(status.st_mode) ? EACCES : errno;
        ::close(descriptor_);
        descriptor_ = -1;
        throwInOutError(error, path);
    }
    const std::int64_t length = status.st_size;
    if (length < static_cast<std::int64_t>(pixelBytes)) {
        ::close(descriptor_);
        descriptor_ = -1;
        throw InOutError(InOutCode::ReadBeyondEnd);
    }
    maskLength_ = length - static_cast<std::int64_t>(pixelBytes);
}

RawFileReader::~RawFileReader() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

void RawFileReader::readAt(std::int64_t offset, std::span<std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(descriptor_, bytes.data() + done, bytes.size() - done,
                                    static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throwInOutError(errno, path_);
        }
        if (got == 0) // the file shrank since it was opened
            throw InOutError(InOutCode::ReadBeyondEnd);
        done += static_cast<std::size_t>(got);
    }
}

std::span<const std::uint8_t> RawFileReader::readRows(int firstRow, int rowCount,
                                                      std::span<std::uint8_t> rows) {
    const std::size_t rowBytes = 2 * static_cast<std::size_t>(width_);
    const std::span<std::uint8_t> band = rows.first(rowBytes * static_cast<std::size_t>(rowCount));
    readAt(static_cast<std::int64_t>(rowBytes) * firstRow, band);
    return band;
}

void RawFileReader::readPixelRows(int firstRow, int rowCount, QRgb* rows, ByteOrder order,
                                  PixelLayout layout) {
    const std::size_t rowBytes = 2 * static_cast<std::size_t>(width_);
    // Kept from one file to the next on each thread, as the writers' bands are.
    thread_local std::vector<std::uint8_t> band;
    band.resize(rowBytes * static_cast<std::size_t>(rowCount));
    readRows(firstRow, rowCount, band);
    for (int k = 0; k < rowCount; ++k)
        decodeWordRow(band.data() + k * rowBytes, rows + static_cast<std::size_t>(k) * width_,
                      width_, order, layout);
}

std::vector<std::uint8_t> RawFileReader::readMask() {
    if (!hasMask())
        return {};
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(
        maskLength_, static_cast<std::int64_t>(maskPlaneLength(width_, height_))));
    std::vector<std::uint8_t> mask(wanted);
    readAt(static_cast<std::int64_t>(pixelPlaneLength(width_, height_)), mask);
    return mask;
}

} // namespace pelmaro::raw
