// The public BMP suite through the window: every good picture (g/) is added,
// shown by the preview and converted to a RAW file of its size; every
// questionable (q/) or bad (b/) one either does the same or is refused with a
// clear message, and never leaves a partial output behind.
#include "FaultFiles.h"
#include "FormFixture.h"

#include "Application.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSet>

using fault_support::filesIn;
using testing_support::errorMessageOf;

namespace {

// Drives the form as a user would, one run for each folder name given at the end. The parameter
// picks both the folder and how strict the checks are. Each picture is copied into a scratch
// folder, added and converted, and the results of both steps together decide which checks apply.
// Copy and output are deleted after each pass, so the next listing starts from an empty folder.
const QString noError = QStringLiteral("<no error>");

class BmpSuiteWindowTest : public FormTest, public ::testing::WithParamInterface<const char*> {
protected:
    // Wrapped because comparing two const char* would compare addresses, not text.
    bool good() const { return QLatin1String(GetParam()) == QLatin1String("g"); }

    // Converts the only entry by clicking Convert; the error box's text or "".
    QString clickConvert() {
        // Without this, back() could return a box left from an earlier picture.
        dialogs.messages.clear();
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        return dialogs.messages.empty() ? QString() : dialogs.messages.back().text;
    }
};

TEST_P(BmpSuiteWindowTest, EveryPictureConvertsOrIsRefusedClearly) {
    showForm();
    const QDir suite(testing_support::bmpSuiteFolder() + QLatin1Char('/') +
                     QLatin1String(GetParam()));
    const QStringList names = suite.entryList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name);
    // An empty folder would let the loop pass without testing anything.
    ASSERT_FALSE(names.isEmpty()) << suite.path().toStdString();
    const QString pics = folder.filePath(QStringLiteral("pics"));
    ASSERT_TRUE(QDir().mkdir(pics));

    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        form->Clearlist1Click();
        const QString source = pics + QLatin1Char('/') + name;
        // Drops the three letters of the extension but keeps the dot: "x.bmp" gives "x.RAW".
        const QString output = source.chopped(3) + QStringLiteral("RAW");
        ASSERT_TRUE(QFile::copy(suite.filePath(name), source));

        const QString added = errorMessageOf([&] { addFiles({source}); });
        if (good())
            EXPECT_EQ(added, noError);
        else
            EXPECT_TRUE(added == noError || added == QStringLiteral("Bitmap image is not valid"))
                << added.toStdString();

        const QString converted = clickConvert();
        const QSet<QString> refusals = {
            pelmaro::errorBoxText(
                QStringLiteral("Cannot convert \"%1\": its size is unknown").arg(source)),
            pelmaro::errorBoxText(
                QStringLiteral("Cannot convert \"%1\": its picture could not be loaded")
                    .arg(source))};
        // A good picture always lands here, so a refusal fails. One refused on adding goes to the
        // other branch, where a silent conversion fails too.
        if (good() || (added == noError && converted.isEmpty())) {
            EXPECT_EQ(converted, QString());
            ASSERT_TRUE(form->Image1->hasPicture());
            const QSize size = form->Image1->picture().size();
            EXPECT_EQ(size,
                      QSize(form->Label5->text().toInt(), std::abs(form->Label7->text().toInt())))
                << "the picture has the size its header gave the list";
            const qint64 pixels = qint64(size.width()) * size.height();
            // Two bytes a pixel, then a mask bit each, rounded up to whole bytes: 17 x 5 gives 170
            // + 11 = 181.
            EXPECT_EQ(QFileInfo(output).size(), 2 * pixels + (pixels + 7) / 8);
        } else {
            EXPECT_TRUE(refusals.contains(converted)) << converted.toStdString();
            EXPECT_FALSE(QFileInfo::exists(output));
        }
        QStringList expected{name};
        if (QFileInfo::exists(output))
            expected.append(QFileInfo(output).fileName());
        // The lists are compared in order, and "x.RAW" sorts before "x.bmp".
        expected.sort();
        EXPECT_EQ(filesIn(pics), expected) << "no temporary file stays behind";
        QFile::remove(output);
        QFile::remove(source);
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, BmpSuiteWindowTest, ::testing::Values("g", "q", "b"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
