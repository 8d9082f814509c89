// The window against failing files. The file faults are the table shared with
// pelmaro-convert (fault_support::fileFaults()): the entries are added, the
// fault is made, Convert is clicked; the error box names the file and the
// reason, the batch ends at the failing entry (added last, after a good one
// that converts), no partial or temporary file is left, no earlier file is
// lost, and Convert works again once the cause is gone. The window's own
// faults follow: a source missing when it is added, and a list file that
// cannot be written. Both list types: RAW entries (BMP outputs) and BMP
// entries (RAW outputs).
#include "ChildProcess.h"
#include "FaultFiles.h"
#include "FormFixture.h"

#include "Application.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <string>
#include <tuple>

using fault_support::Drivers;
using fault_support::FaultScene;
using fault_support::FileFault;
using fault_support::filesIn;
using fault_support::Kind;
using fault_support::PermissionGuard;
using fault_support::Provocation;
using fault_support::Source;
using testing_support::errorMessageOf;
using testing_support::readBytes;
using testing_support::writeBytes;

namespace {

const QString noError = QStringLiteral("<no error>");

// The window as the fault tests drive it: shown, files added through its Add
// command, Convert clicked.
class WindowFaultDriver : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        showForm();
    }

    void add(const Source& source) {
        EXPECT_EQ(errorMessageOf([&] { addFiles({source.path}); }), noError);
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

class WindowFaultTest : public WindowFaultDriver, public ::testing::WithParamInterface<Kind> {
protected:
    void SetUp() override {
        WindowFaultDriver::SetUp();
        ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("pics")));
    }

    QString pics() const { return folder.filePath(QStringLiteral("pics")); }
    Source source(const QString& stem, int width = 4, int height = 2) const {
        return fault_support::makeSource(GetParam(), pics(), stem, width, height);
    }
    Source addedSource(const QString& stem, int width = 4, int height = 2) {
        const Source made = source(stem, width, height);
        add(made);
        return made;
    }
};

class WindowFileFaultTest : public WindowFaultDriver,
                            public ::testing::WithParamInterface<std::tuple<FileFault, Kind>> {};

// The box shows the message with a full stop added after a letter.
QString boxed(const QString& message) {
    return pelmaro::errorBoxText(message);
}

TEST_P(WindowFileFaultTest, ErrorBoxNamesTheFileAndTheBatchEndsThere) {
    const auto& [fault, kind] = GetParam();
    PELMARO_CONTINUE_IN_CHILD({.permissionsApply = fault.permissionsApply,
                               .always = fault.provocation == Provocation::FileSizeLimit});
    FaultScene scene(fault, kind, folder.path());
    if (scene.good())
        add(*scene.good());
    add(scene.failing());

    scene.provoke();
    EXPECT_EQ(clickConvert(), boxed(scene.message()));
    scene.expectFailedRun({QFileInfo(listFile()).fileName()});

    scene.remedy();
    EXPECT_EQ(clickConvert(), QString());
    scene.expectConverted();
}

INSTANTIATE_TEST_SUITE_P(
    FileFaults, WindowFileFaultTest,
    ::testing::Combine(::testing::ValuesIn(fault_support::fileFaultsOf(Drivers::WindowOnly)),
                       ::testing::Values(Kind::Raw, Kind::Bmp)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" +
               fault_support::kindName(std::get<1>(info.param));
    });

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

TEST_P(WindowFaultTest, ListFileFolderNotWritableKeepsTheList) {
    PELMARO_CONTINUE_IN_CHILD({.permissionsApply = true});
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
