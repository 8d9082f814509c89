// List-file bytes: the INI reader behind readListEntries, the list's Reload
// into the value list grid, and a write through the same INI object, which must
// leave every entry it did not touch as it read it.
#include "FuzzSupport.h"
#include "ListFile.h"
#include "ValueListGrid.h"

#include <QApplication>
#include <algorithm>
#include <memory>

namespace {

// A key that needs the "=" escape, as paths may.
const QString addedPath = QStringLiteral("/pictures/a=b(2x2).raw");
const QString addedSize = QStringLiteral("2x2");

pelmaro::ValueListGrid* grid = nullptr;

void checkReload(const pelmaro::ListEntries& entries) {
    grid->setEntries(entries);
    const int count = static_cast<int>(entries.size());
    FUZZ_CHECK(grid->entryCount() == count);
    FUZZ_CHECK(grid->gridRowCount() == std::max(count + 1, 2));
    FUZZ_CHECK(grid->row() >= 1 && grid->row() < grid->gridRowCount());
    for (int i = 0; i < count; ++i) {
        FUZZ_CHECK(grid->cell(0, i + 1) == entries[std::size_t(i)].first);
        FUZZ_CHECK(grid->cell(1, i + 1) == entries[std::size_t(i)].second);
    }
}

} // namespace

// The grid needs an application object; a test program that replays inputs
// brings its own.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (QApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QApplication application(*argc, *argv);
    }
    static pelmaro::ValueListGrid theGrid;
    grid = &theGrid;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path =
        fuzz_support::writeScratchFile(QStringLiteral("~convertor.tmp"), data, size);
    const pelmaro::ListEntries entries = pelmaro::readListEntries(path);
    checkReload(entries);

    pelmaro::ListEntries expected = entries;
    const auto same = std::find_if(expected.begin(), expected.end(),
                                   [](const auto& entry) { return entry.first == addedPath; });
    if (same != expected.end())
        same->second = addedSize;
    else
        expected.emplace_back(addedPath, addedSize);
    {
        pelmaro::ListFile file(path);
        FUZZ_CHECK(file.entries() == entries);
        file.write(addedPath, addedSize);
        FUZZ_CHECK(file.entries() == expected);
        file.flush();
    }
    FUZZ_CHECK(pelmaro::readListEntries(path) == expected);
    return 0;
}
