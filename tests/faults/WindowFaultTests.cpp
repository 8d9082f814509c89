// The window against failing files: a source that is missing, deleted after it
// was added or unreadable, an output folder that is read-only or gone, a full
// disk, an output that may not be replaced, a list-file folder that may not be
// written. Each time: the message in the error box, no partial or temporary
// file, no earlier file lost, and a later command that works once the cause is
// gone. Both list types: RAW entries (BMP outputs) and BMP entries (RAW outputs).
#include "ChildProcess.h"
#include "FaultFiles.h"
#include "FormFixture.h"

#include "Application.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <cerrno>

using fault_support::filesIn;
using fault_support::Kind;
using fault_support::PermissionGuard;
using fault_support::Source;
using fault_support::uncreatableOutputMessage;
using fault_support::unopenableSourceMessage;
using testing_support::errorMessageOf;
using testing_support::readBytes;
using testing_support::writeBytes;

namespace {

const QString noError = QStringLiteral("<no error>");

class WindowFaultTest : public FormTest, public ::testing::WithParamInterface<Kind> {
protected:
    void SetUp() override {
        FormTest::SetUp();
        ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("pics")));
        showForm();
    }

    QString pics() const { return folder.filePath(QStringLiteral("pics")); }
    Source source(const QString& stem, int width = 4, int height = 2) const {
        return fault_support::makeSource(GetParam(), pics(), stem, width, height);
    }
    Source addedSource(const QString& stem, int width = 4, int height = 2) {
        const Source made = source(stem, width, height);
        EXPECT_EQ(errorMessageOf([&] { addFiles({made.path}); }), noError);
        return made;
    }

    // Clicks Convert as the user does, so that an error reaches the error box
    // through the event loop; returns the box's text, or "" when none was shown.
    QString clickConvert() {
        dialogs.messages.clear();
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        // The batch's queued keystrokes walk the selection back meanwhile.
        QCoreApplication::processEvents();
        if (dialogs.messages.empty())
            return QString();
        EXPECT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages.back().icon, QMessageBox::Critical);
        return dialogs.messages.back().text;
    }
};

// The box shows the message with a full stop added after a letter.
QString boxed(const QString& message) {
    return pelmaro::errorBoxText(message);
}

TEST_P(WindowFaultTest, MissingSourceIsReportedAndTheNextAddWorks) {
    const Source missing = source(QStringLiteral("gone"));
    QFile::remove(missing.path);
    EXPECT_EQ(errorMessageOf([&] { addFiles({missing.path}); }), "File not found");
    EXPECT_EQ(filesIn(pics()), QStringList());

    // A RAW entry is added before its preview fails; clearing the list removes it.
    EXPECT_EQ(form->ValueListEditor1->entryCount(), GetParam() == Kind::Raw ? 1 : 0);
    form->Clearlist1Click();
    const Source present = addedSource(QStringLiteral("present"));
    EXPECT_TRUE(form->Image1->hasPicture());
    EXPECT_EQ(clickConvert(), QString());
    fault_support::expectConverted(GetParam(), present);
}

TEST_P(WindowFaultTest, SourceDeletedBetweenAddAndConvertEndsTheBatchThere) {
    const Source first = addedSource(QStringLiteral("first"));
    const Source second = addedSource(QStringLiteral("second"));
    ASSERT_TRUE(QFile::remove(second.path));

    EXPECT_EQ(clickConvert(),
              boxed(unopenableSourceMessage(GetParam(), second.path, ENOENT, "File not found")));
    fault_support::expectConverted(GetParam(), first);
    EXPECT_EQ(filesIn(pics()), fault_support::namesOf({first.path}, first.outputs));

    fault_support::makeSource(GetParam(), pics(), QStringLiteral("second"), 4, 2);
    EXPECT_EQ(clickConvert(), QString());
    fault_support::expectConverted(GetParam(), first);
    fault_support::expectConverted(GetParam(), second);
}

TEST_P(WindowFaultTest, UnreadableSourceEndsTheBatchThere) {
    PELMARO_CONTINUE_IN_CHILD({.asNobody = true});
    const Source first = addedSource(QStringLiteral("first"));
    const Source second = addedSource(QStringLiteral("second"));
    {
        const PermissionGuard unreadable(second.path, 0);
        EXPECT_EQ(clickConvert(), boxed(unopenableSourceMessage(GetParam(), second.path, EACCES,
                                                                "File access denied")));
        fault_support::expectConverted(GetParam(), first);
        EXPECT_EQ(filesIn(pics()),
                  fault_support::namesOf({first.path, second.path}, first.outputs));
    }
    EXPECT_EQ(clickConvert(), QString());
    fault_support::expectConverted(GetParam(), second);
}

TEST_P(WindowFaultTest, ReadOnlySourceFolderKeepsTheEarlierOutput) {
    PELMARO_CONTINUE_IN_CHILD({.asNobody = true});
    // Outputs go beside their source.
    const Source made = addedSource(QStringLiteral("pic"));
    fault_support::putEarlierOutputs(made);
    {
        const PermissionGuard readOnly(pics(), 0555);
        EXPECT_EQ(clickConvert(), boxed(uncreatableOutputMessage(GetParam(), made.outputs.first(),
                                                                 EACCES, "File access denied")));
        fault_support::expectEarlierOutputs(made);
        EXPECT_EQ(filesIn(pics()), fault_support::namesOf({made.path}, made.outputs));
    }
    EXPECT_EQ(clickConvert(), QString());
    fault_support::expectConverted(GetParam(), made);
}

