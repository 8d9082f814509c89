// The outputs of one conversion replaced together or not at all, through the
// standard library and FileSystem.h alone, so that the same cases run on every
// system: on Linux the targets are exchanged with their new files, on Windows
// (which has no exchange) each old file is moved aside before its new one comes.
#include "Errors.h"
#include "FileSystem.h"
#include "FileSystemFolder.h"
#include "Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace pelmaro;
using testfiles::Folder;
using testfiles::readWhole;
using testfiles::writeFile;

namespace {

void writeThrough(AtomicFileWriter& writer, const std::string& text) {
    writer.write(testfiles::bytesOf(text));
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
