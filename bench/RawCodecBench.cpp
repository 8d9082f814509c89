// Speed of the RAW codec on a 4096 x 4096 picture, beside a plain copy of the
// picture's 4096 * 4096 * 4 bytes as the yardstick: decoding and encoding the
// RAW planes, and the RAW writer's whole path, from picture rows to the bytes
// of the file, with and without dithering.
//
// Every output (pictures, planes) is made once before the timed loop and then
// reused, as the copy's target is: the first touch of fresh memory costs page
// faults that have nothing to do with the codec.
#include "RawFormat.h"
#include "RawWriter.h"
#include "RowCodec.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int side = 4096;
constexpr std::int64_t pictureBytes = std::int64_t{side} * side * 4;

std::vector<std::uint8_t> randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

void decodePixelPlane(const std::vector<std::uint8_t>& plane, QImage& picture) {
    for (int y = 0; y < side; ++y)
        pelmaro::raw::decodeWordRow(plane.data() + 2 * std::size_t{side} * y,
                                    reinterpret_cast<QRgb*>(picture.scanLine(y)), side,
                                    pelmaro::raw::ByteOrder::BigEndian);
}

void decodeMaskPlane(const std::vector<std::uint8_t>& mask, QImage& picture) {
    for (int y = 0; y < side; ++y)
        pelmaro::raw::decodeMaskRow(mask, std::uint64_t{side} * y,
                                    reinterpret_cast<QRgb*>(picture.scanLine(y)), side);
}

void encodePixelPlane(const QImage& picture, std::vector<std::uint8_t>& plane) {
    for (int y = 0; y < side; ++y)
        pelmaro::raw::encodeWordRow(reinterpret_cast<const QRgb*>(picture.constScanLine(y)),
                                    plane.data() + 2 * std::size_t{side} * y, side,
                                    pelmaro::raw::ByteOrder::BigEndian);
}

void encodeMaskPlane(const QImage& picture, std::vector<std::uint8_t>& mask) {
    std::fill(mask.begin(), mask.end(), 0);
    for (int y = 0; y < side; ++y)
        pelmaro::raw::encodeMaskRow(reinterpret_cast<const QRgb*>(picture.constScanLine(y)),
                                    std::uint64_t{side} * y, mask.data(), side);
}

// A file's planes, random so that no branch on a pixel or mask bit can be
// predicted, and the pictures they decode to.
struct Fixture {
    std::vector<std::uint8_t> pixels = randomBytes(pelmaro::raw::pixelPlaneLength(side, side), 1);
    std::vector<std::uint8_t> mask = randomBytes(pelmaro::raw::maskPlaneLength(side, side), 2);
    QImage colours{side, side, QImage::Format_RGB32};
    QImage maskPicture{side, side, QImage::Format_RGB32};

    Fixture() {
        decodePixelPlane(pixels, colours);
        decodeMaskPlane(mask, maskPicture);
    }
};

const Fixture& fixture() {
    static const Fixture shared;
    return shared;
}

