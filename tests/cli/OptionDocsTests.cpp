// The option table and the texts made from it: --help, the manual page's
// OPTIONS section, the bash completion and the documentation's markdown table.
// The files themselves are checked where they are used: the manual as groff
// shows it, the completion under bash (tests/e2e), the documentation's table
// against the file (docs.option_table).
#include "CommandLine.h"
#include "Errors.h"
#include "OptionDocs.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

using pelmaro::Error;
using namespace pelmaro::cli;

namespace {

// std::getline drops the newline and reports no further line after a final one, so "a\n\nb\n"
// gives "a", "" and "b": blank lines count, the end of the text adds none.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Taken by value so that the program's name can go in front; the tests then list only what a user
// types after it, which starts at index 1.
CommandLine parsed(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "pelmaro-convert");
    return parseCommandLine(arguments, 1);
}

// --- the table ------------------------------------------------------------------

TEST(OptionTable, EachOptionHasItsTextsAndIsReadByItsNames) {
    std::set<std::string> longNames;
    std::set<char> shortNames;
    for (const OptionText& option : optionTexts()) {
        const std::string name(option.longName);
        SCOPED_TRACE(name);
        // insert().second is false when the name is already in the set, so a long name used by two
        // options fails at the second of them.
        EXPECT_TRUE(longNames.insert(name).second);
        // A short name of 0 means the option has none; it must stay out of the set, or the second
        // such option would count as a duplicate.
        if (option.shortName != 0) {
            EXPECT_TRUE(shortNames.insert(option.shortName).second);
        }
        EXPECT_FALSE(option.summary.empty());
        // This has to be an ASSERT: back() in the next check is undefined on an empty text.
        ASSERT_FALSE(option.details.empty());
        EXPECT_NE(option.details.back(), ' ');
        // readMarks throws on marks that don't pair up, so this finds a typing slip in the table
        // before the manual or the markdown is made from it.
        EXPECT_NO_THROW(readMarks(option.details));
        // Each name is an option of the command line: "--x=" is refused as a
        // bad value or an unexpected one, never as an unknown option.
        const CommandLine line = parsed({"--" + name + "=", "a.png"});
        // Only the kind of refusal matters here. An empty error passes too, since find then
        // returns npos as well.
        EXPECT_EQ(line.error.find("Unknown option"), std::string::npos) << line.error;
        if (option.shortName != 0) {
            // The same check for the letter: an option f is tried as "-f=".
            const CommandLine letter = parsed({std::string("-") + option.shortName + "=", "a.png"});
            EXPECT_EQ(letter.error.find("Unknown option"), std::string::npos) << letter.error;
        }
    }
    // The loop above would pass on a table without these two, so they are asked for by name.
    EXPECT_TRUE(longNames.count("help") && longNames.count("version"));
}

// The words that the completion offers and the manual lists are the words the
// reading takes, in any letter case, and the only ones.
TEST(OptionTable, ChoicesAreTheWordsTheReadingTakes) {
    int choiceOptions = 0;
    for (const OptionText& option : optionTexts()) {
        if (option.choices.empty())
            continue;
        // Counted so that the test can't pass by skipping all options; see the check after the
        // loop.
        ++choiceOptions;
        const std::string name = "--" + std::string(option.longName);
        // Choices alone don't make the completion offer them. The completion kind is a separate
        // field, and the two must agree.
        EXPECT_EQ(option.completion, ValueCompletion::Choices) << name;
        std::string words;
        for (std::size_t i = 0; i < option.choices.size(); ++i) {
            // Upper case is tried because the table's own spelling would not show that letter case
            // is ignored. The conversion is by hand for a to z, so digits and signs stay as they
            // are and no locale takes part.
            std::string upper = option.choices[i];
            for (char& c : upper)
                c = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
            // --format c wants no RAW input for the size; every choice reads
            // alike with a picture.
            EXPECT_EQ(parsed({name, upper, "a.png"}).action, pelmaro::CommandAction::Run)
                << name << " " << upper;
            // Builds the list as the error message words it: nothing before the first, " or "
            // before the last, ", " between the others. Two words give "big or little", three give
            // "a, b or c".
            words += (i == 0 ? "" : i + 1 == option.choices.size() ? " or " : ", ") +
                     std::string(option.choices[i]);
        }
        // The message is compared whole, so a word that the reading takes but the table lacks, or
        // the reverse, shows up as a different list.
        EXPECT_EQ(parsed({name, "none-of-them", "a.png"}).error,
                  "bad " + name + " \"none-of-them\": give " + words);
    }
    // An option added with choices of its own has to raise this number.
    EXPECT_EQ(choiceOptions, 3);
}

