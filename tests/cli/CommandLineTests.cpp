// The reading of pelmaro-convert's command line, in the process: which words
// are options and values, the usage errors and their texts, and what the
// options given set.
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using pelmaro::CommandAction;
using pelmaro::cli::CommandLine;
using pelmaro::cli::parseCommandLine;

namespace {

// Calls the parser directly on lists of words and checks what comes back: the action, the error
// text, the files and the option values. The helper below puts a program name in front, as in
// argv, and passes 3 as the second argument, the job count that the test of the defaults expects.
// Refused command lines are rows of tables run through a single parameterized body, while accepted
// ones have tests of their own. Those assert the action before they read the options, and print
// the error if the line was refused.
CommandLine parsed(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "pelmaro-convert");
    return parseCommandLine(arguments, 3);
}

// A row lists the words without the program name, which parsed() adds. The error is the bare text,
// without the "pelmaro-convert: " that the program prints before it.
struct RefusalCase {
    std::vector<std::string> arguments;
    std::string error;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of RefusalCase. The quotes make empty words and outer spaces visible: the words -j, " 2" and
// a.png print as '-j' ' 2' 'a.png'.
void PrintTo(const RefusalCase& c, std::ostream* out) {
    for (const std::string& argument : c.arguments)
        *out << " '" << argument << "'";
}

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, AreUsageErrorsWithTheirText) {
    const CommandLine line = parsed(GetParam().arguments);
    EXPECT_EQ(line.action, CommandAction::UsageError);
    // The whole text is compared, so a change of wording in the parser needs the same change in
    // the rows.
    EXPECT_EQ(line.error, GetParam().error);
}

// Numbers are decimal digits alone: no sign, no space around them.
INSTANTIATE_TEST_SUITE_P(
    StrictNumbers, Refusals,
    ::testing::Values(
        RefusalCase{{"-j", " 2", "a.png"}, "bad --jobs \" 2\": give a positive whole number"},
        RefusalCase{{"-j", "2 ", "a.png"}, "bad --jobs \"2 \": give a positive whole number"},
        RefusalCase{{"-j", "+2", "a.png"}, "bad --jobs \"+2\": give a positive whole number"},
        RefusalCase{{"--jobs=-2", "a.png"}, "bad --jobs \"-2\": give a positive whole number"},
        RefusalCase{{"-j", "0x2", "a.png"}, "bad --jobs \"0x2\": give a positive whole number"},
        RefusalCase{{"-j", "", "a.png"}, "bad --jobs \"\": give a positive whole number"},
        RefusalCase{{"-j", "99999999999", "a.png"},
                    "bad --jobs \"99999999999\": give a positive whole number"},
        RefusalCase{{"--alpha-threshold", " 12 ", "a.png"},
                    "bad --alpha-threshold \" 12 \": give a whole number from 0 to 255"},
        RefusalCase{{"--alpha-threshold", "+12", "a.png"},
                    "bad --alpha-threshold \"+12\": give a whole number from 0 to 255"},
        RefusalCase{{"--alpha-threshold", "12.0", "a.png"},
                    "bad --alpha-threshold \"12.0\": give a whole number from 0 to 255"},
        RefusalCase{{"--alpha-threshold=", "a.png"},
                    "bad --alpha-threshold \"\": give a whole number from 0 to 255"},
        RefusalCase{{"--size", "+3x2", "a.raw"},
                    "bad --size \"+3x2\": give two positive whole numbers as WxH, e.g. 176x220"},
        RefusalCase{{"--size", " 3x2", "a.raw"},
                    "bad --size \" 3x2\": give two positive whole numbers as WxH, e.g. 176x220"},
        RefusalCase{{"--size", "3x2 ", "a.raw"},
                    "bad --size \"3x2 \": give two positive whole numbers as WxH, e.g. 176x220"},
        RefusalCase{{"--size", "3x+2", "a.raw"},
                    "bad --size \"3x+2\": give two positive whole numbers as WxH, e.g. 176x220"}));

