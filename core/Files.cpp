#include "Files.h"

#include "Errors.h"
#include "FileNames.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace pelmaro {

void MemorySource::readAt(std::int64_t offset, std::span<std::uint8_t> bytes) {
    if (offset < 0 || std::uint64_t(offset) > bytes_.size() ||
        bytes.size() > bytes_.size() - std::size_t(offset))
        throw Error(ErrorCode::ReadBeyondEnd, {}, ErrorStep::Read);
    std::copy_n(bytes_.data() + offset, bytes.size(), bytes.data());
}

fs::File openPictureFile(const std::string& path) {
    fs::File file;
    bool notRegular = false;
    if (const int error = fs::openRegular(path, file, &notRegular)) {
        if (notRegular)
            throw Error(ErrorCode::AccessDenied, path, ErrorStep::Open);
        throwCannotOpenFile(path, error);
    }
    return file;
}

namespace {

fs::File openedOrThrow(const std::string& path) {
    fs::File file;
    if (const int error = fs::openRegular(path, file))
        throwInOutError(error, path);
    return file;
}

// Reads up to bytes.size() bytes at `offset`, or at the current position when
// it is negative; returns how many were read before the file ended.
std::size_t readUpTo(const fs::File& file, std::int64_t offset, std::span<std::uint8_t> bytes,
                     const std::string& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        std::size_t got = 0;
        if (const int error = fs::readSome(file, offset < 0 ? -1 : offset + std::int64_t(done),
                                           bytes.subspan(done), got))
            throwInOutError(error, path, ErrorStep::Read);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace

InputFile::InputFile(const std::string& path) : InputFile(openedOrThrow(path), path) {}

InputFile::InputFile(fs::File file, const std::string& path) : path_(path), file_(std::move(file)) {
    if (const int error = fs::lengthOf(file_, length_))
        throwInOutError(error, path, ErrorStep::Read);
}

std::size_t InputFile::readSome(std::span<std::uint8_t> bytes) {
    return readUpTo(file_, -1, bytes, path_);
}

void InputFile::readAt(std::int64_t offset, std::span<std::uint8_t> bytes) {
    if (offset < 0 || readUpTo(file_, offset, bytes, path_) != bytes.size())
        throw Error(ErrorCode::ReadBeyondEnd, path_, ErrorStep::Read);
}

namespace {

std::string randomTemporaryName(const std::string& path) {
    static thread_local std::mt19937_64 random(std::random_device{}());
    char digits[16];
    std::snprintf(digits, sizeof digits, "%09llu",
                  static_cast<unsigned long long>(random() % 1000000000ULL));
    return folderOf(path) + '.' + fileNameOf(path) + '.' + digits + ".part";
}

// Gives `take` fresh temporary names beside `path` until one is not taken
// (take answers other than EEXIST), 100 names at the most. `name` is the last
// name given; returns take's last answer.
template <typename Take>
int withTemporaryName(const std::string& path, std::string& name, Take take) {
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        name = randomTemporaryName(path);
        error = take(name);
    }
    return error;
}

bool exists(const std::string& path) { return fs::statusOf(path, false).exists; }

} // namespace

// A file written whole and not yet in place: an unnamed file open in the
// target's folder, or a named temporary file.
struct AtomicFileWriter::Pending {
    std::string path;
    WriteErrors style;
    fs::File file;
    std::string temporaryPath; // empty while the file has no name
    // Set once placed: where the target's old content waits until the whole
    // group is in place ("" when there was none to keep).
    std::string oldContent;
    bool placed = false;

    ~Pending() {
        file.close();
        if (!temporaryPath.empty())
            fs::remove(temporaryPath);
    }

    // Removes the named temporary file, if any; a note naming it when it stays.
    std::string discard() {
        if (temporaryPath.empty()) 
            return {};
        const int error = fs::remove(temporaryPath);
        const std::string left = std::exchange(temporaryPath, {});
        if (error == 0 || error == ENOENT)
            return {};
        return " (the temporary file " + left + " could not be removed)";
    }

