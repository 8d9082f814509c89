// The list file at a size far beyond real use: 10,000 entries written through
// one INI file object (one write at the end), then read back by a second one.
// Lookups go through a hash index, so the time grows in step with the entries.
#include "ListFile.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

pelmaro::ListEntries makeEntries(int count) {
    pelmaro::ListEntries entries;
    entries.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        entries.emplace_back(
            QStringLiteral("/home/user/pictures/shots/picture %1 (176x220).raw").arg(i),
            i % 7 == 0 ? QStringLiteral("Unknown") : QStringLiteral("176x220"));
    return entries;
}

void writeThenReadBack(benchmark::State& state) {
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("~convertor.tmp"));
    const pelmaro::ListEntries entries = makeEntries(int(state.range(0)));
    for (auto _ : state) {
        pelmaro::deleteListFile(path);
        {
            pelmaro::ListFile file(path);
            for (const auto& [key, value] : entries)
                file.write(key, value);
            file.flush();
        }
        const pelmaro::ListEntries reloaded = pelmaro::readListEntries(path);
        if (reloaded.size() != entries.size())
            state.SkipWithError("the list file lost entries");
        benchmark::DoNotOptimize(reloaded.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(writeThenReadBack)->Arg(10000)->Unit(benchmark::kMillisecond);

// Replacing values of a full list in place: each write is a hash lookup.
void replaceInPlace(benchmark::State& state) {
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("~convertor.tmp"));
    const pelmaro::ListEntries entries = makeEntries(int(state.range(0)));
    {
        pelmaro::ListFile file(path);
        for (const auto& [key, value] : entries)
            file.write(key, value);
    }
    int round = 0;
    for (auto _ : state) {
        pelmaro::ListFile file(path);
        const QString size = QStringLiteral("%1x220").arg(++round);
        for (const auto& entry : entries)
            file.write(entry.first, size);
        file.flush();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(replaceInPlace)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
