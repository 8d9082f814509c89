// The window's building blocks: what the window's handlers rely on.
#include "Application.h"
#include "ChildProcess.h"
#include "Dialogs.h"
#include "Errors.h"
#include "Files.h"
#include "HandlerGuard.h"
#include "TestSupport.h"
#include "ValueListGrid.h"

#include <QBuffer>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pelmaro;
using testing_support::errorMessageOf;
using testing_support::readBytes;
using testing_support::writeBytes;

namespace {

// Stands in for the real dialogs for as long as it lives. It hands its own address to
// setDialogSeam, so it has to outlive every handler that may report an error, and its destructor
// clears the seam so that later tests get real dialogs again. Two of these must not overlap,
// because the first one destroyed would clear the seam of the other.
class RecordingDialogs : public DialogSeam {
public:
    RecordingDialogs() { setDialogSeam(this); }
    ~RecordingDialogs() override { setDialogSeam(nullptr); }
    void showMessage(const MessageBoxRequest& request) override { messages.push_back(request); }
    // Answers without a number, and chooseFiles below without a file, so neither question can
    // block a test.
    std::optional<int> askWholeNumber(const WholeNumberRequest&) override { return std::nullopt; }
    QStringList chooseFiles(const OpenFilesRequest&) override { return {}; }
    std::vector<MessageBoxRequest> messages;
};

// An object whose event handler fails, as a window's handler may; the handler
// runs inside the guard, as every handler that Qt calls does.
class FailingObject : public QObject {
public:
    explicit FailingObject(QString message) : message_(std::move(message)) {}
    // Fails on QEvent::User alone. Other events keep their normal QObject handling, and true is
    // returned because runGuarded comes back normally once the error has been reported.
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        // The throw has to stay inside the guarded call: Qt does not support exceptions that leave
        // an event handler and pass through its event dispatch.
        runGuarded([this] { throw Error(message_.toStdString()); });
        return true;
    }

private:
    QString message_;
};

} // namespace

TEST(ProgramTitle, IsTheFileNameCutAtTheFirstDotWithOneCapital) {
    // The folder is dropped before the cut, so the dot in "/x.y/tool" does not count.
    // "PELMARO.bin.old" is cut to "PELMARO" and its other letters are lowered, giving "Pelmaro";
    // an underscore does not start a new capital.
    const std::vector<std::pair<QString, QString>> cases = {
        {"/usr/lib/pelmaro/pelmaro", "Pelmaro"},
        {"/opt/PELMARO.bin.old", "Pelmaro"},
        {"/x.y/tool", "Tool"},
        {"platform_tests", "Platform_tests"},
    };
    for (const auto& [path, title] : cases)
        EXPECT_EQ(programTitle(path), title) << path.toStdString();
}

