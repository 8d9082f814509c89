// The plan of a call names every output with its kind, and the conversion
// writes exactly those files: none more, none fewer, each holding what its
// kind says.
#include "FileConversion.h"
#include "Plan.h"
#include "TestSupport.h"

#include <QImage>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>

using pelmaro::cli::ConvertOptions;
using pelmaro::cli::InputPlan;
using pelmaro::cli::OutputKind;
using pelmaro::cli::PictureFormat;
using pelmaro::cli::PlannedOutput;
using testing_support::TemporaryFolder;

namespace {

// Short names for the table of cases at the end, where they are repeated for each input.
constexpr OutputKind Raw = OutputKind::Raw, Bmp = OutputKind::Bmp, Png = OutputKind::Png,
                     BmpMask = OutputKind::BmpMask, PngMask = OutputKind::PngMask,
                     CHeader = OutputKind::CHeader, CSource = OutputKind::CSource;

struct PlanCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must differ from case to case.
    const char* name;
    PictureFormat format;
    bool noMask;
    const char* outputFolder; // "" for beside the inputs
    // The kinds of each input's outputs, in their order.
    std::map<std::string, std::vector<OutputKind>> kinds;
};

// Prints the case by its name in failures; otherwise GoogleTest would have to write out the whole
// map of kinds.
void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.name; }

// The inputs: RAW files of 3 x 2 pixels with and without a mask plane, a
// bitmap with its mask file and a PNG picture without one.
void writeInputs(const TemporaryFolder& folder) {
    // Six pixels of two bytes make 12 bytes, and one more holds the mask plane. The size of the
    // file is what tells this input from the next one, which ends after its pixels.
    testing_support::writeFileBytes(folder.filePath("art(3x2).raw"),
                                    std::string(12, '\x12') + '\xA0');
    testing_support::writeFileBytes(folder.filePath("flat(3x2).raw"), std::string(12, '\x34'));
    // The pictures have the same 3 x 2 pixels as the RAW files, so one set of expectations on
    // sizes serves all inputs.
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(qRgb(200, 10, 60));
    ASSERT_TRUE(picture.save(QString::fromStdString(folder.filePath("pic.bmp")), "BMP"));
    ASSERT_TRUE(picture.save(QString::fromStdString(folder.filePath("icon.png")), "PNG"));
    // Black pixels make this the mask picture. Its name ties it to pic.bmp; it is not an input
    // itself, and the plan has to find it.
    picture.fill(Qt::black);
    ASSERT_TRUE(picture.save(QString::fromStdString(folder.filePath("pic_mask.bmp")), "BMP"));
}

// The plans are matched to these names by index, and each case's map is looked up by them, so a
// name added here needs an entry in every case.
const std::vector<std::string> inputNames{"art(3x2).raw", "flat(3x2).raw", "pic.bmp", "icon.png"};

// Every file under the folder, by its path from there.
std::set<std::string> filesUnder(const std::string& folder) {
    std::set<std::string> files;
    // Folders are left out, so an empty "out" doesn't count as a file. Paths keep their folder and
    // use "/", as in "out/logo.h".
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.insert(std::filesystem::relative(entry.path(), folder).generic_string());
    return files;
}

// Whether the file holds what an output of `kind` holds.
void expectKind(const InputPlan& plan, const PlannedOutput& output) {
    const std::string bytes = testing_support::fileBytes(output.path);
    // The file's name alone, for the messages; the temporary folder in front would only lengthen
    // them.
    const std::string name = output.path.substr(output.path.rfind('/') + 1);
    switch (output.kind) {
    case OutputKind::Raw: // 6 pixels, and the mask plane unless --no-mask
        // The kind doesn't say whether there is a mask, so both sizes pass: 12 bytes of pixels, or
        // 13 with the mask plane.
        EXPECT_TRUE(bytes.size() == 12 || bytes.size() == 13) << name;
        break;
    case OutputKind::Bmp:
    case OutputKind::BmpMask:
        // Only the signature is checked, which is enough to tell a bitmap from a PNG or a C text
        // under a wrong name.
        EXPECT_EQ(bytes.substr(0, 2), "BM") << name;
        break;
    case OutputKind::Png:
    case OutputKind::PngMask:
        EXPECT_EQ(bytes.substr(0, 4), "\x89PNG") << name;
        break;
    case OutputKind::CHeader:
        // The names come from the plan, so this checks that the writer used the guard, prefix and
        // identifier that were planned rather than deriving others.
        EXPECT_NE(bytes.find("#ifndef " + plan.cNames.includeGuard + '\n'), std::string::npos)
            << name;
        EXPECT_NE(bytes.find("#define " + plan.cNames.macroPrefix + "_WIDTH 3\n"),
                  std::string::npos)
            << name;
        // The space before and the "[" after keep a longer identifier that merely contains this
        // one from matching.
        EXPECT_NE(bytes.find(" " + plan.cNames.identifier + "_pixels["), std::string::npos)
            << name;
        break;
    case OutputKind::CSource: {
        // A C file is only planned along with its header. The two lie in one folder, so the
        // include names the header without a path.
        const std::string header = plan.pathOf(OutputKind::CHeader);
        EXPECT_NE(bytes.find("#include \"" + header.substr(header.rfind('/') + 1) + "\"\n"),
                  std::string::npos)
            << name;
        EXPECT_NE(bytes.find("const pelmaro_image_t " + plan.cNames.identifier + " = {"),
                  std::string::npos)
            << name;
        break;
    }
    }
}

class PlannedOutputs : public testing::TestWithParam<PlanCase> {};

