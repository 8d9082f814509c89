// The window's commands at sizes beyond everyday use, on Qt's offscreen
// platform with the dialogs answered in place of the user:
//  - an Add of 10,000 RAW files (probe, list file write, reload, preview);
//  - the preview of a 1920 x 1080 RAW entry with a mask plane, by selecting it;
//  - Convert of a batch of 1,000 entries of 176 x 220 with masks, previews
//    included, with and without the walk back to the first entry afterwards.
#include "Application.h"
#include "Dialogs.h"
#include "Unit1.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Answers the file chooser with a fixed list; nothing else is expected.
class AnsweringDialogs : public pelmaro::DialogSeam {
public:
    AnsweringDialogs() { pelmaro::setDialogSeam(this); }
    ~AnsweringDialogs() override { pelmaro::setDialogSeam(nullptr); }
    void showMessage(const pelmaro::MessageBoxRequest& request) override {
        messages << request.text;
    }
    std::optional<int> askWholeNumber(const pelmaro::WholeNumberRequest&) override {
        return std::nullopt;
    }
    QStringList chooseFiles(const pelmaro::OpenFilesRequest&) override { return files; }

    QStringList files;
    QStringList messages;
};

// A RAW file of random pixels and a random mask plane.
void writeRandomRaw(const QString& path, int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    QByteArray bytes(static_cast<qsizetype>(pixels * 2 + (pixels + 7) / 8), Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
}

struct Window {
    QTemporaryDir folder;
    AnsweringDialogs dialogs;
    TForm1 form{folder.filePath(QStringLiteral("~convertor.tmp"))};

    void add(const QStringList& files) {
        dialogs.files = files;
        form.Addfile1Click();
    }
};

void addTenThousandFiles(benchmark::State& state) {
    Window window;
    const int count = int(state.range(0));
    QStringList files;
    for (int i = 0; i < count; ++i) {
        files << window.folder.filePath(
            QStringLiteral("shot %1 (2x2).raw").arg(i, 5, 10, QChar('0')));
        writeRandomRaw(files.back(), 2, 2, unsigned(i));
    }
    for (auto _ : state) {
        state.PauseTiming();
        window.form.Clearlist1Click();
        state.ResumeTiming();
        window.add(files);
    }
    if (window.form.ValueListEditor1->entryCount() != count || !window.dialogs.messages.isEmpty())
        state.SkipWithError("the Add did not list every file");
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(addTenThousandFiles)->Arg(10000)->Unit(benchmark::kMillisecond);

// Argument: the size of the entry selected before, 2 x 2 or another 1920 x 1080
// picture (as when stepping through frames of one size).
void previewFullHdRawWithMask(benchmark::State& state) {
    Window window;
    const int side = int(state.range(0));
    const QString before = window.folder.filePath(
        QStringLiteral("before(%1x%2).raw").arg(side == 2 ? 2 : 1920).arg(side == 2 ? 2 : 1080));
    const QString large = window.folder.filePath(QStringLiteral("large(1920x1080).raw"));
    writeRandomRaw(before, side == 2 ? 2 : 1920, side == 2 ? 2 : 1080, 1);
    writeRandomRaw(large, 1920, 1080, 2);
    window.add({before, large});
    pelmaro::ValueListGrid* list = window.form.ValueListEditor1;
    for (auto _ : state) {
        state.PauseTiming();
        list->setRow(1);
        state.ResumeTiming();
        list->setRow(2);
    }
    if (!window.form.Image2->hasPicture() || window.form.Image1->picture().width() != 1920)
        state.SkipWithError("the preview did not load the picture and its mask");
}
BENCHMARK(previewFullHdRawWithMask)
    ->ArgName("before")
    ->Arg(2)
    ->Arg(1920)
    ->Unit(benchmark::kMillisecond);

// Argument: 1 to include the walk back to the first entry that the queued
// keystrokes make after the command (one more preview per entry).
void convertBatchOf176x220WithMasks(benchmark::State& state) {
    constexpr int entries = 1000;
    const bool walkBack = state.range(0) != 0;
    Window window;
    QStringList files;
    for (int i = 0; i < entries; ++i) {
        files << window.folder.filePath(
            QStringLiteral("frame %1 (176x220).raw").arg(i, 4, 10, QChar('0')));
        writeRandomRaw(files.back(), 176, 220, unsigned(i));
    }
    window.add(files);
    pelmaro::ValueListGrid* list = window.form.ValueListEditor1;
    for (auto _ : state) {
        state.PauseTiming();
        list->setRow(2); // every entry is previewed, the first one too
        state.ResumeTiming();
        window.form.Button2Click();
        if (walkBack) {
            QCoreApplication::processEvents();
        } else {
            state.PauseTiming();
            QCoreApplication::removePostedEvents(nullptr, QEvent::KeyPress);
            QCoreApplication::removePostedEvents(nullptr, QEvent::KeyRelease);
            state.ResumeTiming();
        }
    }
    if (!window.dialogs.messages.isEmpty())
        state.SkipWithError(window.dialogs.messages.first().toStdString().c_str());
    else if (list->row() != (walkBack ? 1 : entries))
        state.SkipWithError("the batch did not end on the expected entry");
    state.counters["per_entry"] = benchmark::Counter(
        entries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(convertBatchOf176x220WithMasks)
    ->ArgName("walk_back")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

// The window needs the program's application object; Qt's offscreen platform
// unless another was chosen.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    pelmaro::Application application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
