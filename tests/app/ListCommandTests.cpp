// The context menu of the file list through a real window: which items are
// enabled, and Add file(s)..., Remove, Clear list and Size..., each checked
// against the list control and the exact bytes of the list file.
#include "FormFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <utility>
#include <vector>

using testing_support::errorMessageOf;
using testing_support::readBytes;
using testing_support::writeBytes;

namespace {

// Every RAW fixture holds 176 x 220 black pixels, enough for any size named
// here, so that the preview that follows each Add reads it without an error.
constexpr int rawFixtureBytes = 2 * 176 * 220;

} // namespace

// Fixture for the menu commands. An Add probes the chosen files for their size and then previews,
// so file() has to make real ones. The dialogs member answers the chooser and the number prompts
// and records the requests and messages, so the tests read from it what the user would have seen.
class ListCommandTest : public FormTest {
protected:
    // Creates the file in the temporary folder (a picture for .raw and .bmp
    // names, an empty file otherwise) and returns its full path.
    QString file(const QString& name) {
        const QString path = pathOf(name);
        // The letter case is dropped for the choice of content, so that c(3x1).RAW also gets pixel
        // bytes; the path keeps the case that was asked for.
        const QString upper = name.toUpper();
        if (upper.endsWith(".RAW")) {
            writeBytes(path, QByteArray(rawFixtureBytes, '\0'));
        } else if (upper.endsWith(".BMP")) {
            // Every .bmp name gets a 3 x 2 picture, which is where the size text 3x2 in the
            // expected entries comes from.
            QImage picture(3, 2, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            // A fatal ASSERT cannot be used in a function that returns a value, so a failed save
            // is reported here and the path is still returned.
            EXPECT_TRUE(picture.save(path, "BMP"));
        } else {
            // No bytes are needed for other types: their preview reads the size text and loads no
            // picture.
            writeBytes(path, {});
        }
        return path;
    }

    // The list file holds exactly these entries, or is absent when there are none.
    void expectListFile(const Entries& entries, const std::string& where) {
        if (entries.empty()) {
            EXPECT_FALSE(QFile::exists(listFile())) << where;
            return;
        }
        // This ends the helper before it reads an absent file. It returns from the helper alone,
        // so the calling test goes on with its next check.
        ASSERT_TRUE(QFile::exists(listFile())) << where;
        EXPECT_EQ(readBytes(listFile()), listFileBytesOf(entries)) << where;
    }

    // The state of a window with an empty list. The grid still counts 2 rows, the header and one
    // blank data row, so the current row is 1 and not 0.
    void expectDisplayReset() {
        EXPECT_EQ(form->Label9->text(), "None");
        EXPECT_EQ(form->Label5->text(), "0");
        EXPECT_EQ(form->Label7->text(), "0");
        EXPECT_FALSE(form->Image1->hasPicture());
        EXPECT_FALSE(form->Image2->hasPicture());
        EXPECT_TRUE(form->Label1->isHidden());
        EXPECT_EQ(form->ValueListEditor1->gridRowCount(), 2);
        EXPECT_EQ(form->ValueListEditor1->row(), 1);
    }
};

TEST_F(ListCommandTest, RightClickOpensTheMenuWithItemsEnabledByTheListState) {
    // The window must be on screen first: the click below goes through windowHandle(), and both
    // the focus and the menu's visibility depend on a shown window.
    showForm();
    struct Case {
        std::string name;
        QStringList files; // added before the menu opens
        bool sizeEnabled;
        bool removeAndClearEnabled;
    };
    const std::vector<Case> cases = {
        {"empty list", {}, false, false},
        {"RAW list", {"a(2x2).raw", "b(2x2).raw", "c(2x2).raw"}, true, true},
        {"BMP list", {"a.bmp", "b.bmp"}, false, true},
        {"list of another type", {"notes.txt"}, true, true},
    };
    auto* list = form->ValueListEditor1;
    for (const Case& c : cases) {
        // Clearing also drops the list type. Without it the BMP case would be refused, since the
        // RAW entries of the case before would still set the type.
        form->Clearlist1Click();
        QStringList paths;
        for (const QString& name : c.files)
            paths << file(name);
        if (!paths.isEmpty())
            addFiles(paths);
        // The second data row, or the last row when there are fewer. Three files give 4 grid rows
        // and row 2; the empty list gives 2 grid rows and row 1. With row 2 current, a click on
        // row 1 that moved the selection would be noticed.
        const int rowBefore = std::min(2, list->gridRowCount() - 1);
        list->setRow(rowBefore);
        // The focus starts on another control, so that finding it on the list afterwards shows
        // that the right click moved it there.
        form->CheckBox1->setFocus();
        // Every item starts in the wrong state: the popup handler must set each.
        form->Addfile1->setEnabled(true);
        form->Size1->setEnabled(!c.sizeEnabled);
        form->Removefilefromlist1->setEnabled(!c.removeAndClearEnabled);
        form->Clearlist1->setEnabled(!c.removeAndClearEnabled);

        // A right click on the first data row, through the window system.
        const QPoint onFirstRow =
            list->viewport()->mapTo(form.get(), QPoint(40, list->rowViewportPosition(0) + 5));
        // The click goes to the window and not to the list's viewport, so its point has to be in
        // the form's coordinates, which is what mapTo above provides.
        QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, onFirstRow);
        // The menu is still open when mouseClick returns. A handler that waited for a choice would
        // keep the test from getting here.
        EXPECT_TRUE(form->PopupMenu1->isVisible()) << c.name;
        EXPECT_TRUE(form->Addfile1->isEnabled()) << c.name;
        EXPECT_EQ(form->Size1->isEnabled(), c.sizeEnabled) << c.name;
        EXPECT_EQ(form->Removefilefromlist1->isEnabled(), c.removeAndClearEnabled) << c.name;
        EXPECT_EQ(form->Clearlist1->isEnabled(), c.removeAndClearEnabled) << c.name;
        EXPECT_EQ(list->row(), rowBefore) << c.name;
        EXPECT_EQ(QApplication::focusWidget(), list) << c.name;
        // An open popup takes the mouse input, so it has to be gone before the next case clicks.
        form->PopupMenu1->close();
    }
}

