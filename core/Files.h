// Whole-file reading and writing for the codecs and the list file.
//
// Reading raises the I/O errors ("File not found", "Read beyond end of
// file", ...). Writing never touches the target until the whole content is on
// disk: the bytes go to a temporary file in the target's folder, which is then
// renamed over the target. A failure removes the temporary file, so the target
// is either the old file, untouched, or the complete new one.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

namespace pelmaro {

// An open file descriptor, closed when the object goes: also when its owner's
// constructor fails after opening it. Moving hands the descriptor on.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor = -1) : descriptor_(descriptor) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept
        : descriptor_(std::exchange(other.descriptor_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        std::swap(descriptor_, other.descriptor_);
        return *this;
    }

    int get() const { return descriptor_; }
    bool isOpen() const { return descriptor_ >= 0; }

private:
    int descriptor_;
};

// A file opened for reading; closed when the object goes.
class InputFile {
public:
    // Raises the I/O error of the open failure ("File not found", ...); a
    // folder is "File access denied".
    explicit InputFile(const QString& path);

    std::int64_t length() const { return length_; }
    // Reads up to bytes.size() bytes at the current position; returns how many
    // were read.
    std::size_t readSome(std::span<std::uint8_t> bytes);
    // Reads exactly bytes.size() bytes at `offset` (see readFileAt).
    void readAt(std::int64_t offset, std::span<std::uint8_t> bytes);

private:
    QString path_;
    FileDescriptor file_;
    std::int64_t length_ = 0;
};

// Reads exactly bytes.size() bytes at `offset` of the open file `descriptor`:
// "Read beyond end of file" when the file ends first (it may have shrunk since
// it was opened), the I/O error of `path` for any other failure.
void readFileAt(int descriptor, std::int64_t offset, std::span<std::uint8_t> bytes,
                const QString& path);

// How a writer reports its failures: as I/O errors ("File access
// denied", "Disk full", "Invalid filename") or as stream errors ("Cannot create
// file "<path>". <reason>", "Stream write error").
enum class WriteErrors { InOut, Stream };

// Writes a file through a temporary file in the same folder and a rename.
class AtomicFileWriter {
public:
    // Creates the temporary file. An existing target that may not be written is
    // refused here, as replacing it in place would be.
    AtomicFileWriter(const QString& path, WriteErrors style);
    ~AtomicFileWriter(); // discards the temporary file unless commit() ran
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::span<const std::uint8_t> bytes);
    // Renames the temporary file over the target.
    void commit();

private:
    [[noreturn]] void fail(int errnoValue, bool creating);

    QString path_;
    QString temporaryPath_;
    WriteErrors style_;
    int descriptor_ = -1;
};

// Writes the given parts one after the other as one new file.
void writeFileAtomically(const QString& path, std::span<const std::span<const std::uint8_t>> parts,
                         WriteErrors style);

} // namespace pelmaro
