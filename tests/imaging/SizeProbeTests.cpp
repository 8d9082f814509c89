/*
 * Checks how the size text of a picture file is found: from the header for names ending in .bmp,
 * and otherwise from the brackets in the file name, or "Unknown" when names are not to be used.
 * Each test writes or omits a file in a temporary folder of its own, then calls probeImageSize
 * through the fixture's probe(). Both the text and the optional header size are compared, since
 * the latter tells a size read from the file from one taken from its name. Tables of cases drive
 * most of the tests, and errors are compared by their message.
 */
#include "FileNames.h"
#include "SizeProbe.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <ostream>

using pelmaro::ImageSize;
using pelmaro::ProbeResult;
using testing_support::errorMessageOf;
using testing_support::writeBytes;

namespace pelmaro {
// GoogleTest finds this through the namespace of its argument, so it has to be in pelmaro beside
// ImageSize. Without it a failure would show the raw bytes of the struct.
inline void PrintTo(const ImageSize& size, std::ostream* out) {
    *out << size.width << "," << size.height;
}
} // namespace pelmaro

namespace {

// The first `length` bytes of a bitmap with the given width and height. Every
// other byte holds a value of its own (no "BM", no header size, no bit depth),
// so a field read from the wrong place shows.
QByteArray bitmapHeader(qint32 width, qint32 height, int length = 26) {
    QByteArray bytes(length, '\0');
    // The first 26 bytes become 0x80 to 0x99. In longer files the cast keeps the low 8 bits, so
    // the values repeat after 256 bytes.
    for (int i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(0x80 + i);
    // Writes a value lowest byte first and stops at the end of the array, so a 25-byte file simply
    // lacks the top byte of its height. The change to unsigned keeps the bits of negative numbers:
    // -96 is stored as A0 FF FF FF.
    const auto put = [&](int offset, qint32 value) {
        const auto bits = static_cast<quint32>(value);
        for (int i = 0; i < 4 && offset + i < length; ++i)
            bytes[offset + i] = static_cast<char>(bits >> (8 * i));
    };
    put(18, width);
    put(22, height);
    return bytes;
}

// QByteArrayLiteral takes the length from the literal itself, so the zero bytes do not end the
// data early. At 8 bytes it is too short for a bitmap header, and reading one from it would raise
// an error.
const QByteArray rawPicture = QByteArrayLiteral("\x1F\x00\xE0\x07\x00\xF8\xFF\xFF");

class SizeProbe : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test writes files when the
    // folder could not be made.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    QString path(const QString& relative) const { return folder.filePath(relative); }

    // Creates the folders above the file but not the file itself, and returns the full path for
    // the caller to write to. mkpath also succeeds when the folders exist already, so cases may
    // share one.
    QString makeFolders(const QString& relative) const {
        const QString full = path(relative);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(full).absolutePath()));
        return full;
    }

    // The probe receives the bare name beside the full path. Brackets and extensions are looked
    // for in the name, while the path serves to open the file and to word the error.
    ProbeResult probe(const QString& fullPath, bool sizeFromFileName) const {
        const std::string path = fullPath.toStdString();
        return pelmaro::probeImageSize(pelmaro::fileNameOf(path), path, sizeFromFileName);
    }

    // Removed with its contents when the fixture is destroyed, so tests cannot see each other's
    // files.
    QTemporaryDir folder;
};

// ---------------------------------------------------------------------------
// The examples of the size column

struct ExampleCase {
    // UTF-16 text, so that the names can hold characters beyond ASCII; it is turned into a QString
    // before use.
    const char16_t* name;
    bool sizeFromFileName;
    std::optional<ImageSize> header; // set: the file is a bitmap with this size
    const char16_t* sizeText;
};

void PrintTo(const ExampleCase& c, std::ostream* out) {
    *out << QString::fromUtf16(c.name).toStdString()
         << (c.sizeFromFileName ? " (from name)" : " (not from name)");
}

class SizeProbeExamples : public SizeProbe, public ::testing::WithParamInterface<ExampleCase> {};

TEST_P(SizeProbeExamples, GivesTheSizeText) {
    const ExampleCase& c = GetParam();
    const QString file = path(QString::fromUtf16(c.name));
    // A case without a header size gets the RAW bytes, whatever its name. The bitmaps here are 54
    // bytes long, more than the 26 that are needed.
    writeBytes(file, c.header ? bitmapHeader(c.header->width, c.header->height, 54) : rawPicture);

    const ProbeResult result = probe(file, c.sizeFromFileName);
    EXPECT_EQ(QString::fromStdString(result.sizeText), QString::fromUtf16(c.sizeText));
    EXPECT_EQ(result.headerSize, c.header);
}