TEST_F(ListCommandTest, AddOpensTheChooserWithBothFiltersAndEndsOnTheLastEntryPreviewed) {
    const QStringList paths = {file("a(2x3).raw"), file("b(4x5).raw"), file("c(6x7).raw")};
    addFiles(paths);
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].filter,
              "RAW Images (*.raw)|*.RAW|Bitmap Images (*.bmp)|*.BMP");
    // The filter text is a run of label and pattern pairs parted by bars. The names handed to Qt
    // are the labels, which already carry a pattern in parentheses, so the second part of each
    // pair is dropped.
    EXPECT_EQ(pelmaro::nameFiltersOf(dialogs.fileRequests[0].filter),
              QStringList({"RAW Images (*.raw)", "Bitmap Images (*.bmp)"}));
    // The direct preview of row 1, then the move to the last row previews it.
    EXPECT_EQ(previews, 2);
    // Only the move from row 1 to row 3 counts as a click. The direct preview runs without one,
    // which is why the two counters differ.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(form->ValueListEditor1->row(), 3);
    EXPECT_EQ(form->Label5->text(), "6");
    EXPECT_EQ(form->Label7->text(), "7");
    EXPECT_EQ(form->Image1->picture().size(), QSize(6, 7));

    // A cancelled chooser changes nothing.
    resetCounters();
    // An empty answer stands for a chooser that was cancelled.
    addFiles({});
    EXPECT_EQ(listed().size(), 3u);
    EXPECT_EQ(previews, 0);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ListCommandTest, AddKeepsOneExtensionPerListAndTheListFileInStep) {
    // One Add and the state expected after it. The steps of a case share one list, so the entries
    // here include those that earlier steps left.
    struct Step {
        QStringList names; // chosen in this order
        bool sizeFromName; // the option's state at the Add
        QString listType;  // afterwards
        Entries entries;   // afterwards, as names and size texts
        bool refused;
    };
    struct Case {
        std::string name;
        std::vector<Step> steps;
    };
    // The type is taken from the first chosen file even when the Add is refused: a(2x2).raw with
    // b.bmp leaves the type RAW and no entries. As the list is still empty, the next Add of b.bmp
    // may change the type to BMP. A file without extension gives an empty type and is refused even
    // when chosen alone. In the last case the option is off at the second probe, so the known 2x2
    // and 3x3 turn into Unknown.
    const std::vector<Case> cases = {
        {"one file into an empty list",
         {{{"logo(176x220).raw"}, true, "RAW", {{"logo(176x220).raw", "176x220"}}, false}}},
        {"different extensions are refused as a whole",
         {{{"a(2x2).raw", "b.bmp"}, true, "RAW", {}, true},
          {{"b.bmp"}, true, "BMP", {{"b.bmp", "3x2"}}, false}}},
        {"a file without extension is never added",
         {{{"noext"}, true, "", {}, true}, {{"noext"}, true, "", {}, true}}},
        {"any letter case of .raw joins a RAW list, .bmp does not",
         {{{"a(2x2).raw"}, true, "RAW", {{"a(2x2).raw", "2x2"}}, false},
          {{"b(1x1).Raw", "c(3x1).RAW"},
           true,
           "RAW",
           {{"a(2x2).raw", "2x2"}, {"b(1x1).Raw", "1x1"}, {"c(3x1).RAW", "3x1"}},
           false},
          {{"d.bmp"},
           true,
           "RAW",
           {{"a(2x2).raw", "2x2"}, {"b(1x1).Raw", "1x1"}, {"c(3x1).RAW", "3x1"}},
           true}}},
        {"a typed extension starts a list of its own",
         {{{"notes(4x5).txt"}, true, "TXT", {{"notes(4x5).txt", "4x5"}}, false},
          {{"more.TXT"},
           true,
           "TXT",
           {{"notes(4x5).txt", "4x5"}, {"more.TXT", "Unknown"}},
           false}}},
        {"re-adding listed files adds no rows but probes them again",
         {{{"a(2x2).raw", "b(3x3).raw"},
           true,
           "RAW",
           {{"a(2x2).raw", "2x2"}, {"b(3x3).raw", "3x3"}},
           false},
          {{"c(4x4).raw"},
           false,
           "RAW",
           {{"a(2x2).raw", "2x2"}, {"b(3x3).raw", "3x3"}, {"c(4x4).raw", "Unknown"}},
           false},
          {{"b(3x3).raw", "a(2x2).raw"},
           false,
           "RAW",
           {{"a(2x2).raw", "Unknown"}, {"b(3x3).raw", "Unknown"}, {"c(4x4).raw", "Unknown"}},
           false}}},
    };
    for (const Case& c : cases) {
        form->Clearlist1Click();
        dialogs.messages.clear();
        for (std::size_t index = 0; index < c.steps.size(); ++index) {
            const Step& step = c.steps[index];
            const std::string where = c.name + ", step " + std::to_string(index + 1);
            // The option has to be set before the Add, because the probe reads it then. It matters
            // to files whose size comes from the name; a BMP gives its own.
            form->CheckBox1->setChecked(step.sizeFromName);
            QStringList paths;
            for (const QString& name : step.names)
                paths << file(name);
            addFiles(paths);
            Entries expected;
            // The table holds bare names, as the temporary folder is known only at run time; the
            // list and its file hold full paths.
            for (const auto& [name, size] : step.entries)
                expected.emplace_back(pathOf(name), size);
            EXPECT_EQ(form->Label9->text(), step.listType) << where;
            EXPECT_EQ(listed(), expected) << where;
            // A refusal must leave the file as it was: absent after a refused first Add, and still
            // with three entries after d.bmp is refused by the RAW list.
            expectListFile(expected, where);
            if (step.refused) {
                ASSERT_EQ(dialogs.messages.size(), 1u) << where;
                EXPECT_EQ(dialogs.messages[0].caption, "Error") << where;
                EXPECT_EQ(dialogs.messages[0].icon, QMessageBox::Critical) << where;
                EXPECT_EQ(dialogs.messages[0].text, "Cannot add files with different extensions!")
                    << where;
            } else {
                EXPECT_TRUE(dialogs.messages.empty()) << where;
            }
            // Emptied after each step, so that the count of one above means one message for this
            // step.
            dialogs.messages.clear();
        }
    }
}

