// Mask files found ignoring letter case: the finder that lists each folder once
// gives what a look into the folder for each picture gives.
#include "CompanionFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

TEST(CompanionFinder, FindsWhatALookForEachPictureFinds) {
    QTemporaryDir folder;
    const QDir root(folder.path());
    ASSERT_TRUE(root.mkdir("sub"));
    for (const char* name : {"a_mask.png", "B_MASK.PNG", "b_Mask.png", "c_mask.BMP",
                             "\xC3\x84pfel_MASK.png", "\xF0\x9D\x90\x80_mask.png", "sub/d_MASK.bmp"})
        testing_support::writeBytes(root.filePath(QString::fromUtf8(name)), "x");
    ASSERT_TRUE(root.mkdir("e_MASK.png")); // a folder is found too, for its reader to refuse

    pelmaro::CompanionFinder finder;
    for (const char* wanted :
         {"a_mask.png", "A_MASK.png", "b_mask.png", "c_mask.bmp", "c_mask.BMP",
          "\xC3\xA4pfel_mask.png", "\xF0\x9D\x90\x80_MASK.PNG", "missing_mask.png",
          "sub/d_mask.bmp", "sub/a_mask.png", "e_mask.png"}) {
        const std::string path = root.filePath(QString::fromUtf8(wanted)).toStdString();
        EXPECT_EQ(finder.find(path), pelmaro::findCompanionFile(path)) << wanted;
    }
    // What that is: the exact name, else the first in name order, else nothing.
    const auto at = [&](const char* name) { return root.filePath(QString::fromUtf8(name)).toStdString(); };
    EXPECT_EQ(finder.find(at("b_mask.png")), at("B_MASK.PNG"));
    EXPECT_EQ(finder.find(at("\xC3\xA4pfel_mask.png")), at("\xC3\x84pfel_MASK.png"));
    EXPECT_EQ(finder.find(at("\xF0\x9D\x90\x80_MASK.PNG")), at("\xF0\x9D\x90\x80_mask.png"));
    EXPECT_EQ(finder.find(at("sub/D_mask.BMP")), at("sub/d_MASK.bmp"));
    EXPECT_EQ(finder.find(at("e_mask.png")), at("e_MASK.png"));
    EXPECT_EQ(finder.find(at("missing_mask.png")), "");
}

} // namespace