// The text is what lies between the first opening and the first closing bracket, copied as it
// stands: spaces, a capital X and even "big" pass through. No opening bracket gives "Unknown". An
// opening bracket whose closing one is missing or comes earlier, as in "a)b(64x32).raw", gives an
// empty text.
INSTANTIATE_TEST_SUITE_P(
    NameGroup, SizeProbeExamples,
    ::testing::Values(ExampleCase{u"logo(176x220).raw", true, std::nullopt, u"176x220"},
                      ExampleCase{u"logo(176x220).raw", false, std::nullopt, u"Unknown"},
                      ExampleCase{u"logo.raw", true, std::nullopt, u"Unknown"},
                      ExampleCase{u"logo.raw", false, std::nullopt, u"Unknown"},
                      ExampleCase{u"logo(176x220.raw", true, std::nullopt, u""},
                      ExampleCase{u"a)b(64x32).raw", true, std::nullopt, u""},
                      ExampleCase{u"logo().raw", true, std::nullopt, u""},
                      ExampleCase{u"logo(big).raw", true, std::nullopt, u"big"},
                      ExampleCase{u"logo(64x32)(old).raw", true, std::nullopt, u"64x32"},
                      ExampleCase{u"intro(64X32).raw", true, std::nullopt, u"64X32"},
                      ExampleCase{u"logo( 64 x 32 ).raw", true, std::nullopt, u" 64 x 32 "},
                      ExampleCase{u"notes.txt", true, std::nullopt, u"Unknown"},
                      ExampleCase{u"notes.txt", false, std::nullopt, u"Unknown"},
                      ExampleCase{u"notes(1x2)", true, std::nullopt, u"1x2"}));

// For a bitmap neither the brackets nor the flag count. "splash(.bmp" would give an empty text by
// its name, yet the header's 1x2 is expected. A negative height is shown with its sign.
INSTANTIATE_TEST_SUITE_P(
    Bitmap, SizeProbeExamples,
    ::testing::Values(ExampleCase{u"splash(10x10).bmp", true, ImageSize{176, 220}, u"176x220"},
                      ExampleCase{u"splash(10x10).bmp", false, ImageSize{176, 220}, u"176x220"},
                      ExampleCase{u"Splash.BMP", true, ImageSize{128, -96}, u"128x-96"},
                      ExampleCase{u"Splash.BMP", false, ImageSize{128, -96}, u"128x-96"},
                      ExampleCase{u"splash(.bmp", true, ImageSize{1, 2}, u"1x2"},
                      ExampleCase{u"a.raw.bmp", true, ImageSize{3, 4}, u"3x4"}));

// ---------------------------------------------------------------------------
// The bitmap header

struct HeaderCase {
    ImageSize size;
    const char16_t* sizeText;
};

void PrintTo(const HeaderCase& c, std::ostream* out) {
    *out << QString::fromUtf16(c.sizeText).toStdString();
}

class SizeProbeHeader : public SizeProbe, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(SizeProbeHeader, ReadsSignedLittleEndianFields) {
    const HeaderCase& c = GetParam();
    const QString file = path(QStringLiteral("picture.bmp"));
    // Uses the default length of 26 bytes, so the height ends exactly at the end of the file.
    writeBytes(file, bitmapHeader(c.size.width, c.size.height));

    const ProbeResult result = probe(file, true);
    EXPECT_EQ(QString::fromStdString(result.sizeText), QString::fromUtf16(c.sizeText));
    EXPECT_EQ(result.headerSize, c.size);
}

// In 0x01020304 all four bytes differ, so a wrong byte order would give another number than
// 16909060. The two limits show that the sign is kept and that no digit is lost.
INSTANTIATE_TEST_SUITE_P(
    Values, SizeProbeHeader,
    ::testing::Values(HeaderCase{{0, 0}, u"0x0"}, HeaderCase{{176, 220}, u"176x220"},
                      HeaderCase{{-1, -1}, u"-1x-1"},
                      HeaderCase{{0x01020304, 0x0A0B0C0D}, u"16909060x168496141"},
                      HeaderCase{
                          {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()},
                          u"-2147483648x2147483647"}));

class SizeProbeExtensionCase : public SizeProbe,
                               public ::testing::WithParamInterface<const char16_t*> {};