TEST_F(ListCommandTest, AProbeErrorEndsTheAddWithTheEarlierEntriesWrittenButNotShown) {
    const QString good = file("good.bmp");
    const QString shortOne = pathOf("short.bmp");
    // A BMP header keeps the height at offsets 22 to 25, so a file of 25 bytes ends one byte
    // before its size is complete and the probe fails.
    writeBytes(shortOne, QByteArray(25, 'B'));
    const QString later = file("later.bmp");
    const QString message = errorMessageOf([&] { addFiles({good, shortOne, later}); });
    EXPECT_TRUE(message.contains(shortOne)) << message.toStdString();
    EXPECT_EQ(form->Label9->text(), "BMP");
    // The entries go to the list file one by one, and the control is loaded from it after the
    // last. The error on the second file comes in between: good.bmp is written but not shown, and
    // later.bmp is not reached.
    EXPECT_TRUE(listed().empty());
    expectListFile({{good, "3x2"}}, "after the failed Add");

    // The next Add reloads everything the file holds.
    addFiles({later});
    EXPECT_EQ(listed(), (Entries{{good, "3x2"}, {later, "3x2"}}));
}

TEST_F(ListCommandTest, RemoveTakesTheCurrentEntryAndPreviewsTheOneThatTakesItsPlace) {
    struct Case {
        std::string name;
        int entries; // of a(2x3).raw, b(4x5).raw, c(6x7).raw
        int removedRow;
        int rowAfter;
        int clicksExpected;
        int previewsExpected;
        QStringList left;      // names, in list order
        QString width, height; // shown afterwards
    };
    // Removing row 3 of three moves the current row to 2. That move is a click with its own
    // preview, and the direct preview after the removal makes two. Removing row 2 of three leaves
    // the row number at 2, now holding c(6x7).raw, so there is no click and one preview.
    const std::vector<Case> cases = {
        {"last of three", 3, 3, 2, 1, 2, {"a(2x3).raw", "b(4x5).raw"}, "4", "5"},
        {"middle of three", 3, 2, 2, 0, 1, {"a(2x3).raw", "c(6x7).raw"}, "6", "7"},
        {"first of three", 3, 1, 1, 0, 1, {"b(4x5).raw", "c(6x7).raw"}, "4", "5"},
        {"last of two", 2, 2, 1, 1, 2, {"a(2x3).raw"}, "2", "3"},
    };
    const QStringList names = {"a(2x3).raw", "b(4x5).raw", "c(6x7).raw"};
    for (const Case& c : cases) {
        form->Clearlist1Click();
        QStringList paths;
        for (int i = 0; i < c.entries; ++i)
            paths << file(names[i]);
        addFiles(paths);
        form->ValueListEditor1->setRow(c.removedRow);
        // The Add and the setRow above have counted clicks and previews of their own, which must
        // not be mixed with those of the removal.
        resetCounters();
        form->Removefilefromlist1Click();
        Entries expected;
        for (const QString& name : c.left) {
            // The size text is cut from the name. In b(4x5).raw the parentheses are at 1 and 5, so
            // 3 characters from position 2 give 4x5.
            const qsizetype open = name.indexOf('(');
            expected.emplace_back(pathOf(name), name.mid(open + 1, name.indexOf(')') - open - 1));
        }
        EXPECT_EQ(listed(), expected) << c.name;
        expectListFile(expected, c.name);
        EXPECT_EQ(form->ValueListEditor1->row(), c.rowAfter) << c.name;
        EXPECT_EQ(clicks, c.clicksExpected) << c.name;
        EXPECT_EQ(previews, c.previewsExpected) << c.name;
        EXPECT_EQ(form->Label5->text(), c.width) << c.name;
        EXPECT_EQ(form->Label7->text(), c.height) << c.name;
        EXPECT_EQ(form->Image1->picture().size(), QSize(c.width.toInt(), c.height.toInt()))
            << c.name;
    }

    // The entries left keep their order in the file: a later Add shows them
    // again, followed by the new one.
    addFiles({file("d(1x1).raw")});
    // The last case left a(2x3).raw alone in the list, hence two entries here.
    EXPECT_EQ(listed(), (Entries{{pathOf("a(2x3).raw"), "2x3"}, {pathOf("d(1x1).raw"), "1x1"}}));
}

