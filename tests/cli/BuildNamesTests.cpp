// What a build system asks of pelmaro-convert: --print-names tells each
// input's identifier, mask file and outputs without converting, names that
// clash are refused (also when they differ in letter case alone), and a
// conversion that gives the same bytes leaves its outputs untouched.
#include "CliHarness.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

using cli_testing::CliFolder;
using cli_testing::CliRun;
using cli_testing::succeeded;

namespace {

void savePng(const CliFolder& folder, const QString& name, QRgb colour) {
    QDir().mkpath(QFileInfo(folder.path(name)).absolutePath());
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.fill(colour);
    ASSERT_TRUE(picture.save(folder.path(name), "PNG"));
}

struct NamesCase {
    const char* name;
    QStringList options;
    QStringList expected; // with "@" for the folder
};

void PrintTo(const NamesCase& c, std::ostream* out) { *out << c.name; }

class PrintNames : public testing::TestWithParam<NamesCase> {};

TEST_P(PrintNames, TellsIdentifierMaskFileAndOutputsAndWritesNothing) {
    const NamesCase& c = GetParam();
    CliFolder folder;
    savePng(folder, "art/logo.png", qRgb(1, 2, 3));
    savePng(folder, "art/LOGO_MASK.png", qRgb(0, 0, 0));
    savePng(folder, "art/7-seg (4x2).png", qRgb(4, 5, 6));
    const QStringList before = folder.files();
    QStringList options = c.options;
    options.replaceInStrings(QStringLiteral("@"), folder.root());
    const CliRun run = folder.run(options + QStringList{"art/logo.png", "art/7-seg (4x2).png"});
    ASSERT_TRUE(succeeded(run));
    QStringList expected;
    for (const QString& line : c.expected)
        expected << QString(line).replace(u'@', folder.root());
    EXPECT_EQ(run.outputLines(), expected);
    EXPECT_EQ(folder.files(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PrintNames,
    testing::Values(
        NamesCase{"c",
                  {"--print-names", "-f", "c", "-o", "out"},
                  {"art/logo.png\tlogo\tart/LOGO_MASK.png\tout/logo.h\tout/logo.c",
                   "art/7-seg (4x2).png\timg_7_seg\t\tout/img_7_seg.h\tout/img_7_seg.c"}},
        NamesCase{"h beside the sources, without masks",
                  {"-f", "h", "--no-mask", "--print-names"},
                  {"art/logo.png\tlogo\t\tart/logo.h", "art/7-seg (4x2).png\timg_7_seg\t\t"
                                                       "art/img_7_seg.h"}},
        NamesCase{"RAW files",
                  {"--print-names", "-o", "@/raw"},
                  {"art/logo.png\t\tart/LOGO_MASK.png\t@/raw/logo.RAW",
                   "art/7-seg (4x2).png\t\t\t@/raw/7-seg (4x2).RAW"}}),
    [](const testing::TestParamInfo<NamesCase>& info) { return std::to_string(info.index); });

// Inputs that would be refused get the conversion's error line, naming both
// files of a clash whatever their order; the others are still printed.
TEST(PrintNames, RefusesWhatTheConversionRefuses) {
    struct Case {
        QStringList inputs;
        QStringList lines;
        QStringList errors;
    };
    const Case cases[] = {
        {{"a/ok.png", "b/ok.png", "logo.png"},
         {"logo.png\tlogo\t\tout/logo.h\tout/logo.c"},
         {"pelmaro-convert: a/ok.png: would write \"out/ok.h\", which \"b/ok.png\" writes too",
          "pelmaro-convert: b/ok.png: would write \"out/ok.h\", which \"a/ok.png\" writes too"}},
        // One identifier, or two differing in letter case alone: both inputs
        // are refused, in either order.
        {{"Logo.png", "logo.png", "x.png"},
         {"x.png\tx\t\tout/x.h\tout/x.c"},
         {"pelmaro-convert: Logo.png: its identifier \"Logo\" differs only in letter case from "
          "\"logo\" of \"logo.png\"",
          "pelmaro-convert: logo.png: its identifier \"logo\" differs only in letter case from "
          "\"Logo\" of \"Logo.png\""}},
        {{"logo.png", "Logo.png"},
         {},
         {"pelmaro-convert: logo.png: its identifier \"logo\" differs only in letter case from "
          "\"Logo\" of \"Logo.png\"",
          "pelmaro-convert: Logo.png: its identifier \"Logo\" differs only in letter case from "
          "\"logo\" of \"logo.png\""}},
    };
    for (const Case& c : cases) {
        CliFolder folder;
        for (const QString& input : c.inputs)
            savePng(folder, input, qRgb(7, 8, 9));
        const QStringList before = folder.files();
        const CliRun run = folder.run(QStringList{"--print-names", "-f", "c", "-o", "out"} + c.inputs);
        EXPECT_EQ(run.exitCode, 1) << c.inputs.join(' ').toStdString();
        EXPECT_EQ(run.outputLines(), c.lines);
        EXPECT_EQ(run.errorLines(), c.errors);
        EXPECT_EQ(folder.files(), before);
    }
    CliFolder folder;
    const CliRun run = folder.run({"--print-names", "--depfile", "x.d", "logo.png"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.startsWith("pelmaro-convert: bad --depfile: --print-names writes no file\n"))
        << run.err.toStdString();
}

// The conversion itself refuses identifiers that differ in letter case alone:
// their macros (LOGO_WIDTH, ...) would be one.
TEST(PrintNames, IdentifiersOfOneSpellingInTwoCasesAreBothRefused) {
    for (const QStringList& inputs : {QStringList{"Logo.png", "logo.png"}, QStringList{"logo.png", "Logo.png"}}) {
        CliFolder folder;
        savePng(folder, "Logo.png", qRgb(1, 1, 1));
        savePng(folder, "logo.png", qRgb(2, 2, 2));
        const CliRun run = folder.run(QStringList{"-f", "h"} + inputs);
        EXPECT_EQ(run.exitCode, 1);
        QStringList expected{"pelmaro-convert: Logo.png: its identifier \"Logo\" differs only in "
                             "letter case from \"logo\" of \"logo.png\"",
                             "pelmaro-convert: logo.png: its identifier \"logo\" differs only in "
                             "letter case from \"Logo\" of \"Logo.png\""};
        if (inputs.first() == "logo.png")
            expected.swapItemsAt(0, 1);
        EXPECT_EQ(run.errorLines(), expected);
        EXPECT_EQ(folder.files(), QStringList({"Logo.png", "logo.png"}));
    }
}

struct Stamp {
    ino_t inode = 0;
    std::int64_t seconds = 0;
    long nanoseconds = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp stampOf(const QString& path) {
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return {status.st_ino, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

// Converted again to the same bytes, every output stays the file it was (its
// time too), in each format; a changed picture replaces only the outputs whose
// bytes change: with --format c the header holds no pixel, so it stays.
TEST(SameBytes, LeaveTheOutputsAsTheyAre) {
    const struct {
        QStringList options;
        QStringList outputs;
        QStringList changedByAPixel;
    } cases[] = {
        {{"-f", "c"}, {"out/p.h", "out/p.c"}, {"out/p.c"}},
        {{"-f", "h"}, {"out/p.h"}, {"out/p.h"}},
        {{}, {"out/p.RAW"}, {"out/p.RAW"}},
    };
    for (const auto& c : cases) {
        CliFolder folder;
        savePng(folder, "p.png", qRgb(10, 20, 30));
        const QStringList arguments = c.options + QStringList{"-o", "out", "p.png"};
        ASSERT_TRUE(succeeded(folder.run(arguments)));
        std::map<QString, Stamp> before;
        std::map<QString, QByteArray> bytes;
        for (const QString& output : c.outputs) {
            before[output] = stampOf(folder.path(output));
            bytes[output] = folder.read(output);
        }
        ASSERT_TRUE(succeeded(folder.run(arguments)));
        for (const QString& output : c.outputs)
            EXPECT_EQ(stampOf(folder.path(output)), before[output]) << output.toStdString();

        savePng(folder, "p.png", qRgb(200, 20, 30));
        ASSERT_TRUE(succeeded(folder.run(arguments)));
        for (const QString& output : c.outputs) {
            const bool changes = c.changedByAPixel.contains(output);
            EXPECT_EQ(stampOf(folder.path(output)) == before[output], !changes)
                << output.toStdString();
            EXPECT_EQ(folder.read(output) == bytes[output], !changes) << output.toStdString();
        }
        QStringList all = c.outputs + QStringList{"p.png"};
        all.sort();
        EXPECT_EQ(folder.files(), all); // nothing temporary left
    }
}

} // namespace