// Plans the whole call first, then converts input by input, and last compares the folder with the
// plans: the names as one set, then the contents by kind.
TEST_P(PlannedOutputs, AreTheFilesTheConversionWrites) {
    const PlanCase& c = GetParam();
    TemporaryFolder folder;
    writeInputs(folder);
    ConvertOptions options;
    options.format = c.format;
    options.noMask = c.noMask;
    // Without a folder the option stays at its default. Otherwise the folder is made before the
    // call is planned.
    if (*c.outputFolder != '\0') {
        options.outputFolder = folder.filePath(c.outputFolder);
        std::filesystem::create_directory(options.outputFolder);
    }
    std::vector<std::string> inputs;
    for (const std::string& name : inputNames)
        inputs.push_back(folder.filePath(name));

    const std::vector<InputPlan> plans = pelmaro::cli::planCall(inputs, options);
    // The loop below uses one index for the plans and for inputNames, so the counts must agree
    // before it starts.
    ASSERT_EQ(plans.size(), inputs.size());
    // Starts from the files already there, the inputs and the mask file. The planned outputs are
    // added to them, so the final comparison also notices an input that was removed.
    std::set<std::string> expected = filesUnder(folder.path());
    const std::string outputFolder =
        *c.outputFolder == '\0' ? folder.path() : folder.filePath(c.outputFolder);
    for (std::size_t i = 0; i < plans.size(); ++i) {
        const InputPlan& plan = plans[i];
        // A refused input has no conversion to compare with, so the test stops and shows the
        // reason.
        ASSERT_EQ(plan.refusal, "") << inputNames[i];
        std::vector<OutputKind> kinds;
        for (const PlannedOutput& output : plan.outputs) {
            kinds.push_back(output.kind);
            // Also makes the next line valid: it cuts off the folder and the "/" by length, so
            // that "/tmp/t/out/a.h" under "/tmp/t" becomes "out/a.h", the form filesUnder gives.
            ASSERT_EQ(output.path.rfind(outputFolder + '/', 0), 0u) << output.path;
            expected.insert(output.path.substr(folder.path().size() + 1));
        }
        // Compared as lists, so the order counts: the picture before its mask, the header before
        // the C file.
        EXPECT_EQ(kinds, c.kinds.at(inputNames[i])) << inputNames[i];
        // Only pic.bmp has a mask file beside it. The plan names it for the C formats too, and
        // leaves it empty with noMask.
        EXPECT_EQ(plan.maskFile,
                  inputNames[i] == "pic.bmp" && !c.noMask ? folder.filePath("pic_mask.bmp") : "");
        // The C names are filled in exactly when the format is a C one.
        EXPECT_EQ(plan.cNames.identifier.empty(), !pelmaro::cli::isCFormat(c.format));
        // The plans are complete by now, so files written for one input can't change what is
        // planned for the next.
        pelmaro::cli::convertFile(plan, options);
    }

    // Equal sets catch both faults at once: a file that was written but not planned, and one
    // planned but not written.
    EXPECT_EQ(filesUnder(folder.path()), expected);
    // Contents are read after the last conversion, as the whole call leaves them.
    for (const InputPlan& plan : plans)
        for (const PlannedOutput& output : plan.outputs)
            expectKind(plan, output);
}

// Pictures give one RAW file whether the format is Bmp or Png, as that choice concerns RAW inputs.
// Only art(3x2).raw has a mask plane, so it alone gets a mask picture, and noMask takes it away.
// The C formats have no separate mask output, so there noMask leaves the kinds unchanged.
INSTANTIATE_TEST_SUITE_P(
    OptionSets, PlannedOutputs,
    testing::Values(
        PlanCase{"bmp",
                 PictureFormat::Bmp,
                 false,
                 "",
                 {{"art(3x2).raw", {Bmp, BmpMask}},
                  {"flat(3x2).raw", {Bmp}},
                  {"pic.bmp", {Raw}},
                  {"icon.png", {Raw}}}},
        PlanCase{"png_into_a_folder",
                 PictureFormat::Png,
                 false,
                 "out",
                 {{"art(3x2).raw", {Png, PngMask}},
                  {"flat(3x2).raw", {Png}},
                  {"pic.bmp", {Raw}},
                  {"icon.png", {Raw}}}},
        PlanCase{"bmp_no_mask",
                 PictureFormat::Bmp,
                 true,
                 "",
                 {{"art(3x2).raw", {Bmp}},
                  {"flat(3x2).raw", {Bmp}},
                  {"pic.bmp", {Raw}},
                  {"icon.png", {Raw}}}},
        PlanCase{"png_no_mask",
                 PictureFormat::Png,
                 true,
                 "",
                 {{"art(3x2).raw", {Png}},
                  {"flat(3x2).raw", {Png}},
                  {"pic.bmp", {Raw}},
                  {"icon.png", {Raw}}}},
        PlanCase{"c",
                 PictureFormat::C,
                 false,
                 "",
                 {{"art(3x2).raw", {CHeader, CSource}},
                  {"flat(3x2).raw", {CHeader, CSource}},
                  {"pic.bmp", {CHeader, CSource}},
                  {"icon.png", {CHeader, CSource}}}},
        PlanCase{"c_no_mask_into_a_folder",
                 PictureFormat::C,
                 true,
                 "out",
                 {{"art(3x2).raw", {CHeader, CSource}},
                  {"flat(3x2).raw", {CHeader, CSource}},
                  {"pic.bmp", {CHeader, CSource}},
                  {"icon.png", {CHeader, CSource}}}},
        PlanCase{"h",
                 PictureFormat::Header,
                 false,
                 "",
                 {{"art(3x2).raw", {CHeader}},
                  {"flat(3x2).raw", {CHeader}},
                  {"pic.bmp", {CHeader}},
                  {"icon.png", {CHeader}}}}),
    [](const testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

} // namespace