// The words themselves: unknown options, values missing or not wanted.
INSTANTIATE_TEST_SUITE_P(
    Words, Refusals,
    ::testing::Values(
        RefusalCase{{"-xqy", "a.png"}, "Unknown options: x, y."},
        RefusalCase{{"--colour=red", "a.png"}, "Unknown option 'colour'."},
        RefusalCase{{"--colour", "-z", "--help"}, "Unknown options: colour, z."},
        RefusalCase{{"a.raw", "-qs"}, "Missing value after '-qs'."},
        RefusalCase{{"--colour", "a.raw", "-j"}, "Missing value after '-j'."},
        RefusalCase{{"--verbose=1", "a.png"}, "Unexpected value after '--verbose'."},
        RefusalCase{{"-q=1", "a.png"}, "Unexpected value after '-q'."},
        RefusalCase{{"--help=1"}, "Unexpected value after '--help'."},
        // A value is the next word whatever it looks like.
        RefusalCase{{"-s", "--help", "a.raw"},
                    "bad --size \"--help\": give two positive whole numbers as WxH, e.g. 176x220"},
        RefusalCase{{"-f", "c", "--name", "-q", "a.raw"},
                    "bad --name \"-q\": give a letter, then letters, digits and single \"_\" "
                    "between them, not a C or C++ keyword"},
        RefusalCase{{"-f", "c", "--name", "uint8_t", "a.raw"},
                    "bad --name \"uint8_t\": the generated files use that name themselves"},
        // The first fault in the order of the options is told.
        RefusalCase{{"--background", "x", "-j", "0", "--size", "0x0", "a.raw"},
                    "bad --size \"0x0\": give two positive whole numbers as WxH, e.g. 176x220"},
        RefusalCase{{"--depfile", "d", "--print-names", "a.raw"},
                    "bad --depfile: --print-names writes no file"},
        RefusalCase{{"--swap-bytes", "--c-words", "a.raw"},
                    "bad --c-words: it goes with --format c or h"},
        RefusalCase{{"--size", "2x2", "--", "-q.png"},
                    "bad --size: it goes with RAW files, and no FILE is one"},
        RefusalCase{{"-f", "h", "--c-braces", "x.png"}, "bad --c-braces: it goes with --format c"}));

TEST(CommandLine, HelpAndVersionComeAfterUsageErrors) {
    // A bad value does not stop the help: 0x0 is refused on its own, yet --help beside it wins.
    // Values are thus judged after help and version, while unknown options are judged before them.
    EXPECT_EQ(parsed({"--size", "0x0", "--help"}).action, CommandAction::ShowHelp);
    // With both asked for in one word, help wins although v comes first.
    EXPECT_EQ(parsed({"-vh"}).action, CommandAction::ShowHelp);
    EXPECT_EQ(parsed({"--version", "--jobs=0"}).action, CommandAction::ShowVersion);
    // An unknown option is an error even after --help.
    EXPECT_EQ(parsed({"--help", "--bogus"}).action, CommandAction::UsageError);
}

TEST(CommandLine, CompactedAndAssignedFormsReadAsTheLongOnes) {
    // -qj2 is the flag q followed by j with the value 2, and a short option may also take its
    // value after "=". The value LITTLE is matched ignoring case. After "--" the word -odd.raw is
    // a file although it starts with a dash, and a lone "-" is listed as a file too.
    const CommandLine line =
        parsed({"-qj2", "-s=3x4", "--format=png", "-bLITTLE", "--", "-odd.raw", "-", "b.RAW"});
    ASSERT_EQ(line.action, CommandAction::Run) << line.error;
    EXPECT_TRUE(line.options.quiet);
    EXPECT_EQ(line.options.jobs, 2);
    ASSERT_TRUE(line.options.size);
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(*line.options.size, (pelmaro::ImageSize{3, 4}));
    EXPECT_EQ(line.options.format, pelmaro::cli::PictureFormat::Png);
    EXPECT_EQ(line.options.byteOrder, pelmaro::raw::ByteOrder::LittleEndian);
    EXPECT_EQ(line.files, (std::vector<std::string>{"-odd.raw", "-", "b.RAW"}));
}

// Words starting with "/" are paths on every system, Windows too.
TEST(CommandLine, AbsolutePathsAreFilesNotOptions) {
    // /size and /q:x.raw look like switches but end up among the files, and /out is taken as the
    // value of -o.
    const CommandLine line = parsed({"/pics/a.png", "-o", "/out", "/size", "/q:x.raw"});
    ASSERT_EQ(line.action, CommandAction::Run) << line.error;
    EXPECT_EQ(line.files, (std::vector<std::string>{"/pics/a.png", "/size", "/q:x.raw"}));
    EXPECT_EQ(line.options.outputFolder, "/out");
    EXPECT_FALSE(line.options.quiet);
}

TEST(CommandLine, TheLastValueOfAnOptionGivenTwiceCounts) {
    // -j 0 would be refused alone, but the later 5 replaces it before the value is judged. Leading
    // zeros stay decimal, so 007 is 7.
    const CommandLine line = parsed({"-j", "0", "--jobs", "5", "--alpha-threshold=007",
                                     "--background", "A0b1C2", "x.png"});
    ASSERT_EQ(line.action, CommandAction::Run) << line.error;
    EXPECT_EQ(line.options.jobs, 5);
    EXPECT_EQ(line.options.alphaThreshold, 7);
    // The six digits A0b1C2 are read ignoring case and get an opaque alpha byte FF in front.
    EXPECT_EQ(line.options.background, 0xFFA0B1C2u);
}

TEST(CommandLine, DefaultsWithoutOptions) {
    const CommandLine line = parsed({"x.png"});
    ASSERT_EQ(line.action, CommandAction::Run) << line.error;
    EXPECT_EQ(line.options.jobs, 3); // the processors
    EXPECT_EQ(line.options.alphaThreshold, 128);
    EXPECT_FALSE(line.options.background);
    EXPECT_EQ(line.options.format, pelmaro::cli::PictureFormat::Bmp);
    EXPECT_TRUE(line.options.outputFolder.empty());
}

} // namespace