TEST_F(ListCommandTest, RemovingTheOnlyEntryOrClearingResetsTheDisplayAndDeletesTheListFile) {
    const QString picture = file("only.bmp"); // no mask file: the notice shows
    for (const bool clear : {false, true}) {
        const std::string name = clear ? "Clear list" : "Remove";
        addFiles({picture});
        if (clear)
            addFiles({file("second.bmp")});
        // These three make sure that the display is not in its reset state beforehand; otherwise
        // the checks after the command would prove nothing.
        ASSERT_TRUE(form->Image1->hasPicture()) << name;
        ASSERT_FALSE(form->Label1->isHidden()) << name;
        ASSERT_EQ(form->Label5->text(), "3") << name;
        resetCounters();
        if (clear)
            form->Clearlist1Click();
        else
            form->Removefilefromlist1Click();
        expectDisplayReset();
        EXPECT_TRUE(listed().empty()) << name;
        expectListFile({}, name);
        // Clearing two entries takes the current row from 2 back to 1, and even that must not
        // reach the click handler, which would start a preview.
        EXPECT_EQ(clicks, 0) << name;
    }

    // The list takes a new type after it has been emptied.
    addFiles({file("now(1x1).raw")});
    EXPECT_EQ(form->Label9->text(), "RAW");
}