TEST_P(WindowFaultTest, ReadOnlyOutputIsNotReplaced) {
    PELMARO_CONTINUE_IN_CHILD({.asNobody = true});
    const Source made = addedSource(QStringLiteral("pic"));
    fault_support::putEarlierOutputs(made);
    {
        const PermissionGuard readOnly(made.outputs.first(), 0444);
        EXPECT_EQ(clickConvert(), boxed(uncreatableOutputMessage(GetParam(), made.outputs.first(),
                                                                 EACCES, "File access denied")));
        fault_support::expectEarlierOutputs(made);
        EXPECT_EQ(filesIn(pics()), fault_support::namesOf({made.path}, made.outputs));
    }
    EXPECT_EQ(clickConvert(), QString());
    fault_support::expectConverted(GetParam(), made);
}

TEST_P(WindowFaultTest, MissingOutputFolderIsNotCreated) {
    // The single entry converts from the views, which still hold its picture.
    const Source made = addedSource(QStringLiteral("pic"));
    const QString moved = folder.filePath(QStringLiteral("moved"));
    ASSERT_TRUE(QDir().rename(pics(), moved));

    EXPECT_EQ(clickConvert(), boxed(uncreatableOutputMessage(GetParam(), made.outputs.first(),
                                                             ENOENT, "Invalid filename")));
    EXPECT_FALSE(QFileInfo::exists(pics()));
    EXPECT_EQ(filesIn(moved), QStringList{QFileInfo(made.path).fileName()});

    ASSERT_TRUE(QDir().rename(moved, pics()));
    EXPECT_EQ(clickConvert(), QString());
    fault_support::expectConverted(GetParam(), made);
}

TEST_P(WindowFaultTest, FullDiskKeepsTheEarlierOutput) {
    PELMARO_CONTINUE_IN_CHILD({.always = true});
    // 64 x 64 pixels: a 12,342-byte BMP output, an 8,704-byte RAW output.
    const Source made = addedSource(QStringLiteral("pic"), 64, 64);
    fault_support::putEarlierOutputs(made);
    {
        const fault_support::FileSizeLimit fullAfter(4096);
        EXPECT_EQ(clickConvert(),
                  boxed(GetParam() == Kind::Raw ? QStringLiteral("Stream write error")
                                                : QStringLiteral("Disk full")));
        fault_support::expectEarlierOutputs(made);
        EXPECT_EQ(filesIn(pics()), fault_support::namesOf({made.path}, made.outputs));
    }
    EXPECT_EQ(clickConvert(), QString());
    fault_support::expectConverted(GetParam(), made);
}

TEST_P(WindowFaultTest, ListFileFolderNotWritableKeepsTheList) {
    PELMARO_CONTINUE_IN_CHILD({.asNobody = true});
    const Source first = addedSource(QStringLiteral("first"));
    const Source second = source(QStringLiteral("second"));
    const QByteArray listBefore = readBytes(listFile());
    {
        const PermissionGuard readOnly(folder.path(), 0555);
        EXPECT_EQ(errorMessageOf([&] { addFiles({second.path}); }),
                  QStringLiteral("Unable to write to %1").arg(listFile()));
        EXPECT_EQ(readBytes(listFile()), listBefore);
        EXPECT_EQ(filesIn(folder.path()),
                  (QStringList{QStringLiteral("pics"), QStringLiteral("~convertor.tmp")}));
        EXPECT_EQ(form->ValueListEditor1->entryCount(), 1);
        EXPECT_EQ(form->ValueListEditor1->cell(0, 1), first.path);
        // Converting needs no list file.
        EXPECT_EQ(clickConvert(), QString());
        fault_support::expectConverted(GetParam(), first);
    }
    EXPECT_EQ(errorMessageOf([&] { addFiles({second.path}); }), noError);
    EXPECT_EQ(form->ValueListEditor1->entryCount(), 2);
}

TEST_P(WindowFaultTest, FullDiskKeepsTheListFile) {
    PELMARO_CONTINUE_IN_CHILD({.always = true});
    const Source first = addedSource(QStringLiteral("first"));
    const Source second = source(QStringLiteral("second"));
    const QByteArray listBefore = readBytes(listFile());
    {
        const fault_support::FileSizeLimit fullAfter(std::size_t(listBefore.size()) + 8);
        EXPECT_EQ(errorMessageOf([&] { addFiles({second.path}); }),
                  QStringLiteral("Unable to write to %1").arg(listFile()));
        EXPECT_EQ(readBytes(listFile()), listBefore);
        EXPECT_EQ(filesIn(folder.path()),
                  (QStringList{QStringLiteral("pics"), QStringLiteral("~convertor.tmp")}));
    }
    EXPECT_EQ(errorMessageOf([&] { addFiles({second.path}); }), noError);
    EXPECT_EQ(form->ValueListEditor1->entryCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(ListTypes, WindowFaultTest, ::testing::Values(Kind::Raw, Kind::Bmp),
                         [](const auto& info) { return fault_support::kindName(info.param); });

} // namespace
