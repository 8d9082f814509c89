// Files given to the window from outside: the program's arguments, read into
// absolute paths, and files or folders dropped on the file list. Both end in one
// Add of the files, checked against the list, the list file and the preview.
#include "FormFixture.h"
#include "PelmaroVersion.h"
#include "ProgramArguments.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <utility>
#include <vector>

using pelmaro::ProgramArguments;
using testing_support::errorMessageOf;
using testing_support::readBytes;

namespace {

// A picture of one colour. The tests here compare names and sizes, so the content matters only in
// that it can be loaded.
QImage filled(int width, int height, Qt::GlobalColor colour) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

} // namespace

TEST(ProgramArgumentsTest, ReadsOptionsAndFiles) {
    // Relative names are made absolute against the current folder, so the expected paths are built
    // from it.
    const QString here = QDir::currentPath();
    using Action = pelmaro::CommandAction;
    struct Case {
        QStringList arguments;
        Action action;
        QStringList files;
        QString error;
    };
    // A usage error comes before help, help before version, and version before a normal run,
    // whatever the order of the arguments. Files are reported for a run alone: a.raw with -v gives
    // none. Paths are cleaned as text, so /pictures/./x/../logo(4x4).raw becomes
    // /pictures/logo(4x4).raw. After -- everything is a file name, even --help and a lone -, which
    // is an unknown option elsewhere.
    const std::vector<Case> cases = {
        {{}, Action::Run, {}, {}},
        {{"a.raw", "sub/b.raw"}, Action::Run, {here + "/a.raw", here + "/sub/b.raw"}, {}},
        {{"/pictures/./x/../logo(4x4).raw"}, Action::Run, {"/pictures/logo(4x4).raw"}, {}},
        {{"../up.bmp"}, Action::Run, {QDir::cleanPath(here + "/../up.bmp")}, {}},
        {{"--help"}, Action::ShowHelp, {}, {}},
        {{"-h"}, Action::ShowHelp, {}, {}},
        {{"--version"}, Action::ShowVersion, {}, {}},
        {{"a.raw", "-v"}, Action::ShowVersion, {}, {}},
        {{"--version", "--help"}, Action::ShowHelp, {}, {}},
        {{"-vh"}, Action::ShowHelp, {}, {}},
        // A usage error wins over --help, as in pelmaro-convert.
        {{"--bogus", "--help"}, Action::UsageError, {}, "unknown option --bogus"},
        {{"--help", "-x"}, Action::UsageError, {}, "unknown option -x"},
        {{"a.raw", "--bogus"}, Action::UsageError, {}, "unknown option --bogus"},
        {{"--help=yes"}, Action::UsageError, {}, "Unexpected value after '--help'."},
        {{"-"}, Action::UsageError, {}, "unknown option -"},
        {{"-", "--help"}, Action::UsageError, {}, "unknown option -"},
        {{""}, Action::UsageError, {}, "an empty FILE name"},
        {{"--", "--help", "-v", "-"},
         Action::Run,
         {here + "/--help", here + "/-v", here + "/-"},
         {}},
    };
    for (const Case& c : cases) {
        const ProgramArguments read = pelmaro::readProgramArguments(c.arguments);
        const QString where = c.arguments.join(' ');
        EXPECT_EQ(read.action, c.action) << where.toStdString();
        EXPECT_EQ(read.files, c.files) << where.toStdString();
        EXPECT_EQ(read.error, c.error) << where.toStdString();
    }
}

TEST(ProgramArgumentsTest, HelpNamesTheOptionsAndVersionTheProgram) {
    const QString help = pelmaro::programHelpText();
    EXPECT_TRUE(help.startsWith("pelmaro [FILE...]\n"));
    for (const char* option : {"-h, --help", "-v, --version", "--  "})
        EXPECT_TRUE(help.contains(option)) << option;
    // The three parts are joined by the compiler, which needs PELMARO_VERSION to be a string
    // literal.
    EXPECT_EQ(pelmaro::programVersionText(), "pelmaro " PELMARO_VERSION "\n");
}

// Fixture for files that come from outside the chooser. The drag helpers build Qt's drag events by
// hand and send them to the list, so no real drag is needed, and expectAdded checks the state that
// arguments and drops have in common.
class OpenFilesTest : public FormTest {
protected:
    // The list, the list file, the list type and the selected and previewed last
    // entry after an Add of `entries` into the empty list.
    void expectAdded(const Entries& entries, const QString& type, const QString& width,
                     const QString& height) {
        EXPECT_EQ(listed(), entries);
        EXPECT_EQ(readBytes(listFile()), listFileBytesOf(entries));
        EXPECT_EQ(form->Label9->text(), type);
        // Row 0 is the header, so the number of entries is also the row of the last one.
        EXPECT_EQ(form->ValueListEditor1->row(), static_cast<int>(entries.size()));
        EXPECT_EQ(form->Label5->text(), width);
        EXPECT_EQ(form->Label7->text(), height);
        EXPECT_TRUE(form->Image1->hasPicture());
    }

