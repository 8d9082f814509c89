// What a build system asks of pelmaro-convert: --print-names tells each
// input's identifier, mask file and outputs without converting,
// --print-mask-names the names of its mask files, names that clash are refused
// (also when they differ in letter case alone), and a conversion that gives
// the same bytes leaves its outputs untouched.
#include "CliHarness.h"

#include <QFile>
#include <QImage>
#include <clocale>
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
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

// --- mask file names -------------------------------------------------------------

// Whether the glob pattern matches the name byte by byte, as CMake's
// file(GLOB) and fnmatch in the C locale read it.
bool globMatches(const QByteArray& pattern, const QString& name) {
    const std::string locale = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C");
    const bool matches = fnmatch(pattern.constData(), name.toUtf8().constData(), FNM_PATHNAME) == 0;
    std::setlocale(LC_CTYPE, locale.c_str());
    return matches;
}

// The tab-separated fields of the one line printed, as bytes: a pattern
// need not be UTF-8 (it may bracket the bytes of two forms of a letter).
QList<QByteArray> onlyLineFields(const CliRun& run) {
    EXPECT_TRUE(run.out.endsWith('\n') && run.out.count('\n') == 1) << run.out.toStdString();
    return run.out.chopped(1).split('\t');
}

struct MaskNameCase {
    QString picture;
    QString file; // beside it
    bool taken;
};

// The cases of tests/data/mask-names.txt, which the CMake package's test
// builds too.
std::vector<MaskNameCase> maskNameCases() {
    QFile table(QStringLiteral(PELMARO_TEST_DATA_DIR "/mask-names.txt"));
    EXPECT_TRUE(table.open(QIODevice::ReadOnly));
    std::vector<MaskNameCase> cases;
    for (const QString& line : QString::fromUtf8(table.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u'\t');
        EXPECT_EQ(fields.size(), 4) << line.toStdString();
        if (fields.size() == 4)
            cases.push_back({fields[0], fields[1], fields[2] == QStringLiteral("taken")});
    }
    EXPECT_GE(cases.size(), 4u);
    return cases;
}

// Outside ASCII too, --print-mask-names lists a file beside the picture when
// the conversion takes it as the mask file and only then, its pattern matches
// the file's name and the plain one whatever is there, and --print-names names
// the same mask file.
TEST(PrintMaskNames, ListsTheMaskFilesTheConversionTakes) {
    for (const MaskNameCase& c : maskNameCases()) {
        SCOPED_TRACE((c.picture + " beside " + c.file).toStdString());
        CliFolder folder;
        savePng(folder, "art/" + c.picture, qRgb(10, 20, 30));
        const QString stem = c.picture.left(c.picture.lastIndexOf(u'.'));
        const QString plainMask = "art/" + stem + "_mask" + c.picture.mid(stem.size());
        // Before the file is there: the pattern alone.
        CliRun run = folder.run({"--print-mask-names", "art/" + c.picture});
        ASSERT_TRUE(succeeded(run));
        QList<QByteArray> fields = onlyLineFields(run);
        ASSERT_EQ(fields.size(), 2);
        EXPECT_EQ(fields[0], ("art/" + c.picture).toUtf8());
        const QByteArray pattern = fields[1];
        EXPECT_TRUE(globMatches(pattern, plainMask)) << pattern.toStdString();

        // A white mask file draws nothing: the RAW file's mask byte tells
        // whether the conversion took it (without it every pixel is drawn).
        QImage white(2, 1, QImage::Format_RGB32);
        white.fill(qRgb(255, 255, 255));
        ASSERT_TRUE(white.save(folder.path("art/" + c.file), "PNG"));
        run = folder.run({"--print-mask-names", "art/" + c.picture});
        ASSERT_TRUE(succeeded(run));
        const QString taken = c.taken ? "art/" + c.file : QString();
        QList<QByteArray> expected{pattern};
        if (c.taken)
            expected.append(taken.toUtf8());
        fields = onlyLineFields(run);
        EXPECT_EQ(fields.mid(1), expected);
        if (c.taken) {
            EXPECT_TRUE(globMatches(pattern, "art/" + c.file)) << pattern.toStdString();
        }
        run = folder.run({"--print-names", "art/" + c.picture});
        ASSERT_TRUE(succeeded(run));
        ASSERT_EQ(run.outputLines().size(), 1);
        EXPECT_EQ(run.outputLines().first().split(u'\t').value(2), taken);
        ASSERT_TRUE(succeeded(folder.run({"-q", "art/" + c.picture})));
        EXPECT_EQ(folder.read("art/" + stem + ".RAW").back(), c.taken ? '\x00' : '\xFF');
    }
}

TEST(PrintMaskNames, RawFilesAndNoMaskTakeNone) {
    CliFolder folder;
    savePng(folder, "a.png", qRgb(1, 2, 3));
    savePng(folder, "A_MASK.png", qRgb(0, 0, 0));
    folder.write("b(1x1).raw", QByteArray(2, '\0'));
    const QStringList before = folder.files();
    CliRun run = folder.run({"--print-mask-names", "a.png", "b(1x1).raw"});
    ASSERT_TRUE(succeeded(run));
    EXPECT_EQ(run.outputLines(),
              (QStringList{"a.png\t[Aa]_[Mm][Aa]*.[Pp][Nn][Gg]\t./A_MASK.png", "b(1x1).raw\t"}));
    run = folder.run({"--print-mask-names", "--no-mask", "a.png"});
    ASSERT_TRUE(succeeded(run));
    EXPECT_EQ(run.outputLines(), QStringList{"a.png\t"});
    EXPECT_EQ(folder.files(), before);
    const std::pair<QStringList, const char*> refusals[] = {
        {{"--print-mask-names", "--print-names", "a.png"},
         "pelmaro-convert: bad --print-mask-names: it goes without --print-names\n"},
        {{"--print-mask-names", "--depfile", "x.d", "a.png"},
         "pelmaro-convert: bad --depfile: --print-mask-names writes no file\n"},
    };
    for (const auto& [arguments, error] : refusals) {
        run = folder.run(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.startsWith(error)) << run.err.toStdString();
    }
}

} // namespace
