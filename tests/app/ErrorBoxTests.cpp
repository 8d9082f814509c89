// Errors raised by the window's handlers under real mouse and key events: each
// is shown once in the error box, ends the handler that raised it and every
// handler that called it, and the window goes on. None unwinds through Qt (the
// test main checks that nothing reaches the application object's last resort).
#include "FormFixture.h"

#include <QFile>
#include <QHeaderView>
#include <QPushButton>

namespace {

class ErrorBoxTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        showForm();
        QImage picture(4, 2, QImage::Format_RGB32);
        picture.fill(Qt::red);
        for (const char* stem : {"a", "b", "c"})
            paths << rawFile(QStringLiteral("%1(4x2).raw").arg(stem), picture);
        addFiles(paths);
        dialogs.messages.clear();
    }

    // The centre of an entry's row, in the list's viewport.
    QPoint rowCentre(int row) const {
        return form->ValueListEditor1
            ->visualRect(form->ValueListEditor1->model()->index(row - 1, 0))
            .center();
    }
    QString outputOf(int index) const {
        QString output = paths[index];
        output.chop(3);
        return output + QStringLiteral("BMP");
    }

    // The one box shown since the last check; empty when none was shown.
    QString shownOnce() {
        if (dialogs.messages.empty())
            return QString();
        EXPECT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages.back().icon, QMessageBox::Critical);
        const QString text = dialogs.messages.back().text;
        dialogs.messages.clear();
        return text;
    }

    QStringList paths;
};

TEST_F(ErrorBoxTest, AFailedPreviewAfterAClickOrAKeyIsShownOnceAndTheWindowGoesOn) {
    auto* list = form->ValueListEditor1;
    ASSERT_TRUE(QFile::remove(paths[1]));
    list->setFocus();

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(2));
    EXPECT_EQ(shownOnce(), QStringLiteral("File not found."));
    EXPECT_EQ(list->row(), 2);

    // The key press moves to row 3 and previews it; the release's move back up
    // fails again and is shown again.
    QTest::keyPress(list, Qt::Key_Down);
    EXPECT_EQ(list->row(), 3);
    EXPECT_EQ(shownOnce(), QString());
    EXPECT_TRUE(form->Image1->hasPicture());
    list->setRow(1);
    QTest::keyPress(list, Qt::Key_Down);
    EXPECT_EQ(shownOnce(), QStringLiteral("File not found."));
    QTest::keyRelease(list, Qt::Key_Down);
    EXPECT_EQ(list->row(), 3);
    EXPECT_EQ(shownOnce(), QString());
}

TEST_F(ErrorBoxTest, AFailedPreviewEndsTheBatchConvertThatMovedTheRow) {
    ASSERT_TRUE(QFile::remove(paths[1]));
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownOnce(), QStringLiteral("File not found."));
    // The first entry was written; the batch ended at the second, so the third
    // was neither previewed nor written, and no keystrokes of later rows ran.
    EXPECT_TRUE(QFile::exists(outputOf(0)));
    EXPECT_FALSE(QFile::exists(outputOf(2)));

    // The window goes on: with the file back, the same click converts all.
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    rawFile(QStringLiteral("b(4x2).raw"), picture);
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownOnce(), QString());
    for (int index = 0; index < 3; ++index)
        EXPECT_TRUE(QFile::exists(outputOf(index))) << index;
}

TEST_F(ErrorBoxTest, AFailedPreviewEndsTheKeyReleaseThatMovedTheRow) {
    auto* list = form->ValueListEditor1;
    ASSERT_TRUE(QFile::remove(paths[1]));
    form->Button3->setFocus();
    list->setRow(3);
    dialogs.messages.clear();
    resetCounters();

    QTest::keyRelease(form->Button3, Qt::Key_Up);
    EXPECT_EQ(shownOnce(), QStringLiteral("File not found."));
    EXPECT_EQ(list->row(), 2);
    EXPECT_EQ(clicks, 1);
    // Later keys still move the row.
    QTest::keyRelease(form->Button3, Qt::Key_Up);
    EXPECT_EQ(list->row(), 1);
    EXPECT_EQ(shownOnce(), QString());
}

} // namespace
