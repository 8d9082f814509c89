// A real TForm1 on the offscreen platform, its list file in a temporary folder,
// its dialogs answered by a script, and counters of click events and previews.
#pragma once

#include "Dialogs.h"
#include "RawBytes.h"
#include "TestSupport.h"
#include "Unit1.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cstdint>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

// A picture of random colours (or of black and white only), the same for the
// same seed.
inline QImage randomPicture(int width, int height, unsigned seed, bool blackAndWhite = false) {
    std::mt19937 random(seed);
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto value = static_cast<QRgb>(random());
            picture.setPixel(x, y,
                             blackAndWhite ? (value & 1 ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
                                           : qRgb(qRed(value), qGreen(value), qBlue(value)));
        }
    return picture;
}

// A 24-bit BMP file stored top-down (a negative height in its header).
inline QByteArray topDownBmpOf(const QImage& picture) {
    const int rowBytes = (picture.width() * 3 + 3) & ~3;
    QByteArray bytes(54 + rowBytes * picture.height(), '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    qToLittleEndian<qint32>(static_cast<qint32>(bytes.size()), bytes.data() + 2);
    qToLittleEndian<qint32>(54, bytes.data() + 10);
    qToLittleEndian<qint32>(40, bytes.data() + 14);
    qToLittleEndian<qint32>(picture.width(), bytes.data() + 18);
    qToLittleEndian<qint32>(-picture.height(), bytes.data() + 22);
    qToLittleEndian<quint16>(1, bytes.data() + 26);
    qToLittleEndian<quint16>(24, bytes.data() + 28);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb rgb = picture.pixel(x, y);
            char* at = bytes.data() + 54 + y * rowBytes + x * 3;
            at[0] = static_cast<char>(qBlue(rgb));
            at[1] = static_cast<char>(qGreen(rgb));
            at[2] = static_cast<char>(qRed(rgb));
        }
    return bytes;
}

// A view colour (red in the low byte) of a Qt pixel.
inline std::uint32_t viewColourOf(QRgb rgb) {
    return static_cast<std::uint32_t>(qBlue(rgb)) << 16 |
           static_cast<std::uint32_t>(qGreen(rgb)) << 8 | static_cast<std::uint32_t>(qRed(rgb));
}

// The view colours of a picture, row by row.
inline std::vector<std::uint32_t> coloursOf(const QImage& picture) {
    std::vector<std::uint32_t> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            colours.push_back(viewColourOf(picture.pixel(x, y)));
    return colours;
}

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

// The list's entries: full path and size text.
using Entries = std::vector<std::pair<QString, QString>>;

// The list file that holds `entries`, as the window writes it.
inline QByteArray listFileBytesOf(const Entries& entries) {
    QByteArray bytes = "[Files]\r\n";
    for (const auto& [path, size] : entries)
        bytes += (path + '=' + size + "\r\n").toUtf8();
    return bytes;
}

class FormTest : public ::testing::Test {
protected:
    void SetUp() override { createForm(); }
    void TearDown() override { form.reset(); }

    void createForm() {
        form = std::make_unique<TForm1>(listFile());
        pelmaro::ValueListGrid* list = form->ValueListEditor1;
        list->OnClick = [this, preview = list->OnClick] {
            ++clicks;
            preview();
        };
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

    // The entries the list shows, in its order.
    Entries listed() const {
        Entries rows;
        for (int row = 1; row <= form->ValueListEditor1->entryCount(); ++row)
            rows.emplace_back(form->ValueListEditor1->cell(0, row),
                              form->ValueListEditor1->cell(1, row));
        return rows;
    }

    // Writes a RAW file of `picture` (and of `mask` when it is not null) in the
    // temporary folder; returns its full path.
    QString rawFile(const QString& name, const QImage& picture, const QImage& mask = {}) {
        const QString path = pathOf(name);
        testing_support::writeBytes(path, testing_support::rawFileBytes(
                                              picture, &mask, {.maskPlane = !mask.isNull()}));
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