TEST_P(SizeProbeExtensionCase, ReadsTheHeaderWhateverTheCase) {
    // The name offers 8x8 as a decoy. If a spelling of the extension were not recognised, the text
    // would be "8x8" or "Unknown" instead of 20x30.
    const QString file = path(QStringLiteral("logo(8x8)") + QString::fromUtf16(GetParam()));
    writeBytes(file, bitmapHeader(20, 30));

    for (const bool sizeFromFileName : {true, false}) {
        SCOPED_TRACE(sizeFromFileName);
        const ProbeResult result = probe(file, sizeFromFileName);
        EXPECT_EQ(QString::fromStdString(result.sizeText), QStringLiteral("20x30"));
        EXPECT_EQ(result.headerSize, (ImageSize{20, 30}));
    }
}

INSTANTIATE_TEST_SUITE_P(Spellings, SizeProbeExtensionCase,
                         ::testing::Values(u".bmp", u".Bmp", u".BMP", u".bMp", u".bmP"));

TEST_F(SizeProbe, ReadsAReadOnlyBitmap) {
    const QString file = path(QStringLiteral("locked.bmp"));
    writeBytes(file, bitmapHeader(64, 48));
    // Only read permission is left, so for an ordinary user a probe that also asked for write
    // access would fail to open the file.
    ASSERT_TRUE(
        QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    const ProbeResult result = probe(file, true);
    EXPECT_EQ(QString::fromStdString(result.sizeText), QStringLiteral("64x48"));
    EXPECT_EQ(result.headerSize, (ImageSize{64, 48}));
}

struct LengthCase {
    int length;
    bool enough;
};

void PrintTo(const LengthCase& c, std::ostream* out) {
    *out << c.length << " bytes";
}

class SizeProbeLength : public SizeProbe, public ::testing::WithParamInterface<LengthCase> {};

// The height starts at byte 22 and takes 4 bytes, which makes 26 the shortest usable file. The
// case with 25 bytes is the one that tests this limit from below.
TEST_P(SizeProbeLength, NeedsTheFirst26Bytes) {
    const LengthCase& c = GetParam();
    const QString file = path(QStringLiteral("tiny(8x8).bmp"));
    writeBytes(file, bitmapHeader(8, 9, c.length));

    if (c.enough) {
        EXPECT_EQ(QString::fromStdString(probe(file, true).sizeText), QStringLiteral("8x9"));
    } else {
        // A short bitmap must raise an error and not fall back on the 8x8 in its name. The message
        // quotes the full path, not just the file name.
        EXPECT_EQ(errorMessageOf([&] { probe(file, true); }),
                  QStringLiteral("Cannot read the size of \"") + file +
                      QStringLiteral("\": the file is too short to be a bitmap"));
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, SizeProbeLength,
                         ::testing::Values(LengthCase{0, false}, LengthCase{1, false},
                                           LengthCase{10, false}, LengthCase{25, false},
                                           LengthCase{26, true}, LengthCase{54, true},
                                           LengthCase{70000, true}));

// A bitmap that cannot be opened raises the run-time error of the opening.
TEST_F(SizeProbe, RaisesTheOpenErrorOfABitmap) {
    const QString directory = path(QStringLiteral("folder.bmp"));
    ASSERT_TRUE(QDir().mkpath(directory));

    // A missing file in an existing folder and a file in a missing folder have different messages,
    // so the two cannot be merged.
    const struct {
        QString file;
        const char* message;
    } cases[] = {
        {path(QStringLiteral("missing.bmp")), "File not found"},
        {path(QStringLiteral("missing(8x8).bmp")), "File not found"},
        {path(QStringLiteral("no such folder/missing.bmp")), "Invalid filename"},
        {directory, "File access denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // The flag makes no difference to a bitmap: the error is raised even where the name holds
        // a size that could have been used.
        for (const bool sizeFromFileName : {true, false})
            EXPECT_EQ(errorMessageOf([&] { probe(c.file, sizeFromFileName); }),
                      QString::fromLatin1(c.message));
    }
}

// ---------------------------------------------------------------------------
// Other files are never opened

enum class Unopenable { Missing, Directory, NoPermission };

struct UnopenedCase {
    const char16_t* name;
    const char16_t* sizeText; // with sizes taken from names
};

void PrintTo(const UnopenedCase& c, std::ostream* out) {
    *out << QString::fromUtf16(c.name).toStdString();
}

// Combine pairs each of the 10 names with each of the 3 kinds, and the parameter arrives as a
// tuple of the two.
class SizeProbeUnopened
    : public SizeProbe,
      public ::testing::WithParamInterface<std::tuple<UnopenedCase, Unopenable>> {};

TEST_P(SizeProbeUnopened, TakesTheSizeFromTheNameOnly) {
    const auto& [c, kind] = GetParam();
    const QString file = path(QString::fromUtf16(c.name));
    // Each kind sets up something that would normally fail to open as a file, so an attempt to
    // open it would show up as an error message below.
    switch (kind) {
    case Unopenable::Missing:
        break;
    case Unopenable::Directory:
        ASSERT_TRUE(QDir().mkpath(file));
        break;
    case Unopenable::NoPermission:
        writeBytes(file, rawPicture);
        // The contents are written first, as the file could not be opened for writing once its
        // permissions are gone.
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::Permissions()));
        break;
    }

    // Declared outside the lambda because errorMessageOf hands back just the message; the probe's
    // result reaches the checks through the captured variable.
    ProbeResult result;
    EXPECT_EQ(errorMessageOf([&] { result = probe(file, true); }), QStringLiteral("<no error>"));
    EXPECT_EQ(QString::fromStdString(result.sizeText), QString::fromUtf16(c.sizeText));
    EXPECT_EQ(result.headerSize, std::nullopt);

    // The name still holds its brackets, but with the flag off they are ignored and the text is
    // "Unknown" for all the names.
    EXPECT_EQ(errorMessageOf([&] { result = probe(file, false); }), QStringLiteral("<no error>"));
    EXPECT_EQ(QString::fromStdString(result.sizeText), QStringLiteral("Unknown"));
}

// Several names come close to a bitmap's: a further extension or letter, a trailing space, no dot,
// or letters that merely resemble "bmp". They must count as other files, so the extension has to
// be the plain ASCII letters, in either case, at the very end of the name.
INSTANTIATE_TEST_SUITE_P(
    Names, SizeProbeUnopened,
    ::testing::Combine(
        ::testing::Values(
            UnopenedCase{u"logo(176x220).raw", u"176x220"}, UnopenedCase{u"logo.raw", u"Unknown"},
            UnopenedCase{u"logo(8x8).bmp.raw", u"8x8"}, UnopenedCase{u"logo(8x8).bm", u"8x8"},
            UnopenedCase{u"logo(8x8).bmpx", u"8x8"}, UnopenedCase{u"logo(8x8).bmp ", u"8x8"},
            UnopenedCase{u"logo(8x8)bmp", u"8x8"}, UnopenedCase{u"logo(8x8).bm\u00DF", u"8x8"},
            UnopenedCase{u"logo(8x8).\uFF42\uFF4D\uFF50", u"8x8"},  // fullwidth bmp
            UnopenedCase{u"logo(8x8).\uFF22\uFF2D\uFF30", u"8x8"}), // fullwidth BMP
        ::testing::Values(Unopenable::Missing, Unopenable::Directory, Unopenable::NoPermission)));

// ---------------------------------------------------------------------------
// Folders

TEST_F(SizeProbe, IgnoresBracketsAndDotsInFolderNames) {
    // The folders carry brackets or a .bmp ending of their own. "pics(64x32)/logo.raw" must give
    // "Unknown" and not 64x32, and "old.bmp/logo(8x8)" must not be opened as a bitmap.
    const struct {
        const char16_t* relative;
        const char16_t* sizeText;
    } cases[] = {
        {u"pics(64x32)/logo.raw", u"Unknown"}, {u"pics(64x32)/logo(8x8).raw", u"8x8"},
        {u"a)b(/logo(8x8).raw", u"8x8"},       {u"pics(64x32)/logo(8x8", u""},
        {u"old.bmp/logo(8x8)", u"8x8"},        {u"shots.v2/logo(8x8)", u"8x8"},
        {u"back\\slash(3x4).raw", u"3x4"},     {u"drive:(5x6).raw", u"5x6"},
    };
    for (const auto& c : cases) {
        const QString file = makeFolders(QString::fromUtf16(c.relative));
        SCOPED_TRACE(file.toStdString());
        writeBytes(file, rawPicture);
        const ProbeResult result = probe(file, true);
        EXPECT_EQ(QString::fromStdString(result.sizeText), QString::fromUtf16(c.sizeText));
        EXPECT_EQ(result.headerSize, std::nullopt);
    }

    // The reverse case: a folder with brackets and a dot must not hide the bitmap inside it. The
    // header's 40x50 wins over both 1x1 and 9x9.
    const QString bitmap = makeFolders(QStringLiteral("raw(1x1).d/splash(9x9).bmp"));
    writeBytes(bitmap, bitmapHeader(40, 50));
    EXPECT_EQ(QString::fromStdString(probe(bitmap, true).sizeText), QStringLiteral("40x50"));
}

} // namespace