TEST(OptionTable, ReadingOneChoiceSetsItsValue) {
    // Mixes a short name with long ones and an upper-case value with lower-case ones. The three
    // options set three different fields, so a value stored in the wrong one is noticed.
    const CommandLine line = parsed({"-f", "H", "--byte-order", "little", "--pixel-format",
                                     "bgr565", "a.png"});
    // If the line is refused, the values below mean nothing, so the test stops here and prints the
    // reason.
    ASSERT_EQ(line.action, pelmaro::CommandAction::Run) << line.error;
    EXPECT_EQ(line.options.format, PictureFormat::Header);
    EXPECT_EQ(line.options.byteOrder, pelmaro::raw::ByteOrder::LittleEndian);
    EXPECT_EQ(line.options.pixelLayout, pelmaro::raw::PixelLayout::Bgr565);
}

// --help: each option once, its names and value in the first column and its
// summary wrapped beside them, no line wider than the rest of the help.
TEST(OptionTable, HelpListsEachOptionWithItsSummary) {
    const std::vector<std::string> lines = linesOf(helpText());
    for (const std::string& line : lines)
        EXPECT_LE(line.size(), 88u) << line;
    for (const OptionText& option : optionTexts()) {
        // The six spaces are as wide as "  -f, ", so the long names line up whether or not an
        // option has a letter.
        std::string head = (option.shortName != 0 ? std::string("  -") + option.shortName + ", "
                                                  : std::string(6, ' ')) +
                           "--" + std::string(option.longName);
        if (!option.valueName.empty())
            head += " <" + option.valueName + ">";
        std::size_t found = 0;
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // rfind with position 0 is a test for "starts with". The two spaces close the head:
            // without them "--out" would also match a line for "--out-dir", and an option without
            // a value would match one that shows a value.
            if (lines[i].rfind(head + "  ", 0) != 0)
                continue;
            ++found;
            // Keeps the padding after the head; splitting into words below removes it, along with
            // the 30 spaces of each continued line.
            text = lines[i].substr(head.size());
            // Continued lines start in the column of the summaries.
            for (std::size_t j = i + 1; j < lines.size() && lines[j].rfind(std::string(30, ' '), 0) == 0; ++j)
                text += ' ' + lines[j];
        }
        // Zero means the option is missing or its head is not followed by two spaces; two means it
        // is listed twice.
        EXPECT_EQ(found, 1u) << head;
        // Splitting at white space and joining with single spaces undoes the wrapping. A summary
        // in the table must therefore have single spaces between its words and none at its ends.
        std::istringstream words(text);
        std::string joined;
        for (std::string word; words >> word;)
            joined += (joined.empty() ? "" : " ") + word;
        EXPECT_EQ(joined, option.summary) << head;
    }
}

// --- marks ------------------------------------------------------------------------

struct MarksCase {
    std::string details;
    // Compared in order, with the kind of each piece, so a text split in another place fails even
    // when its characters are the same.
    std::vector<MarkedText> pieces;
};

TEST(OptionDocs, MarksAreReadIntoPieces) {
    // Marks don't nest. The last case shows how a placeholder stands within a literal: the literal
    // is closed before "*name*" and opened again after it, which gives three pieces side by side.
    const std::vector<MarksCase> cases = {
        {"plain", {{MarkedText::Plain, "plain"}}},
        {"With `--format c` or *n*.",
         {{MarkedText::Plain, "With "},
          {MarkedText::Literal, "--format c"},
          {MarkedText::Plain, " or "},
          {MarkedText::Placeholder, "n"},
          {MarkedText::Plain, "."}}},
        // A "*" inside a literal is a character of it.
        {"`a*b` *x*", {{MarkedText::Literal, "a*b"}, {MarkedText::Plain, " "}, {MarkedText::Placeholder, "x"}}},
        {"(`s(\"`*name*`\")`)",
         {{MarkedText::Plain, "("},
          {MarkedText::Literal, "s(\""},
          {MarkedText::Placeholder, "name"},
          {MarkedText::Literal, "\")"},
          {MarkedText::Plain, ")"}}},
    };
    for (const MarksCase& c : cases)
        EXPECT_EQ(readMarks(c.details), c.pieces) << c.details;
    // In turn: a mark left open, of either kind; an empty mark, of either kind; a literal inside a
    // placeholder; a control character; and a character outside ASCII, here two bytes of UTF-8.
    for (const char* refused : {"open `literal", "open *placeholder", "empty `` mark", "**",
                                "*a `b` c*", "tab\there", "caf\xC3\xA9"})
        EXPECT_THROW(readMarks(refused), Error) << refused;
}