void BM_Memcpy(benchmark::State& state) {
    const std::vector<std::uint8_t> source = randomBytes(pictureBytes, 3);
    std::vector<std::uint8_t> target(pictureBytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * pictureBytes);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

void BM_DecodeRaw(benchmark::State& state) {
    const Fixture& raw = fixture();
    QImage colours = raw.colours.copy();
    QImage mask = raw.maskPicture.copy();
    for (auto _ : state) {
        decodePixelPlane(raw.pixels, colours);
        decodeMaskPlane(raw.mask, mask);
        benchmark::DoNotOptimize(colours.constBits());
        benchmark::DoNotOptimize(mask.constBits());
    }
    state.SetBytesProcessed(state.iterations() * pictureBytes);
}
BENCHMARK(BM_DecodeRaw)->Unit(benchmark::kMillisecond);

void BM_EncodeRaw(benchmark::State& state) {
    const Fixture& raw = fixture();
    std::vector<std::uint8_t> pixels = raw.pixels;
    std::vector<std::uint8_t> mask = raw.mask;
    for (auto _ : state) {
        encodePixelPlane(raw.colours, pixels);
        encodeMaskPlane(raw.maskPicture, mask);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::DoNotOptimize(mask.data());
    }
    state.SetBytesProcessed(state.iterations() * pictureBytes);
}
BENCHMARK(BM_EncodeRaw)->Unit(benchmark::kMillisecond);

// The four parts of the two above, to tell where the time goes.

void BM_DecodePixelPlane(benchmark::State& state) {
    const Fixture& raw = fixture();
    QImage colours = raw.colours.copy();
    for (auto _ : state) {
        decodePixelPlane(raw.pixels, colours);
        benchmark::DoNotOptimize(colours.constBits());
    }
    state.SetBytesProcessed(state.iterations() * pictureBytes);
}
BENCHMARK(BM_DecodePixelPlane)->Unit(benchmark::kMillisecond);

void BM_DecodeMaskPlane(benchmark::State& state) {
    const Fixture& raw = fixture();
    QImage mask = raw.maskPicture.copy();
    for (auto _ : state) {
        decodeMaskPlane(raw.mask, mask);
        benchmark::DoNotOptimize(mask.constBits());
    }
    state.SetBytesProcessed(state.iterations() * pictureBytes);
}
BENCHMARK(BM_DecodeMaskPlane)->Unit(benchmark::kMillisecond);

void BM_EncodePixelPlane(benchmark::State& state) {
    const Fixture& raw = fixture();
    std::vector<std::uint8_t> pixels = raw.pixels;
    for (auto _ : state) {
        encodePixelPlane(raw.colours, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * pictureBytes);
}
BENCHMARK(BM_EncodePixelPlane)->Unit(benchmark::kMillisecond);

void BM_EncodeMaskPlane(benchmark::State& state) {
    const Fixture& raw = fixture();
    std::vector<std::uint8_t> mask = raw.mask;
    for (auto _ : state) {
        encodeMaskPlane(raw.maskPicture, mask);
        benchmark::DoNotOptimize(mask.data());
    }
    state.SetBytesProcessed(state.iterations() * pictureBytes);
}
BENCHMARK(BM_EncodeMaskPlane)->Unit(benchmark::kMillisecond);

// A smooth picture of colours between the 5-6-5 levels, the case dithering is for.
const pelmaro::Picture& gradient() {
    static const pelmaro::Picture picture = [] {
        pelmaro::Picture made(side, side);
        for (int y = 0; y < side; ++y) {
            pelmaro::Rgb* row = made.row(y);
            for (int x = 0; x < side; ++x)
                row[x] =
                    pelmaro::rgb(x * 255 / (side - 1), y * 255 / (side - 1), (x + y) * 255 / (2 * side));
        }
        return made;
    }();
    return picture;
}

// Arg 0: the exact mapping; 1: dithered. The file's bytes go to a buffer made
// once, as a file's pages would.
void BM_WriteRaw(benchmark::State& state) {
    const pelmaro::Picture& picture = gradient();
    const pelmaro::RowSource rows =
        pelmaro::pixelRows(picture.pixels.data(), side, side, std::size_t(side), side);
    std::vector<std::uint8_t> file(pelmaro::raw::pixelPlaneLength(side, side) +
                                   pelmaro::raw::maskPlaneLength(side, side));
    const pelmaro::raw::RawEncoding encoding{.dither = state.range(0) != 0};
    for (auto _ : state) {
        std::size_t at = 0;
        pelmaro::raw::writeRaw(side, side, rows, nullptr, encoding,
                               [&](std::span<const std::uint8_t> bytes) {
                                   std::memcpy(file.data() + at, bytes.data(), bytes.size());
                                   at += bytes.size();
                               });
        benchmark::DoNotOptimize(file.data());
    }
    state.SetBytesProcessed(state.iterations() * pictureBytes);
}
BENCHMARK(BM_WriteRaw)->ArgName("dither")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
