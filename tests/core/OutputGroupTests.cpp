// The outputs of one conversion replaced together or not at all, through the
// standard library and FileSystem.h alone, so that the same cases run on every
// system: on Linux the targets are exchanged with their new files, on Windows
// (which has no exchange) each old file is moved aside before its new one comes.
#include "Errors.h"
#include "FileSystem.h"
#include "Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

using namespace pelmaro;

namespace {

class Folder {
public:
    Folder() {
        static std::atomic<int> count{0};
        path_ = (std::filesystem::temp_directory_path() /
                 ("pelmaro-group-" + std::to_string(fs::processId()) + '-' +
                  std::to_string(count++)))
                    .generic_string();
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string operator/(const std::string& name) const { return path_ + '/' + name; }
    std::vector<std::string> names() const {
        std::vector<std::string> names;
        EXPECT_EQ(fs::listFolder(path_, names), 0);
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string path_;
};

void writeFile(const std::string& path, const std::string& text) {
    fs::File file;
    ASSERT_EQ(fs::createNew(path, 0666, file), 0) << path;
    ASSERT_EQ(fs::writeAll(file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()),
                                           text.size())),
              0)
        << path;
}

std::string readWhole(const std::string& path) {
    fs::File file;
    if (fs::openRegular(path, file) != 0)
        return "<cannot open>";
    std::string text;
    std::vector<std::uint8_t> buffer(64);
    for (std::size_t got = 1; got != 0;) {
        if (fs::readSome(file, -1, buffer, got) != 0)
            return "<read error>";
        text.append(buffer.begin(), buffer.begin() + std::ptrdiff_t(got));
    }
    return text;
}

void writeThrough(AtomicFileWriter& writer, const std::string& text) {
    writer.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    writer.commit();
}

} // namespace

// Three outputs, the first two replacing files; the third's name is taken by a
// folder after the files were written, so that it fails while the group is
// being placed, after the other two. Both earlier files return with their
// content, and no temporary or kept file stays in the folder.
TEST(OutputGroupEverySystem, EarlierFilesReturnWhenALaterOutputCannotBePlaced) {
    Folder folder;
    writeFile(folder / "pic.h", "old header");
    writeFile(folder / "pic.c", "old source");
    OutputGroup group;
    AtomicFileWriter header(folder / "pic.h", WriteErrors::System, &group);
    AtomicFileWriter source(folder / "pic.c", WriteErrors::System, &group);
    AtomicFileWriter list(folder / "pic.list", WriteErrors::System, &group);
    writeThrough(header, "new header");
    writeThrough(source, "new source");
    writeThrough(list, "list");
    std::filesystem::create_directory(folder / "pic.list");
    try {
        group.place();
        ADD_FAILURE() << "placed over a folder";
    } catch (const Error& error) {
        EXPECT_EQ(error.file(), folder / "pic.list") << error.message();
    }
    EXPECT_EQ(readWhole(folder / "pic.h"), "old header");
    EXPECT_EQ(readWhole(folder / "pic.c"), "old source");
    EXPECT_TRUE(fs::isFolder(folder / "pic.list"));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"pic.c", "pic.h", "pic.list"}));
}

// When every output is placed, the earlier files kept meanwhile go.
TEST(OutputGroupEverySystem, ReplacedFilesLeaveNothingBehind) {
    Folder folder;
    writeFile(folder / "pic.BMP", "old picture");
    writeFile(folder / "pic_mask.BMP", "old mask");
    {
        OutputGroup group;
        AtomicFileWriter picture(folder / "pic.BMP", WriteErrors::System, &group);
        AtomicFileWriter mask(folder / "pic_mask.BMP", WriteErrors::System, &group);
        writeThrough(picture, "new picture");
        writeThrough(mask, "new mask");
        group.place();
    }
    EXPECT_EQ(readWhole(folder / "pic.BMP"), "new picture");
    EXPECT_EQ(readWhole(folder / "pic_mask.BMP"), "new mask");
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"pic.BMP", "pic_mask.BMP"}));
}