// --- roff -------------------------------------------------------------------------

OptionText option(std::string_view longName, std::string valueName, std::string_view details,
                  char shortName = 0) {
    // The fields not set here keep their defaults. Tests that need choices, a completion kind or
    // endsCommand set them on the result.
    OptionText text;
    text.shortName = shortName;
    text.longName = longName;
    text.valueName = std::move(valueName);
    // A fixed word is enough, since the texts expected below come from the names, values and
    // details; "summary" appears in none of them.
    text.summary = "summary";
    text.details = details;
    return text;
}

TEST(OptionDocs, ManualParagraphsEscapeWhatRoffWouldRead) {
    // The second wraps before words that would start a line with "." or "'".
    const std::string wrapped = std::string(78, 'x') + " .dot 'quote";
    // The first option has a placeholder, literals with a dash and a backslash, and two sentences.
    // In the second, 78 characters, a space and ".dot" make 83, so the line is broken before
    // ".dot".
    const std::vector<OptionText> options = {
        option("out-dir", "dir", "Into *dir*, `-o` or `a\\b`. Then more.", 'o'),
        option("long", "", wrapped),
    };
    // A dash becomes "\-" and a backslash "\e", and each sentence starts a line. roff takes a line
    // that starts with "." or "'" as a request, so the wrapped ".dot" gets "\&" in front; the "'"
    // of 'quote is inside the line and stays bare.
    EXPECT_EQ(manualOptions(options),
              ".TP\n"
              "\\fB\\-o\\fR, \\fB\\-\\-out\\-dir\\fR \\fIdir\\fR\n"
              "Into \\fIdir\\fR, \\fB\\-o\\fR or \\fBa\\eb\\fR.\n"
              "Then more.\n"
              ".TP\n"
              "\\fB\\-\\-long\\fR\n" +
                  std::string(78, 'x') + "\n\\&.dot 'quote\n");
}

TEST(OptionDocs, ManualTemplateTakesTheSectionAtItsMarker) {
    const std::vector<OptionText> options = {option("quiet", "", "No progress.", 'q')};
    const std::string page = ".TH X 1\n.SH OPTIONS\n" + std::string(kManualMarker) + "\n.SH SEE ALSO\n";
    // The marker goes together with its line end. The section brings its own newline, so no blank
    // line is left before the next heading.
    EXPECT_EQ(fillManual(page, options),
              ".TH X 1\n.SH OPTIONS\n.TP\n\\fB\\-q\\fR, \\fB\\-\\-quiet\\fR\nNo progress.\n.SH SEE ALSO\n");
    // A page without the marker is refused rather than returned without its options.
    EXPECT_THROW(fillManual(".SH OPTIONS\n.SH SEE ALSO\n", options), Error);
    // The doubled page has the marker twice, which is refused too.
    EXPECT_THROW(fillManual(page + page, options), Error);
}

// --- markdown ---------------------------------------------------------------------

TEST(OptionDocs, MarkdownCellsKeepTheirTableAndTheirCharacters) {
    // In the source "\\" is one backslash, so the details end in a_b\c. Each character that
    // markdown or its tables would read appears once or more, inside or outside a mark.
    OptionText format = option("format", "bmp|png", "Written `a|b` <x> *n_m* [y] a_b\\c.", 'f');
    const char* words[] = {"bmp", "png"};
    format.choices = words;
    format.completion = ValueCompletion::Choices;
    // A "|" is escaped even inside backticks, because a table row is split into cells before code
    // is read. The other characters are escaped in plain text only: "<" stays bare in the option's
    // value and becomes "\<" in the sentence.
    EXPECT_EQ(markdownTable({format}),
              "| option | what |\n"
              "|---|---|\n"
              "| `-f`, `--format <bmp\\|png>` | Written `a\\|b` \\<x\\> *n\\_m* \\[y\\] a\\_b\\\\c. |\n");
}