    Error errorOf(int errnoValue, bool creating) const {
        const ErrorStep step = creating ? ErrorStep::Create : ErrorStep::Write;
        switch (style) {
        case WriteErrors::System: return Error(ErrorCode::SystemReason, path, step, errnoValue);
        case WriteErrors::InOut: return inOutErrorOf(errnoValue, path, step);
        case WriteErrors::Stream: break;
        }
        return creating ? Error(ErrorCode::CannotCreateFile, path, step, errnoValue)
                        : Error(ErrorCode::StreamWrite, path, step, errnoValue);
    }

    [[noreturn]] void fail(int errnoValue, bool creating) {
        const std::string left = discard();
        const Error error = errorOf(errnoValue, creating);
        if (left.empty())
            throw error;
        throw error.withNote(left);
    }

    // A failure to put the file in place; a file in use is named.
    [[noreturn]] void failPlacing(int errnoValue) {
        if (errnoValue != EBUSY)
            fail(errnoValue, false);
        const Error error = errorOf(errnoValue, false);
        throw error.withNote("; " + path + " is in use" + discard());
    }

    // Gives the unnamed file a temporary name in its folder.
    void name() {
        if (!temporaryPath.empty())
            return;
        std::string candidate;
        if (const int error = withTemporaryName(
                path, candidate, [&](const std::string& name) { return fs::nameFile(file, name); }))
            fail(error, false);
        temporaryPath = candidate;
    }

    // Puts the file in place of its target. With `keepOld`, an existing target's
    // content is kept under the temporary name until release() or takeBack().
    void place(bool keepOld) {
        if (fs::isFolder(path))
            fail(EISDIR, false);
        if (temporaryPath.empty() && !exists(path)) {
            const int error = fs::nameFile(file, path);
            if (error == 0) {
                placed = true;
                return;
            }
            if (error != EEXIST)
                fail(error, false);
        }
        name();
        if (keepOld && exists(path)) {
            const int error = fs::exchange(temporaryPath, path);
            if (error == 0) {
                oldContent = std::exchange(temporaryPath, {});
                placed = true;
                return;
            }
            if (error != ENOTSUP)
                fail(error, false);
            // The file system cannot exchange two names (Windows): the old
            // content moves to a name of its own first, then the new file takes
            // the target's name.
            placeKeepingOld();
            return;
        }
        if (const int error = fs::rename(temporaryPath, path))
            failPlacing(error);
        temporaryPath.clear();
        placed = true;
    }

    // place(keepOld = true) in two renames. When the new file cannot follow,
    // the old content gets its name back before the failure is raised.
    void placeKeepingOld() {
        std::string aside;
        if (const int error = withTemporaryName(path, aside, [&](const std::string& name) {
                return exists(name) ? EEXIST : fs::rename(path, name);
            }))
            failPlacing(error);
        if (const int placing = fs::rename(temporaryPath, path)) {
            if (fs::rename(aside, path) != 0) {
                const Error failure = errorOf(placing, false);
                const std::string left = discard();
                throw failure.withNote(left + "; the earlier content of " + path + " is in " +
                                       aside);
            }
            failPlacing(placing);
        }
        temporaryPath.clear();
        oldContent = aside;
        placed = true;
    }

    // Undoes place(): the old content returns, or the new file goes. A note
    // naming the target when it cannot be undone.
    std::string takeBack() {
        if (!placed)
            return {};
        placed = false;
        if (!oldContent.empty()) {
            const int error = fs::exchange(oldContent, path);
            if (error == 0) {
                fs::remove(oldContent);
                oldContent.clear();
                return {};
            }
            // Without an exchange, the old content replaces the new file, which
            // is closed first (Windows replaces no file held open).
            file.close();
            if (error == ENOTSUP && fs::rename(oldContent, path) == 0) {
                oldContent.clear();
                return {};
            }
            return "; " + path + " was replaced, its earlier content is in " + oldContent;
        }
        if (fs::remove(path) == 0)
            return {};
        return "; " + path + " was written and could not be removed";
    }

