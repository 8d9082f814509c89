// The text of the dependency file for paths that begin with a drive, as the
// converter gets them on Windows ("\\" already "/"): the drive's colon is
// escaped, or make and Ninja would end the rule's targets there. Built without
// Qt, so that it runs in the Windows build too.
#include "DepFile.h"

#include <gtest/gtest.h>

using namespace pelmaro::cli;

namespace {

struct DriveCase {
    const char* what;
    InputPlan plan;
    const char* depFile;
    const char* rule;
};

InputPlan rawInput(const std::string& input, std::vector<std::string> outputs) {
    InputPlan plan;
    plan.input = input;
    for (const std::string& output : outputs)
        plan.outputs.push_back({OutputKind::Bmp, output});
    return plan;
}

InputPlan pictureInput(const std::string& input, const std::string& mask,
                       const std::string& output) {
    InputPlan plan;
    plan.input = input;
    plan.maskFile = mask;
    plan.looksForMask = true;
    plan.outputs.push_back({OutputKind::Raw, output});
    return plan;
}

} // namespace

TEST(DepFileText, EscapesTheColonOfADrive) {
    const DriveCase cases[] = {
        {"outputs and input on a drive", rawInput("C:/art/logo(4x2).raw", {"C:/out/logo.BMP"}),
         "C:/out/logo.d",
         "C\\:/out/logo.BMP: \\\n C\\:/art/logo(4x2).raw\n\nC\\:/art/logo(4x2).raw:\n"},
        {"a small drive letter, spaces and a mask file",
         pictureInput("z:/my art/icon.png", "z:/my art/icon_mask.png", "z:/build/icon.RAW"),
         "z:/build/icon.d",
         "z\\:/build/icon.RAW: \\\n z\\:/my\\ art/icon.png \\\n z\\:/my\\ art/icon_mask.png "
         "\\\n z\\:/my\\ art\n\nz\\:/my\\ art/icon.png:\n\nz\\:/my\\ art/icon_mask.png:\n"},
        {"no drive, nothing escaped but the space", rawInput("art/logo(4x2).raw", {"out dir/logo.BMP"}),
         "out dir/logo.d", "out\\ dir/logo.BMP: \\\n art/logo(4x2).raw\n\nart/logo(4x2).raw:\n"},
    };
    for (const DriveCase& c : cases)
        EXPECT_EQ(dependencyRules({c.plan}, c.depFile), c.rule) << c.what;
}