    // The drag events are sent to the viewport, the part of the list control that lies under the
    // mouse.
    QWidget* dropTarget() const { return form->ValueListEditor1->viewport(); }

    // Offers `data` to the list as a drag entering it; whether it was accepted,
    // and with which action.
    std::pair<bool, Qt::DropAction> enterWith(QMimeData* data, Qt::DropActions actions,
                                              Qt::DropAction proposed) {
        QDragEnterEvent enter(QPoint(20, 30), actions, data, Qt::LeftButton, Qt::NoModifier);
        // The proposed action is set on the event itself, so an action that differs on return was
        // put there by the list's handler.
        enter.setDropAction(proposed);
        // sendEvent delivers at once and returns after the handler has run, so the local event can
        // be asked for the answer.
        QCoreApplication::sendEvent(dropTarget(), &enter);
        return {enter.isAccepted(), enter.dropAction()};
    }

    // Drags `urls` onto the list and drops them there, then lets the event loop
    // run what the drop started.
    std::pair<bool, Qt::DropAction> drop(const QList<QUrl>& urls,
                                         Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction,
                                         Qt::DropAction proposed = Qt::MoveAction) {
        QMimeData data;
        data.setUrls(urls);
        // As in a real drag, the drop goes where the drag entered.
        QDragEnterEvent enter(QPoint(20, 30), actions, &data, Qt::LeftButton, Qt::NoModifier);
        enter.setDropAction(proposed);
        QCoreApplication::sendEvent(dropTarget(), &enter);
        QDropEvent event(QPointF(20, 30), actions, &data, Qt::LeftButton, Qt::NoModifier);
        event.setDropAction(proposed);
        QCoreApplication::sendEvent(dropTarget(), &event);
        // The drop handler leaves the Add to the event loop. Without this call the callers would
        // look at the list before the files are in it.
        QCoreApplication::processEvents();
        return {event.isAccepted(), event.dropAction()};
    }
};

