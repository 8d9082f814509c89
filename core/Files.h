// Whole-file reading and writing for the codecs and the list file.
//
// Reading raises the run-time I/O errors ("File not found", "Read beyond end of
// file", ...) and takes regular files only. Writing never touches the target
// until the whole content is on disk, so the target is either the old file,
// untouched, or the complete new one.
#pragma once

#include "FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace pelmaro {

// Bytes read at offsets: a file, or a buffer in memory. The readers of
// pictures take one, so that they work the same on both.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::int64_t length() const = 0;
    // Reads exactly bytes.size() bytes at `offset`: "Read beyond end of file"
    // when the bytes end first (a file may have shrunk since it was opened).
    virtual void readAt(std::int64_t offset, std::span<std::uint8_t> bytes) = 0;
};

// The bytes of a buffer, which must outlive the source.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::int64_t length() const override { return std::int64_t(bytes_.size()); }
    void readAt(std::int64_t offset, std::span<std::uint8_t> bytes) override;

private:
    std::span<const std::uint8_t> bytes_;
};

// A picture file opened for reading: "Cannot open file "<path>". <system
// reason>" when it cannot be opened, and "File access denied" for anything but
// a regular file (a folder, pipe or device), the text a RAW file gets for it.
fs::File openPictureFile(const std::string& path);

// A regular file opened for reading; closed when the object goes. A failure
// to read raises the I/O error of its path.
class InputFile : public ByteSource {
public:
    // Raises the run-time I/O error for the open failure ("File not found", "File
    // access denied" for anything but a regular file, ...).
    explicit InputFile(const std::string& path);
    // A file opened already (fs::openRegular).
    InputFile(fs::File file, const std::string& path);

    std::int64_t length() const override { return length_; }
    // Reads up to bytes.size() bytes at the current position; returns how many
    // were read.
    std::size_t readSome(std::span<std::uint8_t> bytes);
    void readAt(std::int64_t offset, std::span<std::uint8_t> bytes) override;

private:
    std::string path_;
    fs::File file_;
    std::int64_t length_ = 0;
};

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
    AtomicFileWriter(const std::string& path, WriteErrors style, OutputGroup* group = nullptr);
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
