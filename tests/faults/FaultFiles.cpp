/*
 * Builds the files of one conversion fault below a root folder, breaks something on purpose, and
 * checks what a failed run and a later good run leave behind. Sources and expected outputs come
 * from the same fixed pixel and mask patterns, so a check recomputes what it needs from the kind
 * and size alone. The tables of faults and hostile files feed the parameterized tests. A
 * FaultScene lays out its files when constructed; the driver then calls provoke(), runs the
 * program, calls expectFailedRun(), then remedy(), runs again and calls expectConverted().
 */
#include "FaultFiles.h"

#include "TestSupport.h"

#include "RawBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>

namespace fault_support {

using testing_support::bytesOf;

namespace {

// No conversion yields this text, so an output that was overwritten, truncated or replaced shows
// up in a plain byte comparison.
const QByteArray earlierOutput = QByteArrayLiteral("an earlier output");

// Two bytes per pixel, as RGB565 needs: 4 x 2 pixels give 16 bytes. The step 37 is odd, so the
// byte values run 11, 48, 85 and so on without repeating within 256 bytes, and a shifted or
// swapped row is noticed. The result must stay the same from call to call, since expectConverted()
// generates it afresh.
std::vector<std::uint8_t> pixelPlane(int width, int height) {
    std::vector<std::uint8_t> plane(2 * std::size_t(width) * std::size_t(height));
    for (std::size_t i = 0; i < plane.size(); ++i)
        plane[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return plane;
}

// One bit per pixel, rounded up to a whole byte over the entire plane and not per row: 4 x 2
// pixels take 1 byte, 64 x 64 take 512. 0xA5 mixes set and clear bits, so an inverted or
// bit-reversed nibble order is not hidden by a uniform mask.
std::vector<std::uint8_t> maskPlane(int width, int height) {
    return std::vector<std::uint8_t>((std::size_t(width) * std::size_t(height) + 7) / 8, 0xA5);
}

// A picture whose colours survive RGB565 unchanged.
QImage patternPicture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    // The masks clear the low bits that RGB565 cannot hold: three for red and blue, two for green.
    // At x = 7 red is 280 & 0xF8 = 24, so the values wrap but stay within a byte.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb((x * 40) & 0xF8, (y * 20) & 0xFC, ((x + y) * 8) & 0xF8));
    return picture;
}

} // namespace

// The text becomes the end of a test name, as in MissingSource_Raw, so it must keep to characters
// that GoogleTest accepts there.
const char* kindName(Kind kind) {
    return kind == Kind::Raw ? "Raw" : "Bmp";
}

void PrintTo(Kind kind, std::ostream* out) {
    *out << kindName(kind);
}

// Writes only the source; the returned outputs are paths where the program is expected to write.
// Calling it again with the same arguments restores an identical file, which remedy() relies on.
Source makeSource(Kind kind, const QString& folder, const QString& stem, int width, int height) {
    Source source{{}, width, height, {}};
    if (kind == Kind::Raw) {
        // A RAW file here is bare planes with no header, so the size has to travel in the name: 4
        // x 2 gives "failing(4x2).raw", holding 16 pixel bytes and then 1 mask byte.
        const QString base =
            QStringLiteral("%1/%2(%3x%4)").arg(folder, stem).arg(width).arg(height);
        source.path = base + QStringLiteral(".raw");
        source.outputs = {base + QStringLiteral(".BMP"), base + QStringLiteral("_mask.BMP")};
        testing_support::writeBytes(source.path, bytesOf(pixelPlane(width, height)) +
                                                     bytesOf(maskPlane(width, height)));
    } else {
        source.path = QStringLiteral("%1/%2.bmp").arg(folder, stem);
        source.outputs = {QStringLiteral("%1/%2.RAW").arg(folder, stem)};
        if (!patternPicture(width, height).save(source.path, "BMP"))
            throw std::runtime_error("cannot write " + source.path.toStdString());
    }
    return source;
}

// Just one of the two reasons is used: `runTimeText` for a RAW source, `errnoValue` for a bitmap.
// A table entry must therefore fill in both, because it runs with either kind.
QString unopenableSourceMessage(Kind kind, const QString& path, int errnoValue,
                                const QString& runTimeText) {
    if (kind == Kind::Raw)
        return runTimeText;
    return QStringLiteral("Cannot open file \"%1\". %2")
        .arg(path, QString::fromLocal8Bit(std::strerror(errnoValue)));
}

// The kinds are the other way round from unopenableSourceMessage(), because the output has the
// opposite format to its source.
QString uncreatableOutputMessage(Kind kind, const QString& output, int errnoValue,
                                 const QString& runTimeText) {
    if (kind == Kind::Bmp)
        return runTimeText;
    return QStringLiteral("Cannot create file \"%1\". %2")
        .arg(output, QString::fromLocal8Bit(std::strerror(errnoValue)));
}

// Needs `source` to carry the size makeSource() was given, as the expected picture is generated
// from it.
void expectConverted(Kind kind, const Source& source) {
    SCOPED_TRACE(source.path.toStdString());
    const int width = source.width;
    const int height = source.height;
    if (kind == Kind::Raw) {
        const QImage picture =
            testing_support::pixelPictureOf(pixelPlane(width, height), width, height);
        const QImage mask = testing_support::maskPictureOf(maskPlane(width, height), width, height);
        // Both sides are brought to RGB32, so the comparison is about colours and not about the
        // pixel format stored in the file. A missing or unreadable output loads as a null image
        // and fails the check.
        EXPECT_EQ(QImage(source.outputs[0], "BMP").convertToFormat(QImage::Format_RGB32), picture);
        EXPECT_EQ(QImage(source.outputs[1], "BMP").convertToFormat(QImage::Format_RGB32), mask);
        return;
    }
    const QByteArray expected = testing_support::rawFileBytes(patternPicture(width, height));
    EXPECT_EQ(testing_support::readBytes(source.outputs[0]), expected);
}

// Yields the same bytes on any host: 0x07E0 becomes E0 07.
QByteArray littleEndian16(quint16 value) {
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray littleEndian32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Nothing is checked against the size claimed, so a header may promise far more than `pixels`
// holds. That is how hostileFiles() gets its truncated bitmaps.
QByteArray bitmap(qint32 width, qint32 height, int bitsPerPixel, const QByteArray& pixels,
                  quint32 compression, const QByteArray& palette) {
    // 14 bytes of file header and 40 of information header come before the palette; without a
    // palette the pixels start at byte 54.
    const quint32 offset = 14 + 40 + quint32(palette.size());
    QByteArray bytes = QByteArrayLiteral("BM") + littleEndian32(offset + quint32(pixels.size())) +
                       littleEndian32(0) + littleEndian32(offset);
    // A negative height, meaning rows stored top-down, keeps its two's complement bits in the
    // cast: -5000 is written as 0xFFFFEC78. A palette entry takes 4 bytes, hence the division for
    // the colour count.
    bytes += littleEndian32(40) + littleEndian32(quint32(width)) + littleEndian32(quint32(height)) +
             littleEndian16(1) + littleEndian16(quint16(bitsPerPixel)) +
             littleEndian32(compression) + littleEndian32(0) + littleEndian32(2835) +
             littleEndian32(2835) + littleEndian32(quint32(palette.size() / 4)) + littleEndian32(0);
    return bytes + palette + pixels;
}

void PrintTo(const HostileFile& hostile, std::ostream* out) {
    *out << hostile.name;
}

// Names must be unique and alphanumeric because they become test names, and file names must be
// bare, as the test compares them with the folder's listing. The bitmaps claim sizes well past the
// converter test's 64 MiB limit: 5000 x 5000 at 24 bits is 75,000,000 bytes, while the file has
// 70. For the 16-bit case the three colour masks go at the head of `pixels`, directly after the
// header, so the palette count stays 0.
std::vector<HostileFile> hostileFiles() {
    const QString notValid = QStringLiteral("Bitmap image is not valid");
    const QByteArray few(16, '\0');
    return {
        {"BitmapHeaderOf100000x100000", "huge.bmp", bitmap(100000, 100000, 24, few), notValid},
        {"TruncatedBitmapOf5000x5000", "cut.bmp", bitmap(5000, 5000, 24, few), notValid},
        {"TruncatedTopDownBitmapOf5000x5000", "top.bmp", bitmap(5000, -5000, 32, few), notValid},
        {"TruncatedColourMaskBitmapOf8000x8000", "masks.bmp",
         bitmap(8000, 8000, 16,
                littleEndian32(0xF800) + littleEndian32(0x07E0) + littleEndian32(0x001F) + few, 3),
         notValid},
        {"SizeTextOfTheLargestNumbers", "big(2147483647x2147483647).raw", few,
         "Invalid image size 2147483647 x 2147483647"},
        {"SizeTextWiderThanAnyPicture", "wide(67108864x1).raw", few,
         "Invalid image size 67108864 x 1"},
        {"SizeTextBeyondTheFile", "long(60000x60000).raw", few, "Read beyond end of file"},
    };
}

void putEarlierOutputs(const Source& source) {
    for (const QString& output : source.outputs)
        testing_support::writeBytes(output, earlierOutput);
}

void expectEarlierOutputs(const Source& source) {
    for (const QString& output : source.outputs)
        EXPECT_EQ(testing_support::readBytes(output), earlierOutput) << output.toStdString();
}

// System entries are listed too, so that even a dangling link left behind would count as an extra
// file. The order is the case-sensitive one that namesOf() and the sorted lists of
// expectFailedRun() also use; the lists are compared element by element.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Folders are dropped and duplicates kept, so the paths passed should all belong to one folder.
QStringList namesOf(const QStringList& paths, const QStringList& morePaths) {
    QStringList names;
    for (const QString& path : paths + morePaths)
        names.append(QFileInfo(path).fileName());
    names.sort();
    return names;
}

// The old mode is read before the change. If either call fails the constructor throws and the
// destructor does not run, which is right because the mode has not been altered.
PermissionGuard::PermissionGuard(const QString& path, mode_t mode)
    : path_(QFile::encodeName(path)) {
    struct stat status {};
    if (::stat(path_.constData(), &status) != 0 || ::chmod(path_.constData(), mode) != 0)
        throw std::runtime_error("cannot change the mode of " + path.toStdString());
    // Keeps the permission, set-id and sticky bits and strips the file type that st_mode also
    // holds.
    previous_ = status.st_mode & 07777;
}

// Works even on a mode 0 file, since changing a mode depends on ownership and not on the mode
// itself. The path must still name the same entry by then.
PermissionGuard::~PermissionGuard() {
    ::chmod(path_.constData(), previous_);
}

// The FaultScene constructor tests for these same provocations itself, so a new one with its own
// output folder has to be added in both places.
bool FileFault::separateOutputFolder() const {
    return provocation == Provocation::ReadOnlyOutputFolder ||
           provocation == Provocation::FileInPlaceOfOutputFolder;
}

bool FileFault::inChild() const {
    return permissionsApply || provocation == Provocation::FileSizeLimit;
}

bool FileFault::runsIn(Drivers driver) const {
    return drivers == Drivers::Both || drivers == driver;
}

// `outputs` must not be empty for an output fault, as its first entry is named in the message.
// MissingSource, for example, gives "File not found" for a RAW source, but "Cannot open file" with
// the path and the ENOENT text for a bitmap.
QString FileFault::message(Kind kind, const QString& failingSource,
                           const QStringList& outputs) const {
    switch (failingEnd) {
    case FailingEnd::Source:
        return unopenableSourceMessage(kind, failingSource, errnoValue, reason);
    case FailingEnd::Output:
        return uncreatableOutputMessage(kind, outputs.first(), errnoValue, reason);
    case FailingEnd::Writing:
        return kind == Kind::Raw ? QStringLiteral("Stream write error") : QString(reason);
    }
    return {};
}

void PrintTo(const FileFault& fault, std::ostream* out) {
    *out << fault.name;
}

// Fields left out take the defaults of FileFault: a 4 x 2 picture, no earlier outputs, no good
// file. ReadOnlyOutput depends on `earlierOutputs`, because provoke() changes the mode of an
// output that must already exist. FullDisk needs its larger picture, as a 4 x 2 output would fit
// under the limit and the run would succeed.
std::vector<FileFault> fileFaults() {
    using enum Provocation;
    return {
        {.name = "MissingSource",
         .provocation = DeleteSource,
         .drivers = Drivers::Both,
         .failingEnd = FailingEnd::Source,
         .errnoValue = ENOENT,
         .reason = "File not found",
         .besideAGoodFile = true},
        {.name = "UnreadableSource",
         .provocation = LockSource,
         .drivers = Drivers::Both,
         .failingEnd = FailingEnd::Source,
         .errnoValue = EACCES,
         .reason = "File access denied",
         .permissionsApply = true,
         .besideAGoodFile = true},
        {.name = "ReadOnlySourceFolder",
         .provocation = ReadOnlySourceFolder,
         .drivers = Drivers::Both,
         .failingEnd = FailingEnd::Output,
         .errnoValue = EACCES,
         .reason = "File access denied",
         .permissionsApply = true,
         .earlierOutputs = true},
        {.name = "ReadOnlyOutputFolder",
         .provocation = ReadOnlyOutputFolder,
         .drivers = Drivers::ConverterOnly,
         .failingEnd = FailingEnd::Output,
         .errnoValue = EACCES,
         .reason = "File access denied",
         .permissionsApply = true,
         .earlierOutputs = true},
        {.name = "ReadOnlyOutput",
         .provocation = ReadOnlyOutput,
         .drivers = Drivers::Both,
         .failingEnd = FailingEnd::Output,
         .errnoValue = EACCES,
         .reason = "File access denied",
         .permissionsApply = true,
         .earlierOutputs = true},
        {.name = "OutputFolderMovedAway",
         .provocation = MoveFolderAway,
         .drivers = Drivers::WindowOnly,
         .failingEnd = FailingEnd::Output,
         .errnoValue = ENOENT,
         .reason = "Invalid filename"},
        {.name = "OutputFolderBelowAFile",
         .provocation = FileInPlaceOfOutputFolder,
         .drivers = Drivers::ConverterOnly,
         .failingEnd = FailingEnd::Output,
         .errnoValue = ENOTDIR,
         .reason = "Invalid filename"},
        // 64 x 64 pixels: a 12,342-byte BMP output, an 8,704-byte RAW output.
        {.name = "FullDisk",
         .provocation = FileSizeLimit,
         .drivers = Drivers::Both,
         .failingEnd = FailingEnd::Writing,
         .errnoValue = EFBIG,
         .reason = "Disk full",
         .earlierOutputs = true,
         .width = 64,
         .height = 64},
    };
}

// Table order is kept. Passing Drivers::Both would select the shared cases only, not the whole
// table.
std::vector<FileFault> fileFaultsOf(Drivers driver) {
    std::vector<FileFault> faults = fileFaults();
    std::erase_if(faults, [driver](const FileFault& fault) { return !fault.runsIn(driver); });
    return faults;
}

namespace {

const QByteArray blockerBytes = QByteArrayLiteral("a file where a folder would go");
// Below the size of both 64 x 64 outputs, 12,342 and 8,704 bytes, so writing starts and then
// breaks off midway.
constexpr rlim_t fullDiskAfter = 4096;

} // namespace

// `root` must not yet contain pics, so each scene needs a fresh folder. The order matters: sources
// first, then the redirected output paths, then the earlier outputs written to those final paths.
FaultScene::FaultScene(const FileFault& fault, Kind kind, const QString& root)
    : fault_(fault), kind_(kind), root_(root) {
    if (!QDir(root_).mkdir(QStringLiteral("pics")))
        throw std::runtime_error("cannot make the folder pics in " + root_.toStdString());
    failing_ = makeSource(kind_, pics(), QStringLiteral("failing"), fault_.width, fault_.height);
    if (fault_.besideAGoodFile)
        good_ = makeSource(kind_, pics(), QStringLiteral("good"), fault_.width, fault_.height);
    if (fault_.provocation == Provocation::ReadOnlyOutputFolder) {
        outputFolder_ = root_ + QStringLiteral("/out");
        if (!QDir().mkdir(outputFolder_))
            throw std::runtime_error("cannot make " + outputFolder_.toStdString());
    } else if (fault_.provocation == Provocation::FileInPlaceOfOutputFolder) {
        // The folder is only named here, not made: its parent becomes a plain file in provoke(),
        // and once remedy() removes that file the converter can create the folder.
        outputFolder_ = root_ + QStringLiteral("/blocker/out");
    }
    // Only the failing source's outputs are redirected; a good source keeps its outputs in pics,
    // so no table entry combines a good file with a separate output folder.
    if (!outputFolder_.isEmpty())
        for (QString& output : failing_.outputs)
            output = outputFolder_ + QLatin1Char('/') + QFileInfo(output).fileName();
    if (fault_.earlierOutputs)
        putEarlierOutputs(failing_);
}

// An exception leaving a destructor would end the process, so a failed undo is reported as a test
// failure instead. Undoing here also gives a read-only folder its mode back before the temporary
// folder around it is deleted.
FaultScene::~FaultScene() {
    try {
        remedy();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "cannot undo the fault " << fault_.name << ": " << error.what();
    }
}

QString FaultScene::pics() const {
    return root_ + QStringLiteral("/pics");
}

// Call it after construction has written everything: a 64 x 64 RAW source alone is 8,704 bytes and
// would not fit under the file-size limit.
void FaultScene::provoke() {
    switch (fault_.provocation) {
    case Provocation::DeleteSource:
        if (!QFile::remove(failing_.path))
            throw std::runtime_error("cannot remove " + failing_.path.toStdString());
        break;
    case Provocation::LockSource:
        permission_ = std::make_unique<PermissionGuard>(failing_.path, 0);
        break;
    case Provocation::ReadOnlySourceFolder:
        // 0555 still allows listing and reading, so the source opens and the fault shows only when
        // an output is to be created.
        permission_ = std::make_unique<PermissionGuard>(pics(), 0555);
        break;
    case Provocation::ReadOnlyOutputFolder:
        permission_ = std::make_unique<PermissionGuard>(outputFolder_, 0555);
        break;
    case Provocation::ReadOnlyOutput:
        // The folder stays writable and so does a second output, the mask; expectEarlierOutputs()
        // checks that this one is left alone too.
        permission_ = std::make_unique<PermissionGuard>(failing_.outputs.first(), 0444);
        break;
    case Provocation::MoveFolderAway:
        if (!QDir().rename(pics(), root_ + QStringLiteral("/moved")))
            throw std::runtime_error("cannot move " + pics().toStdString());
        break;
    case Provocation::FileInPlaceOfOutputFolder:
        testing_support::writeBytes(root_ + QStringLiteral("/blocker"), blockerBytes);
        break;
    case Provocation::FileSizeLimit:
        sizeLimit_ = std::make_unique<fault_support::FileSizeLimit>(fullDiskAfter);
        break;
    }
    provoked_ = true;
}

void FaultScene::remedy() {
    if (!provoked_)
        return;
    // Cleared before the work, so if a step below throws, the destructor does not try the same
    // undo again.
    provoked_ = false;
    // The guards go first, so that the steps below run without the fault's restrictions. For the
    // provocations that end in the default branch, this is the whole remedy.
    permission_.reset();
    sizeLimit_.reset();
    switch (fault_.provocation) {
    case Provocation::DeleteSource:
        // The result is dropped because the same stem and size give the path and contents that
        // `failing_` already describes.
        makeSource(kind_, pics(), QStringLiteral("failing"), fault_.width, fault_.height);
        break;
    case Provocation::MoveFolderAway:
        if (!QDir().rename(root_ + QStringLiteral("/moved"), pics()))
            throw std::runtime_error("cannot move back " + pics().toStdString());
        break;
    case Provocation::FileInPlaceOfOutputFolder:
        if (!QFile::remove(root_ + QStringLiteral("/blocker")))
            throw std::runtime_error("cannot remove the blocker in " + root_.toStdString());
        break;
    default:
        break;
    }
}

// Must run between provoke() and remedy(), as the expected lists describe the folders with the
// fault still in place. Whole listings are compared, so one stray file under any name fails the
// check.
void FaultScene::expectFailedRun(const QStringList& driverFiles) const {
    SCOPED_TRACE(fault_.name);
    if (good_)
        fault_support::expectConverted(kind_, *good_);
    if (fault_.earlierOutputs)
        expectEarlierOutputs(failing_);

    const bool moved = fault_.provocation == Provocation::MoveFolderAway;
    QStringList rootEntries = driverFiles;
    rootEntries.append(moved ? QStringLiteral("moved") : QStringLiteral("pics"));
    if (fault_.provocation == Provocation::ReadOnlyOutputFolder)
        rootEntries.append(QStringLiteral("out"));
    if (fault_.provocation == Provocation::FileInPlaceOfOutputFolder)
        rootEntries.append(QStringLiteral("blocker"));
    rootEntries.sort();
    EXPECT_EQ(filesIn(root_), rootEntries);

    QStringList inSourceFolder;
    if (fault_.provocation != Provocation::DeleteSource)
        inSourceFolder.append(failing_.path);
    // With a separate output folder the earlier outputs lie there, and are checked further down.
    // Otherwise a RAW case such as ReadOnlySourceFolder expects the source, its BMP and its mask
    // BMP in pics.
    if (fault_.earlierOutputs && outputFolder_.isEmpty())
        inSourceFolder += failing_.outputs;
    if (good_)
        inSourceFolder += QStringList{good_->path} + good_->outputs;
    EXPECT_EQ(filesIn(moved ? root_ + QStringLiteral("/moved") : pics()), namesOf(inSourceFolder));
    // The failed run must not have recreated the folder at its old place.
    if (moved) {
        EXPECT_FALSE(QFileInfo::exists(pics()));
    }
    if (fault_.provocation == Provocation::ReadOnlyOutputFolder) {
        EXPECT_EQ(filesIn(outputFolder_), namesOf(failing_.outputs));
    }
    if (fault_.provocation == Provocation::FileInPlaceOfOutputFolder) {
        // The blocker must still be the same plain file, not replaced or written to.
        EXPECT_EQ(testing_support::readBytes(root_ + QStringLiteral("/blocker")), blockerBytes);
    }
}

void FaultScene::expectConverted() const {
    SCOPED_TRACE(fault_.name);
    if (good_)
        fault_support::expectConverted(kind_, *good_);
    // The qualified name is needed, since the member function of the same name hides the free one.
    // Outputs are looked up where the constructor redirected them.
    fault_support::expectConverted(kind_, failing_);
}

} // namespace fault_support