TEST_F(OpenFilesTest, ArgumentsAreAddedAsOneAddAndTheLastIsShown) {
    const QString first = rawFile("first(4x2).raw", filled(4, 2, Qt::red));
    const QString second = rawFile("second(3x5).RAW", filled(3, 5, Qt::blue));
    // Both files go in with one call. The names differ in the case of their extension, which must
    // not split them into two types.
    form->openFiles({first, second});
    expectAdded({{first, "4x2"}, {second, "3x5"}}, "RAW", "3", "5");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(OpenFilesTest, DifferentExtensionsAreRefusedAsByTheChooser) {
    const QString raw = rawFile("pic(2x2).raw", filled(2, 2, Qt::red));
    const QString bmp = bmpFile("pic.bmp", filled(2, 2, Qt::green));
    form->openFiles({raw, bmp});
    // The refusal is a message box and not an exception, so it is looked for in the recorded
    // messages. The check stops the test before an absent message is read.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Cannot add files with different extensions!");
    EXPECT_TRUE(listed().empty());
    EXPECT_FALSE(QFile::exists(listFile()));
}

TEST_F(OpenFilesTest, MissingFilesAreNamedInOneErrorAfterTheOthersAreAdded) {
    const QString present = rawFile("here(2x3).raw", filled(2, 3, Qt::yellow));
    const QString gone = pathOf("gone(2x2).raw");
    const QString alsoGone = pathOf("also gone(2x2).raw");
    // The existing file stands between two missing ones, which shows that the first missing name
    // does not end the work. The error names both and is raised after the Add is complete, preview
    // included.
    EXPECT_EQ(errorMessageOf([&] {
                  form->openFiles({gone, present, alsoGone});
              }),
              "Cannot add \"" + gone + "\", \"" + alsoGone + "\". File not found");
    expectAdded({{present, "2x3"}}, "RAW", "2", "3");

    // Nothing that exists: nothing is added, the error still names the file.
    form->Clearlist1Click();
    EXPECT_EQ(errorMessageOf([&] { form->openFiles({gone}); }),
              "Cannot add \"" + gone + "\". File not found");
    EXPECT_TRUE(listed().empty());
    // The missing file has the extension .raw, yet the type stays None, so no Add was started for
    // it.
    EXPECT_EQ(form->Label9->text(), "None");
}

TEST_F(OpenFilesTest, AFolderGivesThePicturesDirectlyInsideItInNameOrder) {
    ASSERT_TRUE(QDir(folder.path()).mkpath("shots/deeper"));
    // b is made before a, so the order expected below cannot come from the order of creation.
    const QString b = rawFile("shots/b(2x2).raw", filled(2, 2, Qt::red));
    const QString a = rawFile("shots/a(1x3).RAW", filled(1, 3, Qt::green));
    rawFile("shots/deeper/c(2x2).raw", filled(2, 2, Qt::blue));
    // Were this file taken along, the Add would hold two extensions and be refused as a whole.
    testing_support::writeBytes(pathOf("shots/notes.txt"), "not a picture");
    form->openFiles({pathOf("shots")});
    expectAdded({{a, "1x3"}, {b, "2x2"}}, "RAW", "2", "2");
}

TEST_F(OpenFilesTest, OnlyLocalFilesMayBeDroppedAndOnlyAsACopy) {
    const QString path = rawFile("pic(2x2).raw", filled(2, 2, Qt::red));
    const QUrl local = QUrl::fromLocalFile(path);
    // QMimeData cannot be copied, so both helpers make it on the heap and the table holds
    // pointers; the loop below deletes each after its case.
    const auto textOnly = [] {
        auto* data = new QMimeData;
        data->setText("pic(2x2).raw");
        return data;
    };
    const auto urls = [](const QList<QUrl>& list) {
        auto* data = new QMimeData;
        data->setUrls(list);
        return data;
    };
    struct Case {
        const char* what;
        QMimeData* data;
        Qt::DropActions actions;
        bool accepted;
    };
    // One URL that is not local spoils the whole offer, even beside a local file. A source that
    // allows a move alone is refused too, because the files are to stay where they are and a copy
    // is not on offer.
    const std::vector<Case> cases = {
        {"a local file, copy or move", urls({local}), Qt::CopyAction | Qt::MoveAction, true},
        {"a local file, copy only", urls({local}), Qt::CopyAction, true},
        {"a local file, move only", urls({local}), Qt::MoveAction, false},
        {"text", textOnly(), Qt::CopyAction, false},
        {"a web address", urls({QUrl("https://example.org/pic(2x2).raw")}), Qt::CopyAction, false},
        {"a local file and a web address", urls({local, QUrl("https://example.org/pic(2x2).raw")}),
         Qt::CopyAction, false},
        {"no URL", urls({}), Qt::CopyAction, false},
    };
    for (const Case& c : cases) {
        // A move is proposed in all cases, even where the source allows only a copy, so the copy
        // action found on accepted drags was chosen by the handler.
        const auto [accepted, action] = enterWith(c.data, c.actions, Qt::MoveAction);
        EXPECT_EQ(accepted, c.accepted) << c.what;
        if (accepted) {
            EXPECT_EQ(action, Qt::CopyAction) << c.what;
        }
        delete c.data;
    }

    // A refused drop adds nothing.
    EXPECT_FALSE(drop({QUrl("https://example.org/pic(2x2).raw")}).first);
    EXPECT_TRUE(listed().empty());
}

TEST_F(OpenFilesTest, DroppedFilesAndFoldersAreAddedAsOneAdd) {
    ASSERT_TRUE(QDir(folder.path()).mkpath("more"));
    const QString one = bmpFile("one.bmp", filled(5, 4, Qt::red));
    const QString two = bmpFile("more/two.BMP", filled(6, 7, Qt::green));
    const QString three = bmpFile("more/three.bmp", filled(2, 9, Qt::blue));
    const auto [accepted, action] =
        drop({QUrl::fromLocalFile(one), QUrl::fromLocalFile(pathOf("more"))});
    EXPECT_TRUE(accepted);
    EXPECT_EQ(action, Qt::CopyAction);
    // The folder's files follow the single file in name order, three.bmp before two.BMP, so
    // two.BMP with its 6 x 7 pixels is the last entry and the one previewed.
    expectAdded({{one, "5x4"}, {three, "2x9"}, {two, "6x7"}}, "BMP", "6", "7");

    // A later drop of another extension is refused as the chooser's Add would be.
    const QString raw = rawFile("late(2x2).raw", filled(2, 2, Qt::red));
    drop({QUrl::fromLocalFile(raw)});
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Cannot add files with different extensions!");
    // The refused RAW file leaves the three BMP entries in place.
    EXPECT_EQ(listed().size(), 3u);
}