    // Whether the target is a regular file that holds exactly the bytes written.
    bool sameAsTarget() const {
        const fs::Status target = fs::statusOf(path, false);
        std::int64_t written = 0;
        if (!target.regular || fs::lengthOf(file, written) != 0 || target.length != written)
            return false;
        fs::File old;
        if (fs::openRegular(path, old) != 0)
            return false;
        std::vector<std::uint8_t> ours(65536);
        std::vector<std::uint8_t> theirs(ours.size());
        for (std::int64_t offset = 0; offset < written;) {
            const std::size_t length =
                std::size_t(std::min<std::int64_t>(std::int64_t(ours.size()), written - offset));
            try {
                if (readUpTo(file, offset, std::span(ours).first(length), path) != length ||
                    readUpTo(old, offset, std::span(theirs).first(length), path) != length)
                    return false;
            } catch (const Error&) {
                return false;
            }
            if (std::memcmp(ours.data(), theirs.data(), length) != 0)
                return false;
            offset += std::int64_t(length);
        }
        return true;
    }

    // Drops the old content kept by place(keepOld = true).
    void release() {
        if (!oldContent.empty())
            fs::remove(oldContent);
        oldContent.clear();
    }
};

AtomicFileWriter::AtomicFileWriter(const std::string& path, WriteErrors style, OutputGroup* group)
    : pending_(std::make_unique<Pending>()), group_(group) {
    fs::failWritesBeyondSizeLimit(); // a write beyond the size limit fails as "Disk full"
    pending_->path = path;
    pending_->style = group ? group->style_ : style;
    unsigned mode = 0666;
    const fs::Status existing = fs::statusOf(path);
    if (existing.exists) {
        if (existing.folder)
            pending_->fail(EISDIR, true);
        if (const int error = fs::checkWritable(path))
            pending_->fail(error, true);
        mode = existing.mode;
    }
    fs::File& file = pending_->file;
    const std::string folder = folderOf(path);
    int error = fs::createUnnamed(folder.empty() ? "." : folder, mode, file);
    if (error == ENOTSUP) {
        // No unnamed files here: a named temporary file stands in.
        std::string candidate;
        error = withTemporaryName(path, candidate, [&](const std::string& name) {
            return fs::createNew(name, mode, file);
        });
        if (error == 0)
            pending_->temporaryPath = candidate;
    }
    if (error)
        pending_->fail(error, true);
    if (existing.exists)
        fs::setMode(file, mode); // the new file keeps the mode of the one it replaces
}

AtomicFileWriter::~AtomicFileWriter() = default;

void AtomicFileWriter::write(std::span<const std::uint8_t> bytes) {
    if (const int error = fs::writeAll(pending_->file, bytes))
        pending_->fail(error, false);
}

void AtomicFileWriter::commit() {
    if (group_) {
        group_->committed_.push_back(std::move(pending_));
        return;
    }
    pending_->place(false);
    pending_.reset();
}

OutputGroup::OutputGroup(WriteErrors style, SameContent same) : style_(style), same_(same) {}

OutputGroup::~OutputGroup() = default;

void OutputGroup::place() {
    if (same_ == SameContent::Keep)
        std::erase_if(committed_, [](const auto& file) { return file->sameAsTarget(); });
    for (std::size_t index = 0; index < committed_.size(); ++index) {
        try {
            committed_[index]->place(true);
        } catch (const Error& error) {
            std::string left;
            for (std::size_t back = index; back-- > 0;)
                left += committed_[back]->takeBack();
            committed_.clear();
            if (left.empty())
                throw;
            throw error.withNote(left);
        }
    }
    for (auto& file : committed_)
        file->release();
    committed_.clear();
}

} // namespace pelmaro
