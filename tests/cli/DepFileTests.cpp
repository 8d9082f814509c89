// --depfile: the make/Ninja rule of a run, written only when the run succeeds.
#include "CliHarness.h"

#include <QImage>

using namespace cli_testing;

namespace {

// QImage::save does not create folders, so the parent folders are made first. The ASSERT needs a
// void function and leaves only this helper: after a failed save the calling test runs on, already
// marked as failed.
void savePicture(const CliFolder& folder, const QString& name) {
    QDir().mkpath(QFileInfo(folder.path(name)).absolutePath());
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    ASSERT_TRUE(picture.save(folder.path(name))) << name.toStdString();
}

// Paths are relative to the case's own folder. `rule` is the whole expected file, compared byte
// for byte, so the order of targets and inputs and every line continuation count.
struct RuleCase {
    const char* what;
    QStringList pictures; // made before the run
    QStringList arguments;
    QByteArray rule;
};

} // namespace

// A folder is listed as an input because a mask file added later changes the folder's time and
// must cause a new run. In the first case "my art" ends the list: the outputs and x.d go to "out
// dir", so writing them leaves the time of "my art" alone.
TEST(DepFile, IsOneRuleOfEveryOutputWithItsInputsMasksAndFolders) {
    const RuleCase cases[] = {
        {"spaces, # and $ escaped; the mask found in another letter case; one rule",
         {"my art/a b.png", "my art/a b_MASK.PNG", "my art/c$#.png"},
         {"-f", "c", "-o", "out dir", "--depfile", "out dir/x.d", "my art/a b.png",
          "my art/c$#.png"},
         "out\\ dir/a_b.h \\\n out\\ dir/a_b.c \\\n out\\ dir/c.h \\\n out\\ dir/c.c: \\\n"
         " my\\ art/a\\ b.png \\\n my\\ art/a\\ b_MASK.PNG \\\n my\\ art/c$$\\#.png \\\n"
         " my\\ art\n"
         "\nmy\\ art/a\\ b.png:\n\nmy\\ art/a\\ b_MASK.PNG:\n\nmy\\ art/c$$\\#.png:\n"},
        {"outputs beside the picture: its folder would always be newer, so it is left out",
         {"art/logo.png"},
         {"--depfile", "logo.d", "art/logo.png"},
         "art/logo.RAW: \\\n art/logo.png\n\nart/logo.png:\n"},
        {"the dependency file in the pictures' folder leaves it out too",
         {"art/logo.png"},
         {"-o", "out", "--depfile", "art/logo.d", "art/logo.png"},
         "out/logo.RAW: \\\n art/logo.png\n\nart/logo.png:\n"},
        {"--no-mask looks for no mask file, so no folder",
         {"art/logo.png", "art/logo_mask.png"},
         {"--no-mask", "-f", "h", "-o", "out", "--depfile", "out/logo.d", "art/logo.png"},
         "out/logo.h: \\\n art/logo.png\n\nart/logo.png:\n"},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case keeps a mask picture of one case from being found by the
        // next.
        CliFolder folder;
        for (const QString& picture : c.pictures)
            savePicture(folder, picture);
        ASSERT_TRUE(succeeded(folder.run(c.arguments)));
        // The option must stand as a word of its own here. With "--depfile=x" indexOf would give
        // -1, and the first argument would be read as the path.
        const QString depFile = c.arguments[c.arguments.indexOf("--depfile") + 1];
        EXPECT_EQ(folder.read(depFile), c.rule);
    }
}

TEST(DepFile, RawInputsDependOnThemselvesAlone) {
    CliFolder folder;
    // Two pixels of 2 bytes each, then one mask byte. The mask plane is why the rule has a second
    // target, the _mask.BMP.
    folder.write("in/dump(2x1).raw", bytesOf({0xF8, 0x00, 0x07, 0xE0, 0x80}));
    ASSERT_TRUE(succeeded(folder.run({"-o", "out", "--depfile", "d", "in/dump(2x1).raw"})));
    EXPECT_EQ(folder.read("d"), QByteArray("out/dump(2x1).BMP \\\n out/dump(2x1)_mask.BMP: \\\n"
                                           " in/dump(2x1).raw\n\nin/dump(2x1).raw:\n"));
}

// When an option is repeated the last one counts: the call that names other.d and then rule.d must
// still remove rule.d.
TEST(DepFile, FailedRunWritesNoneAndRemovesAStaleOne) {
    const QStringList failures[] = {
        {"-o", "out", "--depfile", "rule.d", "art/logo.png", "art/missing.png"}, // one input fails
        {"-o", "out", "--depfile", "rule.d", "--size", "0x0", "art/logo.png"},   // usage error
        // Refused command lines, wherever the fault lies among the options.
        {"--depfile", "rule.d", "--bogus", "art/logo.png"},
        {"--bogus", "--depfile=rule.d", "art/logo.png"},
        {"--depfile", "other.d", "-q", "--depfile", "rule.d", "-j"},
        {"--depfile", "rule.d", "-j", "x", "art/logo.png"},
        {"--depfile", "rule.d", "--help=1"},
        {"--depfile", "rule.d"},
    };
    for (const QStringList& arguments : failures) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        CliFolder folder;
        savePicture(folder, "art/logo.png");
        // The stale rule is put there before the run, so the check below shows a removal and not
        // just that nothing was written.
        folder.write("rule.d", "out/logo.RAW: art/logo.png\n");
        const CliRun run = folder.run(arguments);
        // The list mixes a failed input with usage errors, so the exact code is left open.
        EXPECT_NE(run.exitCode, 0);
        EXPECT_FALSE(folder.exists("rule.d"));
    }
}

TEST(DepFile, UnwritableDependencyFileFailsTheRun) {
    CliFolder folder;
    savePicture(folder, "logo.png");
    const CliRun run = folder.run({"-o", "out", "--depfile", "no/such/folder/rule.d", "logo.png"});
    EXPECT_EQ(run.exitCode, 1);
    // Has to be an ASSERT: the next check indexes the first line, which an empty list does not
    // have.
    ASSERT_EQ(run.errorLines().size(), 1);
    EXPECT_TRUE(run.errorLines()[0].startsWith("pelmaro-convert: no/such/folder/rule.d: "))
        << run.err.toStdString();
}

TEST(DepFile, NeverReplacesAFileOfTheRun) {
    // Named by mistake as an input, a mask file or an output, the dependency
    // file replaces nothing: the call is refused, and a usage error leaves the
    // input too.
    const QStringList calls[] = {
        {"--depfile", "logo.png", "logo.png"},
        {"--depfile", "logo_mask.png", "logo.png"},
        {"--depfile", "logo.RAW", "logo.png"},
        {"--depfile", "logo.png", "--size", "0x0", "logo.png"},
    };
    for (const QStringList& arguments : calls) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        CliFolder folder;
        savePicture(folder, "logo.png");
        savePicture(folder, "logo_mask.png");
        // The encoded bytes are kept, not the pixels, so even saving the same picture anew would
        // show.
        const QByteArray picture = folder.read("logo.png");
        const QByteArray mask = folder.read("logo_mask.png");
        const CliRun run = folder.run(arguments);
        // 2 is the code of a refused call, unlike the 1 of a run that fails while writing its
        // dependency file.
        EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
        EXPECT_EQ(folder.read("logo.png"), picture);
        EXPECT_EQ(folder.read("logo_mask.png"), mask);
        // No output exists either, so the refusal comes before any conversion. In the third call
        // this also shows that no rule was written under the output's name.
        EXPECT_FALSE(folder.exists("logo.RAW"));
    }
}