TEST(ErrorBox, AddsAFullStopOnlyAfterCharactersSortingAfterIt) {
    // The last character decides, compared with '.' (code 46). 'd' (100) and '7' (55) sort after
    // it and gain a full stop; '!' (33) and ')' (41) sort before it and '.' is equal, so those
    // texts stay as they are. An empty message stays empty.
    const std::vector<std::pair<QString, QString>> cases = {
        {"File not found", "File not found."},
        {"Disk full.", "Disk full."},
        {"Cannot add files with different extensions!",
         "Cannot add files with different extensions!"},
        {"I/O error 5)", "I/O error 5)"},
        {"value 7", "value 7."},
        {"", ""},
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(errorBoxText(message), shown) << message.toStdString();
}

TEST(ErrorBox, AnErrorOfAHandlerIsShownOnceAndTheLoopGoesOn) {
    RecordingDialogs dialogs;
    FailingObject failing(QStringLiteral("File not found"));
    QEvent event(QEvent::User);
    // sendEvent delivers before it returns and does not take ownership, so the event can live on
    // the stack and the message can be checked at once. The posted event further down is owned by
    // the queue and must come from new.
    QCoreApplication::sendEvent(&failing, &event);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, programTitle(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(dialogs.messages[0].icon, QMessageBox::Critical);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("File not found."));

    // A posted event that fails is shown too, and later events still arrive.
    QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
    // Set by a call queued behind the failing event. It turns true only if the loop survives that
    // failure, and processEvents must run while this local is still alive.
    bool later = false;
    QMetaObject::invokeMethod(
        qApp, [&later] { later = true; }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    // The count includes the box from the sent event: one from that, one from the posted event.
    EXPECT_EQ(dialogs.messages.size(), 2u);
    EXPECT_TRUE(later);
}

TEST(HandlerGuard, AnErrorOfTheClickHandlerEndsEveryHandlerThatMovedTheRow) {
    RecordingDialogs dialogs;
    ValueListGrid grid;
    grid.setEntries({{"a", "1x1"}, {"b", "1x1"}, {"c", "1x1"}});
    int clicks = 0;
    // Counts before throwing, so that a call that fails is counted as well.
    grid.OnClick = [&clicks] {
        ++clicks;
        throw Error(ErrorCode::StreamRead);
    };

    // Our code that moves the row gets the click handler's error from setRow.
    EXPECT_EQ(errorMessageOf([&] { grid.setRow(2); }), "Stream read error");
    // The row has already moved when the handler throws, and the error does not move it back.
    EXPECT_EQ(grid.row(), 2);
    EXPECT_EQ(clicks, 1);
    // Outside a guard the error goes to the caller of setRow only; no box is shown on the way.
    EXPECT_TRUE(dialogs.messages.empty());

    // A handler of the event loop that moves the row ends there, and its error
    // is shown once.
    bool handlerWentOn = false;
    runGuarded([&] {
        grid.setRow(3);
        handlerWentOn = true;
    });
    EXPECT_FALSE(handlerWentOn);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Stream read error."));

    // The same move made by a real key press: one box, and the grid goes on.
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(grid.row(), 2);
    EXPECT_EQ(dialogs.messages.size(), 2u);
    // One call for each of the three moves: to row 2, to row 3, and back to row 2 by the key.
    EXPECT_EQ(clicks, 3);
}

class GridTest : public ::testing::Test {
protected:
    // The grid is shown at a fixed size because the mouse tests need laid-out rows and real
    // coordinates. With a first column 222 wide, x = 50 falls in the file name column and x = 300
    // in the size column.
    void SetUp() override {
        grid.OnClick = [this] { ++clicks; };
        grid.OnMouseMove = [this](QPoint position) { moves.push_back(position); };
        grid.resize(361, 157);
        grid.setEntries({{"/a.raw", "1x1"},
                         {"/b.raw", "2x2"},
                         {"/c.raw", "3x3"},
                         {"/d.raw", ""},
                         {"/e.raw", "5x5"}});
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    // Grid rows count the title row as 0, while the view's own rows start at the first entry,
    // hence row - 1. The point is in the viewport's coordinates, so mouse events using it must go
    // to grid.viewport().
    QPoint centreOfRow(int row) const {
        return QPoint(50, grid.rowViewportPosition(row - 1) + grid.rowHeight(row - 1) / 2);
    }
    ValueListGrid grid;
    int clicks = 0;
    std::vector<QPoint> moves; // where the pointer was reported, in the list's coordinates
};

TEST_F(GridTest, NumbersRowsBelowTheTitleRow) {
    // Five entries and the title row. Cells are addressed column first, then row.
    EXPECT_EQ(grid.gridRowCount(), 6);
    EXPECT_EQ(grid.cell(0, 0), "Filename");
    EXPECT_EQ(grid.cell(1, 0), "Size");
    EXPECT_EQ(grid.cell(0, 5), "/e.raw");
    EXPECT_EQ(grid.cell(1, 4), "");
    EXPECT_EQ(grid.columnWidth(0), 222);
    grid.clearEntries();
    // An emptied grid keeps one blank row under the title, so the current row is still 1;
    // entryCount tells this apart from a list with one entry.
    EXPECT_EQ(grid.gridRowCount(), 2);
    EXPECT_EQ(grid.entryCount(), 0);
    EXPECT_EQ(grid.row(), 1);
}

TEST_F(GridTest, RaisesTheClickEventOncePerRowMoveByTheProgram) {
    grid.setRow(1);
    EXPECT_EQ(clicks, 0);
    grid.setRow(3);
    EXPECT_EQ(clicks, 1);
    // Rows run from 0 to 5 here. The title row 0 and row 6 past the end are both ignored: no move
    // and no event.
    grid.setRow(0);
    grid.setRow(6);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(grid.row(), 3);
}

TEST_F(GridTest, KeysMoveTheRowWithinTheDataRows) {
    struct Case {
        int from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int to;
    };
    // Left and Right act as Up and Down, and Control with an arrow jumps to the first or last
    // entry. Moves stop at rows 1 and 5, so the title row is never reached, and Shift does not
    // change the step.
    const std::vector<Case> cases = {
        {3, Qt::Key_Up, Qt::NoModifier, 2},       {3, Qt::Key_Left, Qt::NoModifier, 2},
        {3, Qt::Key_Down, Qt::NoModifier, 4},     {3, Qt::Key_Right, Qt::NoModifier, 4},
        {1, Qt::Key_Up, Qt::NoModifier, 1},       {5, Qt::Key_Down, Qt::NoModifier, 5},
        {3, Qt::Key_Home, Qt::NoModifier, 1},     {3, Qt::Key_End, Qt::NoModifier, 5},
        {4, Qt::Key_Up, Qt::ControlModifier, 1},  {2, Qt::Key_Down, Qt::ControlModifier, 5},
        {2, Qt::Key_PageDown, Qt::NoModifier, 5}, {4, Qt::Key_PageUp, Qt::NoModifier, 1},
        {2, Qt::Key_Down, Qt::ShiftModifier, 3},
    };
    for (const Case& c : cases) {
        grid.setRow(c.from);
        // Placing the start row may raise the event itself, so the count is reset after it and
        // before the key.
        clicks = 0;
        QTest::keyPress(&grid, c.key, c.modifiers);
        EXPECT_EQ(grid.row(), c.to) << "from " << c.from << " key " << c.key;
        // A key that cannot move the row, such as Up on row 1, must not raise the event.
        EXPECT_EQ(clicks, c.from == c.to ? 0 : 1) << "from " << c.from << " key " << c.key;
    }
}

TEST_F(GridTest, ALeftClickRaisesTheEventOnceAtTheRelease) {
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, centreOfRow(2));
    EXPECT_EQ(grid.row(), 2);
    EXPECT_EQ(clicks, 0);
    // Dragging over rows moves the highlight without raising the event.
    QMouseEvent drag(QEvent::MouseMove, centreOfRow(4),
                     grid.viewport()->mapToGlobal(centreOfRow(4)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    // Sent by hand so that the move carries the held left button, which makes it a drag.
    QApplication::sendEvent(grid.viewport(), &drag);
    EXPECT_EQ(grid.row(), 4);
    EXPECT_EQ(clicks, 0);
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, centreOfRow(4));
    EXPECT_EQ(clicks, 1);
    // A click on the current row still raises it at the release.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centreOfRow(4));
    // Unlike setRow and the keys, a mouse click raises the event even when the row does not
    // change.
    EXPECT_EQ(clicks, 2);
    // Below the last row nothing is raised.
    grid.setEntries({{"/a.raw", "1x1"}});
    clicks = 0;
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      QPoint(50, grid.viewport()->height() - 3));
    EXPECT_EQ(clicks, 0);
}

TEST_F(GridTest, ARightClickFocusesWithoutMovingTheRow) {
    QWidget other;
    other.setFocusPolicy(Qt::StrongFocus);
    grid.setRow(2);
    clicks = 0;
    QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, centreOfRow(4));
    EXPECT_EQ(grid.row(), 2);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(grid.hasFocus());
}

TEST_F(GridTest, DeletingTheLastRowMovesTheHighlightUpFirst) {
    grid.setRow(5);
    clicks = 0;
    // The highlight cannot stay on a row that disappears, so it moves from 5 to 4 and raises the
    // event once.
    grid.deleteEntryRow(5);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(grid.row(), 4);
    EXPECT_EQ(grid.cell(0, 4), "/d.raw");
    grid.setRow(2);
    clicks = 0;
    grid.deleteEntryRow(2);
    // Row 2 stays the current row although it now holds "/c.raw" instead of "/b.raw". No event
    // tells of this, so code that shows the selected entry cannot rely on OnClick after such a
    // deletion.
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(grid.row(), 2);
    EXPECT_EQ(grid.cell(0, 2), "/c.raw");
    EXPECT_EQ(grid.gridRowCount(), 4);
}

TEST_F(GridTest, FindsTheCellUnderAPoint) {
    const QPoint header = grid.horizontalHeader()->geometry().center();
    // cellAt takes points in the grid's own coordinates, title row included, and answers (column,
    // row).
    EXPECT_EQ(grid.cellAt(QPoint(10, header.y())), std::make_pair(0, 0));
    const QPoint sizeCell =
        grid.viewport()->mapTo(&grid, QPoint(300, grid.rowViewportPosition(1) + 5));
    // The view's row 1 is grid row 2, and x = 300 lies beyond the first column.
    EXPECT_EQ(grid.cellAt(sizeCell), std::make_pair(1, 2));
    grid.setEntries({{"/a.raw", "1x1"}});
    // Below the single entry there is no cell, which is answered as (-1, -1).
    EXPECT_EQ(grid.cellAt(QPoint(10, grid.height() - 5)), std::make_pair(-1, -1));
}

TEST_F(GridTest, ReportsThePointerOverTheTitleRow) {
    QWidget* title = grid.horizontalHeader()->viewport();
    struct Case {
        QPoint at; // in the title row's coordinates
        std::pair<int, int> cell;
    };
    for (const Case& c :
         {Case{{20, title->height() / 2}, {0, 0}}, Case{{300, title->height() / 2}, {1, 0}}}) {
        moves.clear();
        QTest::mouseMove(title, c.at);
        ASSERT_EQ(moves.size(), 1u) << c.at.x();
        // The reported position must already be converted from the title row's coordinates to the
        // grid's, or cellAt would find another cell.
        EXPECT_EQ(grid.cellAt(moves[0]), c.cell) << c.at.x();
    }
}

namespace {

// Runs `drive` on the modal dialog once it is open.
template <typename Dialog, typename Drive> void whenModalOpens(Drive drive) {
    // Must be called before the dialog is opened: opening it blocks the caller, and only the
    // dialog's own event loop lets this timer fire. It keeps polling until the active modal widget
    // is of the wanted type.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, drive] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            // Stopped before driving, since `drive` may run the event loop itself and a further
            // tick would drive the dialog a second time. The timer is deleted later because its
            // own signal is still being delivered.
            poll->stop();
            poll->deleteLater();
            drive(dialog);
        }
    });
    poll->start(10);
}

} // namespace