TEST(OptionDocs, TheMarkedTableIsReadAndWrittenBetweenItsMarkers) {
    // This form has blank lines around the table, as a person might write it.
    const std::string document = "# Command line\n\n" + std::string(kTableBegin) +
                                 "\n\n| old |\n\n" + std::string(kTableEnd) + "\nAfter.\n";
    // The blank lines next to the markers don't belong to the table, so a document with or without
    // them compares alike.
    EXPECT_EQ(markedTable(document), "| old |\n");
    const std::string written = withMarkedTable(document, "| new |\n");
    // Writing leaves no blank lines between the markers and the table, and keeps the text before
    // and after the markers.
    EXPECT_EQ(written, "# Command line\n\n" + std::string(kTableBegin) + "\n| new |\n" +
                           std::string(kTableEnd) + "\nAfter.\n");
    EXPECT_EQ(markedTable(written), "| new |\n");
    // Writing the same table again changes nothing, so repeated runs leave the document as it is.
    EXPECT_EQ(withMarkedTable(written, "| new |\n"), written);
    // In turn: no markers, a beginning without an end, the end before the beginning, and a second
    // beginning after a complete pair.
    for (const std::string& refused :
         {std::string("no markers\n"), std::string(kTableBegin) + "\n",
          std::string(kTableEnd) + "\n" + std::string(kTableBegin) + "\n",
          document + std::string(kTableBegin) + "\n"})
        EXPECT_THROW(markedTable(refused), Error) << refused;
}

// --- bash -------------------------------------------------------------------------

TEST(OptionDocs, CompletionArmsGroupTheOptionsOfOneKind) {
    const char* words[] = {"big", "little"};
    // One or two options of each kind: size and name take free values, order a choice, out a
    // folder, quiet none, and help ends the command. size and name are kept apart by order, so
    // grouping has to look past neighbours.
    std::vector<OptionText> options = {
        option("size", "WxH", "s", 's'), option("order", "big|little", "o", 'b'),
        option("name", "id", "n"),       option("out", "dir", "o"),
        option("quiet", "", "q", 'q'),   option("help", "", "h", 'h'),
    };
    // The indexes follow the list above: 1 is order, 3 is out and 5 is help. Moving an option
    // there means changing them here.
    options[1].choices = words;
    options[1].completion = ValueCompletion::Choices;
    options[3].completion = ValueCompletion::Folder;
    options[5].endsCommand = true;
    const std::string completion =
        fillCompletion("case $prev in\n@OPTION_VALUES@\nesac\nall='@OPTION_NAMES@'\n", options);
    // An arm stands where the first option of its kind stands in the table, so --name joins -s and
    // --size. quiet gets no arm, as an ordinary word may follow it, but it is still among the
    // names, which keep the table's order with the letter before the long name.
    EXPECT_EQ(completion,
              "case $prev in\n"
              "        -s | --size | --name)\n"
              "            # A value of one's own: nothing to choose from.\n"
              "            return\n"
              "            ;;\n"
              "        -b | --order)\n"
              "            COMPREPLY=($(compgen -W 'big little' -- \"$cur\"))\n"
              "            return\n"
              "            ;;\n"
              "        --out)\n"
              "            _filedir -d\n"
              "            return\n"
              "            ;;\n"
              "        -h | --help)\n"
              "            # Nothing follows it.\n"
              "            return\n"
              "            ;;\n"
              "esac\n"
              "all='-s --size -b --order --name --out -q --quiet -h --help'\n");
    // The values' marker is missing here, and in the next template the names' marker appears
    // twice; each must be there exactly once.
    EXPECT_THROW(fillCompletion("@OPTION_NAMES@\n", options), Error);
    EXPECT_THROW(fillCompletion("@OPTION_VALUES@\n@OPTION_NAMES@ @OPTION_NAMES@\n", options), Error);
}

} // namespace
