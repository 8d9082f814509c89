// A real TForm1 on the offscreen platform, its list file in a temporary folder,
// its dialogs answered by a script, and counters of click events and previews.
#pragma once

#include "Dialogs.h"
#include "RawFormat.h"
#include "TestSupport.h"
#include "Unit1.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

class ScriptedDialogs : public pelmaro::DialogSeam {
public:
    ScriptedDialogs() { pelmaro::setDialogSeam(this); }
    ~ScriptedDialogs() override { pelmaro::setDialogSeam(nullptr); }

    void showMessage(const pelmaro::MessageBoxRequest& request) override {
        messages.push_back(request);
    }
    std::optional<int> askWholeNumber(const pelmaro::WholeNumberRequest& request) override {
        numberRequests.push_back(request);
        if (numberAnswers.empty())
            return std::nullopt;
        const std::optional<int> answer = numberAnswers.front();
        numberAnswers.pop_front();
        return answer;
    }
    QStringList chooseFiles(const pelmaro::OpenFilesRequest& request) override {
        fileRequests.push_back(request);
        if (fileAnswers.empty())
            return {};
        QStringList answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }

    std::vector<pelmaro::MessageBoxRequest> messages;
    std::vector<pelmaro::WholeNumberRequest> numberRequests;
    std::deque<std::optional<int>> numberAnswers; // nullopt: Cancel
    std::vector<pelmaro::OpenFilesRequest> fileRequests;
    std::deque<QStringList> fileAnswers;
};

class FormTest : public ::testing::Test {
protected:
    void SetUp() override { createForm(); }
    void TearDown() override { form.reset(); }

    void createForm() {
        form = std::make_unique<TForm1>(listFile());
        QObject::connect(form->ValueListEditor1, &pelmaro::ValueListGrid::clickEvent,
                         [this] { ++clicks; });
        QObject::connect(form.get(), &TForm1::previewRan, [this] { ++previews; });
    }
    void showForm() {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    QString listFile() const { return folder.filePath(QStringLiteral("~convertor.tmp")); }
    QString pathOf(const QString& name) const { return folder.filePath(name); }

    // Adds files through the context menu's Add command, the chooser answering.
    void addFiles(const QStringList& paths) {
        dialogs.fileAnswers.push_back(paths);
        form->Addfile1Click();
    }

    void resetCounters() { clicks = previews = 0; }

    // Writes a RAW file of `picture` (and of `mask` when it is not null) in the
    // temporary folder; returns its full path.
    QString rawFile(const QString& name, const QImage& picture, const QImage& mask = {}) {
        const std::vector<std::uint8_t> pixels =
            pelmaro::raw::encodePixelPlane(picture, picture.width(), picture.height());
        QByteArray bytes(reinterpret_cast<const char*>(pixels.data()),
                         static_cast<qsizetype>(pixels.size()));
        if (!mask.isNull()) {
            const std::vector<std::uint8_t> plane =
                pelmaro::raw::encodeMaskPlane(mask, mask.width(), mask.height());
            bytes.append(reinterpret_cast<const char*>(plane.data()),
                         static_cast<qsizetype>(plane.size()));
        }
        const QString path = pathOf(name);
        testing_support::writeBytes(path, bytes);
        return path;
    }
    QString bmpFile(const QString& name, const QImage& picture) {
        const QString path = pathOf(name);
        EXPECT_TRUE(picture.save(path, "BMP"));
        return path;
    }

    QTemporaryDir folder;
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;
    int clicks = 0;
    int previews = 0;
};
