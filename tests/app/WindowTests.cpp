// The window: its controls at start, its lifecycle, help and about, navigation
// of the list by keys and wheel, and the list's hint.
#include "FormFixture.h"
#include "Paths.h"
#include "PelmaroVersion.h"
#include "ShellOpen.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QToolTip>
#include <QWheelEvent>

using testing_support::writeBytes;

// Checks the form without calling showForm, so the values are those it has before this test
// touches it.
TEST_F(FormTest, StartsWithEveryControlInItsStartState) {
    EXPECT_EQ(form->windowTitle(), "Pelmaro v" PELMARO_VERSION_MAJOR_MINOR);
    EXPECT_EQ(form->size(), QSize(393, 542));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    // QImage comparison also takes the format into account, so both sides are brought to the same
    // one.
    EXPECT_EQ(form->windowIcon().pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32),
              QImage(QStringLiteral(":/pelmaro-32.png")).convertToFormat(QImage::Format_ARGB32));
    // Two null images compare equal, so a missing resource could otherwise pass the check above.
    EXPECT_FALSE(QImage(QStringLiteral(":/pelmaro-32.png")).isNull());

    // The geometry is relative to the control's parent, not to the window. The text is compared
    // for labels and push buttons only; the empty strings of the other controls are not checked.
    struct Expected {
        QWidget* widget;
        QRect geometry;
        QString text;
    };
    const std::vector<Expected> controls = {
        {form->GroupBox2, {8, 0, 377, 177}, ""},
        {form->ValueListEditor1, {8, 12, 361, 157}, ""},
        {form->GroupBox1, {8, 176, 377, 337}, ""},
        {form->Bevel1, {7, 39, 178, 222}, ""},
        {form->Image1, {8, 40, 176, 220}, ""},
        {form->Image2, {193, 40, 176, 220}, ""},
        {form->Label2, {65, 17, 39, 13}, "Image:"},
        {form->Label3, {251, 16, 35, 13}, "Mask:"},
        {form->Label4, {8, 272, 46, 13}, "Width  :"},
        {form->Label5, {64, 272, 49, 13}, "0"},
        {form->Label6, {8, 291, 46, 13}, "Height :"},
        {form->Label7, {64, 291, 49, 13}, "0"},
        {form->Label8, {8, 308, 45, 13}, "Type   :"},
        {form->Label9, {64, 308, 49, 13}, "None"},
        {form->Label10, {208, 272, 126, 52}, "Get size from filename\n(for RAW  only)\n\nMask: *(WxH)*.raw"},
        {form->Label1, {220, 96, 121, 41}, "Mask [filename]_mask.bmp   not found."},
        {form->Bevel2, {192, 39, 178, 222}, ""},
        {form->CheckBox1, {192, 272, 17, 17}, ""},
        {form->Button2, {8, 520, 97, 17}, "Convert"},
        {form->Button1, {144, 519, 105, 17}, "Help"},
        {form->Button3, {288, 519, 97, 17}, "About"},
    };
    // For these labels the width and height in the table are not used: the size must equal the
    // label's own size hint, while the position must still match exactly.
    const QSet<QWidget*> sizedToText = {form->Label2, form->Label3, form->Label4,
                                        form->Label6, form->Label8, form->Label10};
    for (const Expected& control : controls) {
        const std::string name = control.widget->objectName().toStdString();
        EXPECT_EQ(control.widget->pos(), control.geometry.topLeft()) << name;
        // Labels sized to their text may be larger in the stand-in font.
        if (sizedToText.contains(control.widget)) {
            EXPECT_EQ(control.widget->size(), control.widget->sizeHint()) << name;
        } else {
            EXPECT_EQ(control.widget->size(), control.geometry.size()) << name;
        }
        // qobject_cast gives null for a control of another class, so each control gets just the
        // text check that suits it.
        if (auto* label = qobject_cast<QLabel*>(control.widget)) {
            EXPECT_EQ(label->text(), control.text) << name;
        }
        if (auto* button = qobject_cast<QPushButton*>(control.widget)) {
            EXPECT_EQ(button->text(), control.text) << name;
        }
    }
    // isHidden() reports whether the label itself was hidden. isVisible() would not do, as it is
    // also false for any control whose window is not shown.
    EXPECT_TRUE(form->Label1->isHidden());
    EXPECT_TRUE(form->CheckBox1->isChecked());
    EXPECT_FALSE(form->Image1->hasPicture());
    EXPECT_FALSE(form->Image2->hasPicture());
    // An empty list still counts two rows: row 0 with the titles and one blank row, which is the
    // selected one. Entries therefore start at row 1.
    EXPECT_EQ(form->ValueListEditor1->gridRowCount(), 2);
    EXPECT_EQ(form->ValueListEditor1->row(), 1);
    // cell() takes the column first, then the row.
    EXPECT_EQ(form->ValueListEditor1->cell(0, 0), "Filename");
    EXPECT_EQ(form->ValueListEditor1->cell(1, 0), "Size");
    const QList<QAction*> items = form->PopupMenu1->actions();
    // Stops the test before the indexing below could run past the end of a shorter menu.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), "Add file(s)...");
    EXPECT_EQ(items[1]->text(), "Size...");
    EXPECT_EQ(items[2]->text(), "Remove");
    EXPECT_EQ(items[3]->text(), "Clear list");
}

