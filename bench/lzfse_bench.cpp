// LZFSE codec speed and ratio on the shared vectors (JSON, mixed text, random bytes).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "lzfse/Lzfse.h"

namespace {

std::vector<uint8_t> readFile(const char* name) {
    std::ifstream in(std::filesystem::path(VELMORA_TESTDATA) / "lzfse" / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

const char* kInputs[] = {"json-3k.json", "json-50k.json", "mixed-2m.txt", "random-100k.bin"};

void BM_Encode(benchmark::State& state) {
    const auto input = readFile(kInputs[state.range(0)]);
    size_t out = 0;
    for (auto _ : state) out = velmora::lzfse::encode(input).size();
    state.SetBytesProcessed(int64_t(input.size()) * state.iterations());
    state.counters["ratio"] = double(input.size()) / double(out);
    state.SetLabel(kInputs[state.range(0)]);
}
BENCHMARK(BM_Encode)->DenseRange(0, 3);

void BM_Decode(benchmark::State& state) {
    const auto stream = velmora::lzfse::encode(readFile(kInputs[state.range(0)]));
    size_t raw = 0;
    for (auto _ : state) raw = velmora::lzfse::decode(stream).data.size();
    state.SetBytesProcessed(int64_t(raw) * state.iterations());
    state.SetLabel(kInputs[state.range(0)]);
}
BENCHMARK(BM_Decode)->DenseRange(0, 3);

// Streams written by the common reference encoder.
void BM_DecodeReferenceStream(benchmark::State& state) {
    const auto stream = readFile("mixed-2m.txt.lzfse");
    for (auto _ : state) benchmark::DoNotOptimize(velmora::lzfse::decode(stream));
    state.SetBytesProcessed(int64_t(2'000'000) * state.iterations());
}
BENCHMARK(BM_DecodeReferenceStream);

}  // namespace

BENCHMARK_MAIN();
