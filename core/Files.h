// Whole-file reading and writing for the codecs and the list file.
//
// Reading raises the run-time I/O errors ("File not found", "Read beyond end of
// file", ...) and takes regular files only. Writing never touches the target
// until the whole content is on disk, so the target is either the old file,
// untouched, or the complete new one.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace pelmaro {

// An open file descriptor, closed when the object goes: also when its owner's
// constructor fails after opening it. A move hands the descriptor over.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor = -1) : descriptor_(descriptor) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept
        : descriptor_(std::exchange(other.descriptor_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;

    int get() const { return descriptor_; }
    bool isOpen() const { return descriptor_ >= 0; }

private:
    int descriptor_;
};

// Opens a file for reading without ever blocking: a pipe, device or socket
// fails at once with EACCES, as a folder does. Returns the descriptor, or -1
// with errno set.
int openRegularFile(const QString& path);

// A regular file opened for reading; closed when the object goes.
class InputFile {
public:
    // Raises the run-time I/O error for the open failure ("File not found", "File
    // access denied" for anything but a regular file, ...).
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

// How a writer reports its failures: as run-time I/O errors ("File access
// denied", "Disk full", "Invalid filename"), as stream errors ("Cannot create
// file "<path>". <reason>", "Stream write error"), or as the system's own reason
// ("No space left on device", "Permission denied", ...).
enum class WriteErrors { InOut, Stream, System };

class OutputGroup;

// Writes a file whole or not at all. The bytes go to an unnamed temporary file
// in the target's folder (O_TMPFILE), which gets its name only when it is put in
// place, so that nothing is left behind even when the process is killed. On a
// file system without unnamed files a named temporary file stands in; it is
// removed on every failure, and named in the message when it cannot be.
class AtomicFileWriter {
public:
    // Creates the temporary file. An existing target that may not be written is
    // refused here, as replacing it in place would be. Within `group`, commit()
    // leaves the placing to the group, and failures are reported in the group's
    // style instead of `style`.
    AtomicFileWriter(const QString& path, WriteErrors style, OutputGroup* group = nullptr);
    ~AtomicFileWriter(); // discards the temporary file unless commit() ran
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::span<const std::uint8_t> bytes);
    // Puts the whole file in place of the target, or hands it to the group.
    void commit();

    struct Pending;

private:
    std::unique_ptr<Pending> pending_;
    OutputGroup* group_;
};

// What an output group does with a target that already holds exactly the new
// bytes: replace it all the same, or leave it as it is, its time too (so that
// a build does not redo the work that depends on it).
enum class SameContent { Replace, Keep };

// The outputs of one conversion, put in place together: all of them or none.
// Each target that a committed writer replaces keeps its old content until every
// output is in place; when one cannot be placed, those already placed are taken
// back (an earlier file of the same name returns), and the failure is raised.
// With SameContent::Keep, a target whose bytes equal the new file's is left
// untouched and the new file dropped.
class OutputGroup {
public:
    explicit OutputGroup(WriteErrors style = WriteErrors::System,
                         SameContent same = SameContent::Replace);
    ~OutputGroup(); // discards the files that were not placed
    OutputGroup(const OutputGroup&) = delete;
    OutputGroup& operator=(const OutputGroup&) = delete;

    void place();

private:
    friend class AtomicFileWriter;
    WriteErrors style_;
    SameContent same_;
    std::vector<std::unique_ptr<AtomicFileWriter::Pending>> committed_;
};

} // namespace pelmaro