// Qt keeps child widgets in stacking order, later ones drawn over earlier ones. Bevel2 must come
// after Image2 to stay visible over a view that has grown, and Label1 must do so to be readable
// over the mask.
TEST_F(FormTest, DrawsTheControlsOfTheViewsFrameInTheDesignedOrder) {
    const QObjectList children = form->GroupBox1->children();
    QStringList order;
    for (QObject* child : children)
        if (child->isWidgetType())
            order << child->objectName();
    EXPECT_EQ(order, QStringList({"Bevel1", "Image1", "Image2", "Label2", "Label3", "Label4",
                                  "Label5", "Label6", "Label7", "Label8", "Label9", "Label10",
                                  "Label1", "Bevel2", "CheckBox1"}));
}

TEST_F(FormTest, TabOrderStartsAtTheCheckBoxWhichHasTheFocus) {
    // Focus and isVisible() both need a shown window; in a hidden one the walk below would find no
    // control to stop at.
    showForm();
    EXPECT_EQ(QApplication::focusWidget(), form->CheckBox1);
    QStringList order;
    QWidget* widget = form->CheckBox1;
    // The focus chain is a ring that also holds the window itself and widgets that Tab skips. The
    // inner loop steps at least once, then goes on until it meets a visible widget that takes Tab
    // focus.
    for (int i = 0; i < 5; ++i) {
        order << widget->objectName();
        do
            widget = widget->nextInFocusChain();
        while (!(widget->focusPolicy() & Qt::TabFocus) || widget == form.get() ||
               !widget->isVisible());
    }
    EXPECT_EQ(order, QStringList({"CheckBox1", "Button2", "Button3", "ValueListEditor1", "Button1"}));
}

// The file is written afresh before each of the three moments, so each deletion is proved by
// itself.
TEST_F(FormTest, DeletesTheListFileAtStartOnCloseAndAtTheEnd) {
    // The fixture's form has to go first: the old file must be there before the new form is
    // created, and destroying a form deletes the file too.
    form.reset();
    writeBytes(listFile(), "[Files]\r\n/old.raw=1x1\r\n");
    createForm();
    EXPECT_FALSE(QFile::exists(listFile()));

    showForm();
    writeBytes(listFile(), "[Files]\r\n/a.raw=1x1\r\n");
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(QFile::exists(listFile()));

    // The earlier close has already deleted the file, so it is written again to show that
    // destroying the form also removes it.
    writeBytes(listFile(), "[Files]\r\n/a.raw=1x1\r\n");
    form.reset();
    EXPECT_FALSE(QFile::exists(listFile()));
}