TEST_F(ListCommandTest, SizeAsksForBothNumbersAndWritesTheNewSizeText) {
    // A cancelled prompt counts as 0. When both are cancelled the old numbers stand, so 176x220
    // stays, but -12 followed by Cancel gives -12x0 and not -12x220.
    struct Case {
        std::string name;
        QString fileName;                        // gives the old size text
        std::vector<std::optional<int>> answers; // nullopt: Cancel
        QString oldWidth, oldHeight;             // in the prompts
        QString result;                          // the new size text, or the old one on error
        QString error;
    };
    // The old text is split at its first x. $10x0x20 gives $10 and 0x20, two ways to write
    // hexadecimal, and comes back in decimal as 16x32. 64x32x5 gives 64 and 32x5, and the second
    // is no number. Unknown is read as 0 and 0.
    const std::vector<Case> cases = {
        {"both cancelled keep a known size",
         "e(176x220).raw",
         {std::nullopt, std::nullopt},
         "176",
         "220",
         "176x220",
         ""},
        {"both cancelled on Unknown", "u.raw", {std::nullopt, std::nullopt}, "0", "0", "0x0", ""},
        {"one zero stands", "e(176x220).raw", {0, 50}, "176", "220", "0x50", ""},
        {"negative numbers keep their sign",
         "e(176x220).raw",
         {-12, std::nullopt},
         "176",
         "220",
         "-12x0",
         ""},
        {"old values in hexadecimal",
         "h($10x0x20).raw",
         {std::nullopt, std::nullopt},
         "16",
         "32",
         "16x32",
         ""},
        {"full signed range",
         "u.raw",
         {-2147483647 - 1, 2147483647},
         "0",
         "0",
         "-2147483648x2147483647",
         ""},
        {"an old height that is no number",
         "f(64x32x5).raw",
         {},
         "",
         "",
         "64x32x5",
         "'32x5' is not a valid integer value"},
        {"an empty old width", "g(x9).raw", {}, "", "", "x9", "'' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        form->Clearlist1Click();
        const QString first = file("first(1x1).raw");
        const QString edited = file(c.fileName);
        // The edited file is added last and so becomes the current entry in row 2; the first one
        // is there to show that its neighbour is left alone.
        addFiles({first, edited});
        const QString oldText = form->ValueListEditor1->cell(1, 2);
        const QString labelsBefore = form->Label5->text() + "," + form->Label7->text();
        dialogs.numberRequests.clear();
        dialogs.numberAnswers.assign(c.answers.begin(), c.answers.end());
        resetCounters();

        // errorMessageOf returns the text <no error> when the call throws nothing, so one
        // comparison serves both kinds of case.
        EXPECT_EQ(errorMessageOf([&] { form->Size1Click(); }),
                  c.error.isEmpty() ? "<no error>" : c.error)
            << c.name;
        if (c.error.isEmpty()) {
            // Both prompts appear even when the first is cancelled.
            ASSERT_EQ(dialogs.numberRequests.size(), 2u) << c.name;
            EXPECT_EQ(dialogs.numberRequests[0].caption, "Enter width:") << c.name;
            EXPECT_EQ(dialogs.numberRequests[0].prompt, "Old value:" + c.oldWidth) << c.name;
            EXPECT_EQ(dialogs.numberRequests[1].caption, "Enter height:") << c.name;
            EXPECT_EQ(dialogs.numberRequests[1].prompt, "Old value:" + c.oldHeight) << c.name;
        } else {
            // Both old numbers are read before the first prompt opens, so a bad height also ends
            // the command without asking for the width.
            EXPECT_TRUE(dialogs.numberRequests.empty()) << c.name;
            EXPECT_EQ(c.result, oldText) << c.name;
        }
        EXPECT_EQ(form->ValueListEditor1->cell(1, 2), c.result) << c.name;
        expectListFile({{first, "1x1"}, {edited, c.result}}, c.name);
        // No preview: the labels still show what they showed.
        EXPECT_EQ(previews, 0) << c.name;
        EXPECT_EQ(form->Label5->text() + "," + form->Label7->text(), labelsBefore) << c.name;

        // A later Add reloads the list file: the edited text stays.
        addFiles({file("later.raw")});
        EXPECT_EQ(form->ValueListEditor1->cell(1, 2), c.result) << c.name;
    }
}

TEST_F(ListCommandTest, SizeSetsTheCellBeforeTheListFileWriteThatFails) {
    const QString picture = file("p(2x2).raw");
    addFiles({picture});
    // The list file's place is taken by a folder: it can no longer be written.
    ASSERT_TRUE(QFile::remove(listFile()));
    ASSERT_TRUE(QDir().mkdir(listFile()));
    dialogs.numberAnswers = {5, 6};
    EXPECT_EQ(errorMessageOf([&] { form->Size1Click(); }), "Unable to write to " + listFile());
    // The cell takes the new text before the write is tried and is not set back, so control and
    // file disagree after this error.
    EXPECT_EQ(form->ValueListEditor1->cell(1, 1), "5x6");
}

TEST_F(ListCommandTest, APathWithEqualsSignsIsListedEditedAndRemovedWhole) {
    const QString odd = file("a=b=(2x2).raw");
    const QString plain = file("plain(1x1).raw");
    addFiles({odd, plain});
    EXPECT_EQ(listed(), (Entries{{odd, "2x2"}, {plain, "1x1"}}));
    // The list file doubles the equals signs of a path, which keeps them apart from the single one
    // before the size: a=b=(2x2).raw is stored as a==b==(2x2).raw. The copy is needed because
    // replace changes the string it is called on.
    const QString oddKey = QString(odd).replace("=", "==");
    EXPECT_EQ(readBytes(listFile()), listFileBytesOf({{oddKey, "2x2"}, {plain, "1x1"}}));

    // The Add ended on the last entry, so the one with the equals signs has to be selected before
    // Size and Remove act on it.
    form->ValueListEditor1->setRow(1);
    dialogs.numberAnswers = {3, 4};
    form->Size1Click();
    EXPECT_EQ(readBytes(listFile()), listFileBytesOf({{oddKey, "3x4"}, {plain, "1x1"}}));

    form->Removefilefromlist1Click();
    EXPECT_EQ(readBytes(listFile()), listFileBytesOf({{plain, "1x1"}}));
    addFiles({plain});
    // This Add reloads the list from the file, so a leftover of the removed path would show up
    // here.
    EXPECT_EQ(listed(), (Entries{{plain, "1x1"}}));
}