TEST(MessageBox, IsWideEnoughForItsCaptionInTheTitleFont) {
    const QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    for (const QString& caption : {QStringLiteral("Pelmaro"), QStringLiteral("Information"),
                                   QStringLiteral("A caption much wider than its message")}) {
        int width = 0;
        whenModalOpens<QMessageBox>([&width](QMessageBox* box) {
            // Measured while the box is open; accept() then ends the modal loop and lets
            // showMessageBox return.
            width = box->width();
            box->accept();
        });
        showMessageBox(nullptr, {QMessageBox::Critical, caption, QStringLiteral("Disk full.")});
        // The caption, and room for the title bar's icon and buttons.
        EXPECT_GE(width, title.horizontalAdvance(caption) + 4 * title.height())
            << caption.toStdString();
    }
}

TEST(FileChooser, ReturnsEveryTypedNameWhicheverFilterIsShown) {
    QTemporaryDir folder;
    // Two names match the RAW filter and one does not. The content is no picture, as only the
    // names matter here.
    for (const char* name : {"y1.bmp", "y2(4x4).raw", "y3.raw"})
        writeBytes(folder.filePath(name), "x");
    const auto path = [&folder](const char* name) { return folder.filePath(name); };
    struct Case {
        QString typed;
        QStringList chosen;
    };
    // Several names are typed in quotes, parted by spaces. "y1.bmp" is hidden by the RAW filter
    // and must still be returned, and "y3.raw" before "y2(4x4).raw" shows that the typed order is
    // kept, not the sorted one.
    const std::vector<Case> cases = {
        {R"("y1.bmp" "y2(4x4).raw")", {path("y1.bmp"), path("y2(4x4).raw")}},
        {R"("y3.raw" "y2(4x4).raw")", {path("y3.raw"), path("y2(4x4).raw")}},
        {"y1.bmp", {path("y1.bmp")}},
        {"y3.raw", {path("y3.raw")}},
    };
    for (const Case& c : cases) {
        bool listed = false;
        // Capturing by reference works because chooseFiles returns only after the dialog has
        // closed.
        whenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
            dialog->setDirectory(folder.path());
            // The dialog remembers the last view in the user's settings; the
            // list view is the one driven here.
            dialog->setViewMode(QFileDialog::List);
            // The files of the RAW filter are listed before typing, as for a user.
            auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
            // The folder is read in the background, so the rows have to be waited for. Two are
            // expected: the RAW files, with "y1.bmp" filtered out. The pattern *.RAW thus matches
            // names in lower case too.
            listed = view && QTest::qWaitFor([view] {
                         return view->model()->rowCount(view->rootIndex()) == 2;
                     });
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // Rejecting the dialog lets chooseFiles return, so the checks after it can report the
            // failure.
            if (!listed || !edit) {
                dialog->reject();
                return;
            }
            // The field's text as typed (the dialog sees the same text changes;
            // typing key by key would race the name completer's list, which may
            // take a key for itself on a busy machine). Then the user clicks "Open".
            edit->setText(c.typed);
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            if (QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr)
                open->click();
            // A dialog that stays open fails the case instead of blocking the test.
            if (dialog->isVisible())
                dialog->reject();
        });
        const QStringList chosen = chooseFiles(
            nullptr, {QStringLiteral("RAW Images (*.raw)|*.RAW|Bitmap Images (*.bmp)|*.BMP"),
                      QStringLiteral("Open")});
        ASSERT_TRUE(listed) << "the chooser did not list the folder";
        EXPECT_EQ(chosen, c.chosen) << c.typed.toStdString();
    }
}