TEST_F(FormTest, HelpOpensThePageBesideTheProgramWhateverTheCurrentFolder) {
    QStringList opened;
    // The seam records the path instead of opening the page. The lambda refers to the local list,
    // so it must be taken out again before the test ends.
    pelmaro::setShellOpenSeam([&opened](const QString& path) { opened << path; });
    const QString before = QDir::currentPath();
    // A path built from the current folder would now point into the test's folder and fail the
    // comparison.
    QDir::setCurrent(folder.path());
    form->Button1->click();
    // The folder and the seam are put back before the expectations, so a failed check leaves
    // nothing changed for later tests.
    QDir::setCurrent(before);
    pelmaro::setShellOpenSeam({});
    EXPECT_EQ(opened, QStringList{QCoreApplication::applicationDirPath() + "/Help/help.html"});
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(FormTest, AboutShowsTheCreditsInAnInformationBox) {
    form->Button3->click();
    // An ASSERT, because the lines below index the first message.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "Information");
    EXPECT_EQ(dialogs.messages[0].icon, QMessageBox::Information);
    EXPECT_TRUE(dialogs.messages[0].text.contains("Pelmaro"));
}

// Adds a filled list and simulated input to the form fixture. The tests compare the selected row
// with the counters clicks and previews, which show how many moves it took to get there.
class NavigationTest : public FormTest {
protected:
    // Numbers start at 1, as the list's rows do, so row 2 holds /pictures/2.txt and a row can be
    // told from its filename.
    void fillList(int entries) {
        std::vector<std::pair<QString, QString>> rows;
        for (int i = 1; i <= entries; ++i)
            rows.emplace_back(QStringLiteral("/pictures/%1.txt").arg(i), "Unknown");
        form->ValueListEditor1->setEntries(rows);
    }
    // As the window system does, the release goes to the control that has the
    // focus after the press.
    void pressAndRelease(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        // The focus is read only after the press has been handled, since the press itself may move
        // it. It must not be null by then, so the window has to be shown first.
        QTest::keyPress(target, key, modifiers);
        QTest::keyRelease(QApplication::focusWidget(), key, modifiers);
    }
    // The delta is in eighths of a degree, 120 to a notch on a common wheel; positive turns the
    // wheel away from the user and moves the row up. sendEvent returns after the event is handled,
    // so results can be checked at once.
    void wheel(QWidget* target, int delta) {
        const QPointF position(5, 5);
        QWheelEvent event(position, target->mapToGlobal(position), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }
};

TEST_F(NavigationTest, UpAndDownWithTheListFocusedMoveAtThePressAndAtTheRelease) {
    showForm();
    fillList(5);
    auto* list = form->ValueListEditor1;
    list->setFocus();
    // "moves" counts the steps that really changed the row, which can be fewer than the two tried
    // by a press and its release.
    struct Case {
        int from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int to;
        int moves;
    };
    // From 5, Up goes to 4 at the press and 3 at the release: two moves. From 2 the press reaches
    // row 1 and the release has nowhere to go: one move. From 1 neither does anything. Shift makes
    // no difference.
    const std::vector<Case> cases = {
        {5, Qt::Key_Up, {}, 3, 2},   {2, Qt::Key_Up, {}, 1, 1},
        {1, Qt::Key_Up, {}, 1, 0},   {4, Qt::Key_Down, {}, 5, 1},
        {5, Qt::Key_Down, {}, 5, 0}, {2, Qt::Key_Down, Qt::ShiftModifier, 4, 2},
    };
    for (const Case& c : cases) {
        // The row is set before the counters are cleared, so that whatever this causes is not
        // counted with the keys.
        list->setRow(c.from);
        resetCounters();
        pressAndRelease(list, c.key, c.modifiers);
        EXPECT_EQ(list->row(), c.to) << "from " << c.from;
        EXPECT_EQ(clicks, c.moves) << "from " << c.from;
        EXPECT_EQ(previews, c.moves) << "from " << c.from;
    }
}

// Here the press is spent on moving the focus away from the button. The release then reaches the
// newly focused control and moves the row from 3 to 4, so there is one preview and not two.
TEST_F(NavigationTest, DownWithAboutFocusedMovesTheFocusThenOneRow) {
    showForm();
    fillList(5);
    form->ValueListEditor1->setRow(3);
    form->Button3->setFocus();
    resetCounters();
    pressAndRelease(form->Button3, Qt::Key_Down);
    EXPECT_NE(QApplication::focusWidget(), form->Button3);
    EXPECT_EQ(form->ValueListEditor1->row(), 4);
    EXPECT_EQ(previews, 1);

    // The check box, alone in its frame, keeps the focus; the row still moves.
    form->CheckBox1->setFocus();
    // The row goes from 4 to 3, a single step, although the focus did not move this time.
    pressAndRelease(form->CheckBox1, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), form->CheckBox1);
    EXPECT_EQ(form->ValueListEditor1->row(), 3);
}

// From 5 the press leads to 4, the repeated press to 3 and the final release to 2. The release
// that belongs to the repeat must be ignored; if it counted, the row would end at 1 after four
// clicks.
TEST_F(NavigationTest, HeldKeysMoveOnEachRepeatAndOnceMoreAtTheRelease) {
    showForm();
    fillList(5);
    auto* list = form->ValueListEditor1;
    list->setFocus();
    list->setRow(5);
    resetCounters();
    QTest::keyPress(list, Qt::Key_Up);
    // The last argument marks the event as an auto-repeat, which is how a held key differs from
    // separate presses.
    QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(list, &repeatPress);
    QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(list, &repeatRelease);
    QTest::keyRelease(list, Qt::Key_Up);
    EXPECT_EQ(list->row(), 2);
    EXPECT_EQ(clicks, 3);
}

// The blank row 1 stays selected and no click is raised, whether keys or wheel are used and
// whether the list or a button has the focus.
TEST_F(NavigationTest, AnEmptyListMovesNowhere) {
    showForm();
    form->ValueListEditor1->setFocus();
    resetCounters();
    pressAndRelease(form->ValueListEditor1, Qt::Key_Down);
    pressAndRelease(form->ValueListEditor1, Qt::Key_Up);
    wheel(form->ValueListEditor1, -120);
    form->Button2->setFocus();
    wheel(form.get(), -120);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(form->ValueListEditor1->row(), 1);
}

TEST_F(NavigationTest, WheelNotchesAnywhereInTheWindowMoveTheRow) {
    showForm();
    fillList(5);
    auto* list = form->ValueListEditor1;
    list->setRow(2);
    list->setFocus();
    resetCounters();
    wheel(list, -120);
    EXPECT_EQ(list->row(), 3);
    wheel(form->Image1, 120); // under the pointer elsewhere: the same notch
    EXPECT_EQ(list->row(), 2);
    EXPECT_EQ(clicks, 2);

    // With another control focused the row moves the same way.
    form->Button2->setFocus();
    // A delta of several notches moves as many rows in one event: -240 goes from 2 to 4, and 360
    // below goes from 4 back to 1.
    wheel(list, -240);
    EXPECT_EQ(list->row(), 4);
    wheel(form->Image1, 360);
    EXPECT_EQ(list->row(), 1);
    // At the first row a further notch up is dropped; the row neither wraps round nor reaches the
    // title row.
    wheel(list, 120);
    EXPECT_EQ(list->row(), 1);
}

// Calls the handler directly, with points in the list's own coordinates, title row included.
TEST_F(NavigationTest, TheHintShowsTheFilenameOfTheRowUnderThePointer) {
    showForm();
    fillList(2);
    auto* list = form->ValueListEditor1;
    const QPoint title(20, list->horizontalHeader()->geometry().center().y());
    form->ValueListEditor1MouseMove(title);
    EXPECT_EQ(list->toolTip(), "Filename");
    // The row position is relative to the viewport, which starts below the titles, so it has to be
    // mapped to the list. Row 1 of the view counts from 0 and is the second entry; x = 300 lies
    // over its size, yet the filename is the hint.
    const QPoint sizeOfSecond =
        list->viewport()->mapTo(list, QPoint(300, list->rowViewportPosition(1) + 4));
    form->ValueListEditor1MouseMove(sizeOfSecond);
    EXPECT_EQ(list->toolTip(), "/pictures/2.txt");
    // Near the lower edge, past the two entries, the handler leaves the last hint in place.
    form->ValueListEditor1MouseMove(QPoint(20, list->height() - 4));
    EXPECT_EQ(list->toolTip(), "/pictures/2.txt");
}

// Unlike the test above, this one sends mouse moves to the widgets, so it also covers the way from
// the event to the hint.
TEST_F(NavigationTest, ThePointerOverTheTitleRowHintsFilename) {
    showForm();
    auto* list = form->ValueListEditor1;
    // The header has a viewport of its own, separate from the one that holds the rows, and moves
    // over the titles arrive there.
    QWidget* title = list->horizontalHeader()->viewport();
    const QPoint overSizeTitle(300, title->height() / 2);
    // An empty list: the title row is the only row with a text.
    QTest::mouseMove(title, overSizeTitle);
    EXPECT_EQ(list->toolTip(), "Filename");

    fillList(2);
    const QPoint overSecondRow(300, list->rowViewportPosition(1) + 4);
    QTest::mouseMove(list->viewport(), overSecondRow);
    EXPECT_EQ(list->toolTip(), "/pictures/2.txt");
    QTest::mouseMove(title, QPoint(20, title->height() / 2));
    EXPECT_EQ(list->toolTip(), "Filename");
    // Back to the second entry first: the hint must differ from "Filename", or the next check
    // could not tell a kept hint from one taken from the titles.
    QTest::mouseMove(list->viewport(), overSecondRow);
    QTest::mouseMove(list->viewport(), QPoint(20, list->viewport()->height() - 3));
    EXPECT_EQ(list->toolTip(), "/pictures/2.txt");

    // Resting over the title row shows the hint there.
    QTest::mouseMove(title, overSizeTitle);
    // Qt sends a ToolTip event when the pointer rests on a widget; sending it by hand avoids
    // waiting for the delay.
    QHelpEvent rest(QEvent::ToolTip, overSizeTitle, title->mapToGlobal(overSizeTitle));
    QApplication::sendEvent(title, &rest);
    EXPECT_EQ(QToolTip::text(), "Filename");
    // The tooltip is shared by the whole application, so it is hidden before another test can see
    // it.
    QToolTip::hideText();
}
