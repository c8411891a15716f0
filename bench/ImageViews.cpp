// The image operations an operator waits for after every load:
// - both checksums over a whole 4 MB image;
// - rebuilding the Flash view over the whole image (65,536 rows: one copy
//   of the bytes, no cell texts);
// - the cell texts of one screenful (30 rows), which is all the view asks
//   for when it paints.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/HexGridView.h"
#include "image/Checksum.h"
#include "image/HexView.h"

namespace {

std::unique_ptr<image::ImageBuffers> FilledImage() {
    auto buffers = std::make_unique<image::ImageBuffers>();
    for (size_t i = 0; i < buffers->Flash.size(); ++i) buffers->Flash[i] = static_cast<uint8_t>(i * 7);
    return buffers;
}

void BM_Checksums4MB(benchmark::State& s) {
    auto buffers = FilledImage();
    image::ImageState state;
    for (auto _ : s) {
        image::UpdateFlashChecksums(*buffers, state, 0, image::kFlashImageSize - 1);
        benchmark::DoNotOptimize(state.FlashCrc);
    }
    s.SetBytesProcessed(int64_t(s.iterations()) * image::kFlashImageSize);
}
BENCHMARK(BM_Checksums4MB)->Unit(benchmark::kMillisecond);

void BM_ShowWholeImage(benchmark::State& s) {
    auto buffers = FilledImage();
    image::ImageState state;
    kit::Grid grid;
    app::SetUpHexGrid(grid, image::kFlashAddressColumnWidth);
    image::HexView rows;
    app::HexGridView view(grid, rows);
    for (auto _ : s) {
        view.ShowFlashImage(*buffers, state, 0, image::kFlashImageSize - 1);
        benchmark::DoNotOptimize(grid.rowCount());
    }
}
BENCHMARK(BM_ShowWholeImage)->Unit(benchmark::kMillisecond);

void BM_PaintOneScreen(benchmark::State& s) {
    auto buffers = FilledImage();
    image::ImageState state;
    kit::Grid grid;
    app::SetUpHexGrid(grid, image::kFlashAddressColumnWidth);
    image::HexView rows;
    app::HexGridView view(grid, rows);
    view.ShowFlashImage(*buffers, state, 0, image::kFlashImageSize - 1);
    for (auto _ : s) {
        size_t chars = 0;
        for (int row = 30000; row < 30030; ++row)
            for (int column = 0; column < image::kHexColumnCount; ++column) chars += grid.cell(row, column).size();
        benchmark::DoNotOptimize(chars);
    }
}
BENCHMARK(BM_PaintOneScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
