// What one call of pelmaro-convert may write: inputs whose files meet are
// refused whatever their order and the number of jobs, one input's outputs are
// placed all together or not at all, and nothing temporary is ever left.
#include "CliHarness.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

using cli_testing::bytesOf;
using cli_testing::CliFolder;
using cli_testing::CliRun;
using cli_testing::succeeded;

namespace {

// A RAW file of w x h pixels with a mask plane, of bytes that tell it apart.
QByteArray rawWithMask(int width, int height, char fill) {
    // Two bytes for each pixel, then one mask bit for each, rounded up: 2 x 2 gives eight fill
    // bytes and one mask byte. The mask byte is the same in every file, so only the fill tells two
    // files of one size apart.
    return QByteArray(2 * width * height, fill) + QByteArray((width * height + 7) / 8, '\x5A');
}

// Encodes in memory, so a case can hold a whole picture file as plain bytes. The format goes to
// Qt's writer, which is how the same helper makes PNG files too.
QByteArray bmpOf(int width, int height, QRgb colour, const char* format = "BMP") {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

struct CollisionCase {
    const char* name;
    // Written afresh before each run, and compared again after it: no input may change, whether it
    // is refused or converted.
    std::vector<std::pair<QString, QByteArray>> files;
    QStringList options;
    QStringList inputs; // empty: every file of the folder, in name order
    QStringList refused; // the inputs that fail, in any order
};

void PrintTo(const CollisionCase& c, std::ostream* out) { *out << c.name; }

class Collisions : public testing::TestWithParam<CollisionCase> {};

// Every file of a folder with its bytes.
std::map<QString, QByteArray> contentsOf(const CliFolder& folder) {
    // Holds the inputs as well as the outputs. Being sorted by name, two maps compare equal
    // whatever order the files were written in.
    std::map<QString, QByteArray> contents;
    for (const QString& name : folder.files())
        contents[name] = folder.read(name);
    return contents;
}

// Takes what stands between the first and second colon: "pelmaro-convert: a(2x2).raw: ..." gives
// "a(2x2).raw". A case must therefore not use an input with a colon in its name. The list is
// sorted because the order of the lines changes with the order of the inputs.
QStringList failedInputs(const CliRun& run) {
    QStringList inputs;
    for (const QString& line : run.errorLines())
        inputs.append(line.section(u':', 1, 1).trimmed());
    inputs.sort();
    return inputs;
}

TEST_P(Collisions, RefuseTheSameInputsAndWriteTheSameFilesInAnyOrderAndWithAnyJobs) {
    const CollisionCase& c = GetParam();
    // The first of the four runs (-j1, inputs as listed) sets the result that the other three must
    // repeat byte for byte.
    std::optional<std::map<QString, QByteArray>> firstResult;
    for (const bool reversed : {false, true})
        for (const char* jobs : {"-j1", "-j2"}) {
            // Each run needs its own folder: outputs left by the run before would be taken as
            // inputs where the case names none, and could hide a file that this run failed to
            // write.
            CliFolder folder;
            for (const auto& [name, bytes] : c.files)
                folder.write(name, bytes);
            // Listed before the run, so "every file" means the case's own files and not what the
            // converter adds.
            QStringList inputs = c.inputs.isEmpty() ? folder.files() : c.inputs;
            if (reversed)
                std::reverse(inputs.begin(), inputs.end());
            const CliRun run = folder.run(c.options + QStringList{"-q", jobs} + inputs);
            const std::string label = std::string(jobs) + (reversed ? " reversed" : "");
            ASSERT_TRUE(run.finished && !run.crashed) << label;
            QStringList expected = c.refused;
            expected.sort();
            EXPECT_EQ(failedInputs(run), expected) << label << ": " << run.err.toStdString();
            EXPECT_EQ(run.exitCode, expected.isEmpty() ? 0 : 1) << label;
            const std::map<QString, QByteArray> result = contentsOf(folder);
            // An input that has vanished fails here as well, since at() throws for a missing name.
            for (const auto& [name, bytes] : c.files)
                EXPECT_EQ(result.at(name), bytes) << label << ": the input " << name.toStdString()
                                                  << " changed";
            if (!firstResult)
                firstResult = result;
            else
                EXPECT_TRUE(result == *firstResult) << label << ": other files or bytes";
        }
}

// The last argument turns each case's name into part of the test's name, so the names must be
// unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Call, Collisions,
    testing::Values(
        // Both would write a(2x2)_mask.BMP: the picture's mask and the mask's picture.
        CollisionCase{"TwoInputsWritingOneMask",
                      {{"a(2x2).raw", rawWithMask(2, 2, '\x11')},
                       {"a(2x2)_mask.raw", rawWithMask(2, 2, '\x22')}},
                      {},
                      {"a(2x2).raw", "a(2x2)_mask.raw"},
                      {"a(2x2).raw", "a(2x2)_mask.raw"}},
        // b's mask picture would replace another input.
        CollisionCase{"AMaskOutputThatIsAnotherInput",
                      {{"b(2x2).raw", rawWithMask(2, 2, '\x11')},
                       {"b(2x2)_mask.BMP", bmpOf(2, 2, qRgb(0, 0, 0))}},
                      {},
                      {"b(2x2).raw", "b(2x2)_mask.BMP"},
                      {"b(2x2).raw"}},
        // c_mask.raw would write c_mask.BMP, the mask file c.bmp looks for.
        CollisionCase{"AnOutputThatAnotherInputWouldTakeAsItsMask",
                      {{"c.bmp", bmpOf(2, 2, qRgb(255, 0, 0))},
                       {"c_mask.raw", rawWithMask(2, 2, '\x00')}},
                      {"--size", "2x2"},
                      {"c.bmp", "c_mask.raw"},
                      {"c_mask.raw"}},
        // pelmaro-convert * in a folder that holds an earlier run's outputs.
        CollisionCase{"EveryFileOfAFolderHoldingAnEarlierRunsOutputs",
                      {{"logo(2x2).raw", rawWithMask(2, 2, '\x33')},
                       {"logo(2x2).BMP", bmpOf(2, 2, qRgb(1, 2, 3))},
                       {"logo(2x2)_mask.BMP", bmpOf(2, 2, qRgb(0, 0, 0))},
                       {"pic.png", bmpOf(2, 2, qRgb(9, 9, 9), "PNG")},
                       {"pic.RAW", rawWithMask(2, 2, '\x44')}},
                      {},
                      {},
                      {"logo(2x2).raw", "pic.RAW", "pic.png"}},
        // One file given twice writes its outputs once, or rather not at all.
        CollisionCase{"OneFileUnderTwoNames",
                      {{"d(2x2).raw", rawWithMask(2, 2, '\x55')}},
                      {},
                      {"d(2x2).raw", "./d(2x2).raw"},
                      {"d(2x2).raw", "./d(2x2).raw"}}),
    [](const testing::TestParamInfo<CollisionCase>& info) { return info.param.name; });

// Files whose names start with "." are the temporary files of a write.
QStringList temporaryFilesIn(const CliFolder& folder) {
    // Matches a dot at the start of the path or right after a slash, so "out/.x" counts and
    // "a.raw" does not.
    return folder.files().filter(QRegularExpression(QStringLiteral("(^|/)\\.")));
}

TEST(AllOrNothing, AMaskThatCannotBeWrittenTakesThePictureBack) {
    CliFolder folder;
    folder.write("m(2x2).raw", rawWithMask(2, 2, '\x66'));
    folder.write("m(2x2).BMP", "an earlier picture");
    // A folder under the mask's name cannot be replaced by a file, so the mask is bound to fail
    // while nothing stands in the way of the picture.
    ASSERT_TRUE(QDir(folder.root()).mkdir("m(2x2)_mask.BMP"));
    const CliRun run = folder.run({"m(2x2).raw"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errorLines().size(), 1);
    // The earlier file must be back with its old bytes; a picture that is merely absent would not
    // do.
    EXPECT_EQ(folder.read("m(2x2).BMP"), "an earlier picture");
    EXPECT_EQ(temporaryFilesIn(folder), QStringList());
}

TEST(AllOrNothing, ADiskThatFillsBeforeTheMaskLeavesNoPicture) {
    // A PNG picture of one colour is small, its mask of stripes is not: a file
    // size limit between the two lets the picture be written and stops the mask.
    CliFolder folder;
    const int width = 64, height = 64;
    QByteArray file(2 * width * height, '\0');
    // One mask bit for each pixel makes 512 bytes. As 37 is odd, the low byte runs through all 256
    // values (0, 37, 74, 111, ...) before it repeats, which leaves PNG compression little to gain,
    // while the pixels are all zero.
    for (int i = 0; i < width * height / 8; ++i)
        file.append(static_cast<char>((i * 37) & 0xFF));
    folder.write("n(64x64).raw", file);
    folder.write("n(64x64).PNG", "an earlier picture");
    // A run without a limit, into a folder of its own, measures both files, so the limit below
    // follows the PNG encoder at hand instead of fixed sizes.
    const CliRun free = folder.run({"-f", "png", "-o", "sizes", "n(64x64).raw"});
    ASSERT_TRUE(succeeded(free));
    const qint64 picture = QFileInfo(folder.path("sizes/n(64x64).PNG")).size();
    const qint64 mask = QFileInfo(folder.path("sizes/n(64x64)_mask.PNG")).size();
    // Without this order no limit could let the picture through and stop the mask.
    ASSERT_LT(picture, mask);
    // Halfway between the two: sizes of 100 and 500 bytes would give 300, enough for the picture
    // and too little for the mask.
    const rlim_t limit = static_cast<rlim_t>((picture + mask) / 2);
    const CliRun run = folder.run({"-f", "png", "n(64x64).raw"}, [limit] {
        // Sets the soft and the hard limit alike, so an ordinary process cannot raise it again. It
        // has to bind the converter alone, as the test itself still writes files.
        const rlimit size{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &size);
    });
    EXPECT_EQ(run.exitCode, 1);
    // A write past the limit raises SIGXFSZ, which ends a process by default. This line can only
    // appear if the converter outlives the signal and reports the error of the failed write.
    EXPECT_EQ(run.errorLines(), QStringList({"pelmaro-convert: n(64x64).raw: File too large"}));
    EXPECT_EQ(folder.read("n(64x64).PNG"), "an earlier picture");
    EXPECT_FALSE(folder.exists("n(64x64)_mask.PNG"));
    EXPECT_EQ(temporaryFilesIn(folder), QStringList());
}

TEST(AllOrNothing, AFailedWriteGivesTheSystemsReasonForEveryKindOfOutput) {
    CliFolder folder;
    folder.write("a(1x1).raw", bytesOf({1, 2}));
    folder.write("b.png", bmpOf(1, 1, qRgb(1, 2, 3), "PNG"));
    // A path that leads through a regular file fails for every user, root included, which a folder
    // without write permission would not.
    folder.write("blocker", "a file where the output folder should be");
    for (const char* format : {"bmp", "png", "c"}) {
        const CliRun run = folder.run({"-f", format, "-o", "blocker", "a(1x1).raw", "b.png"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.errorLines(), QStringList({"pelmaro-convert: a(1x1).raw: Not a directory",
                                                 "pelmaro-convert: b.png: Not a directory"}))
            << format;
    }
}

// Kills a conversion of a large RAW file part way, at several moments.
void killMidway(const QString& folderPath) {
    const int width = 2048, height = 2048;
    QFile file(folderPath + "/big(2048x2048).raw");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Growing an empty file fills it with zeros without writing them one by one: 8388608 pixel
    // bytes and 524288 mask bytes. The mask needs no rounding up, as the pixel count is a multiple
    // of 8.
    ASSERT_TRUE(file.resize(qint64(2) * width * height + (width * height) / 8));
    file.close();
    // Where a delay strikes depends on the machine: before any output is open, during a write or
    // after the end. All are fine, as only names with a leading dot are checked. The runs share
    // one folder, so finished outputs of an earlier round may be there.
    for (const int afterMs : {5, 20, 60, 150}) {
        QProcess process;
        process.setWorkingDirectory(folderPath);
        process.start(QStringLiteral(PELMARO_CONVERT_PATH), {"-q", "big(2048x2048).raw"});
        ASSERT_TRUE(process.waitForStarted());
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        // SIGKILL cannot be caught, so the converter gets no chance to tidy up. Waiting for its
        // end keeps the listing below from racing with a process that is still writing.
        process.waitForFinished();
        // Without QDir::Hidden the listing would leave out names that start with a dot, and the
        // check would pass whatever was there.
        const QStringList left = QDir(folderPath).entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : left)
            EXPECT_FALSE(name.startsWith(u'.')) << "left after " << afterMs << " ms: "
                                                << name.toStdString();
    }
}

TEST(NoTemporaryFile, IsLeftByAKilledRunOnDiskOrInMemory) {
    CliFolder onDisk;
    killMidway(onDisk.root());
    // A file system in memory may treat temporary files differently from one on disk, so it gets
    // its own round where it exists and can be written.
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
        QTemporaryDir inMemory(QStringLiteral("/dev/shm/pelmaro-XXXXXX"));
        ASSERT_TRUE(inMemory.isValid());
        killMidway(inMemory.path());
    }
}

TEST(OnlyRegularFiles, PipesDevicesAndFoldersAreRefusedAtOnce) {
    CliFolder folder;
    // Opening a pipe for reading normally blocks until someone writes to it, and nobody does here,
    // so a converter that simply opened its input would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.path("pipe(4x4).raw")).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.path("pipe.bmp")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(folder.root()).mkdir("folder(4x4).raw"));
    folder.write("p.bmp", bmpOf(2, 2, qRgb(1, 2, 3)));
    // Here the picture is sound and its mask file is the pipe, so the check has to cover files
    // that the converter finds by itself, not just those named in the call.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.path("p_mask.bmp")).constData(), 0600), 0);
    folder.write("q.png", bmpOf(2, 2, qRgb(1, 2, 3), "PNG"));
    ASSERT_TRUE(QDir(folder.root()).mkdir("q_mask.png"));
    QElapsedTimer timer;
    timer.start();
    const CliRun run = cli_testing::runConvert(
        {"-q", "pipe(4x4).raw", "pipe.bmp", "folder(4x4).raw", "/dev/null", "p.bmp", "q.png"},
        folder.root(), {}, 10000);
    EXPECT_TRUE(run.finished);
    // One time bound for all six inputs together, in milliseconds: a single blocking open is
    // enough to break it.
    EXPECT_LT(timer.elapsed(), 5000);
    const QStringList lines = run.errorLines();
    // One line for each input, in the order of the call, which the indexes below rely on.
    ASSERT_EQ(lines.size(), 6) << run.err.toStdString();
    // One text, whatever the kind of input the name says.
    EXPECT_EQ(lines.mid(0, 4),
              QStringList({"pelmaro-convert: pipe(4x4).raw: File access denied",
                           "pelmaro-convert: pipe.bmp: File access denied",
                           "pelmaro-convert: folder(4x4).raw: File access denied",
                           "pelmaro-convert: /dev/null: File access denied"}));
    EXPECT_TRUE(lines[4].contains("p_mask.bmp")) << lines[4].toStdString();
    EXPECT_TRUE(lines[5].contains("q_mask.png")) << lines[5].toStdString();
    // A mask that cannot be read must not lead to a conversion without it, so neither picture gets
    // a RAW file.
    EXPECT_FALSE(folder.exists("p.RAW"));
    EXPECT_FALSE(folder.exists("q.RAW"));
}

TEST(MaskFiles, ABrokenMaskFileIsNamed) {
    CliFolder folder;
    folder.write("mk_a.bmp", bmpOf(4, 4, qRgb(1, 2, 3)));
    // The whole file is 102 bytes: 54 of headers and four rows of 12. Cut at 60 it keeps its
    // headers and two pixels, so the damage shows only when the pixels are read.
    folder.write("mk_a_mask.bmp", bmpOf(4, 4, qRgb(0, 0, 0)).left(60));
    const CliRun run = folder.run({"mk_a.bmp"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errorLines(),
              QStringList({"pelmaro-convert: mk_a.bmp: mask mk_a_mask.bmp: Bitmap image is not "
                           "valid"}));
}

} // namespace
