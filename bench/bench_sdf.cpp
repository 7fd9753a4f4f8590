// SDF reading and writing on a text of about 32 MB made by repeating a real file of 47 ligands.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/functions.h"
#include "formats/sdf_reader.h"
#include "formats/sdf_writer.h"

namespace {

// 200 copies of the 47-ligand file give 9,400 records in the text.
constexpr std::size_t kCopies = 200;

const std::string& big_text() {
  // Built on first use and kept for the process, so all three benchmarks share one text and none
  // of them times its construction.
  static const std::string text = [] {
    std::ifstream in(std::string(VYR_DATA_DIR) + "/cdk2.sdf", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string one = s.str();
    // An empty read means the file is missing or empty; aborting stops the benchmarks from timing
    // an empty text.
    if (one.empty()) {
      std::fprintf(stderr, "cdk2.sdf not found under %s\n", VYR_DATA_DIR);
      std::abort();
    }
    // Without a final newline, one copy's last line would run into the next copy's first line.
    if (one.back() != '\n') one += '\n';
    std::string out;
    out.reserve(one.size() * kCopies);
    for (std::size_t i = 0; i < kCopies; ++i) out += one;
    return out;
  }();
  return text;
}

void report(benchmark::State& state, std::size_t bytes, std::size_t molecules) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  // kIsRate divides the molecule total by elapsed time, giving molecules per second.
  state.counters["molecules/s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * molecules), benchmark::Counter::kIsRate);
}

// SDF text in, conformer JSON array out: the whole sdf_to_conformer road.
void BM_SdfToConformer(benchmark::State& state) {
  const std::string& text = big_text();
  for (auto _ : state) {
    std::string json = vyr::api::sdf_to_conformer(text);
    benchmark::DoNotOptimize(json.data());
  }
  // The molecule count comes from one more parse after the timed loop, so it adds no measured
  // time.
  report(state, text.size(), vyr::parse_sdf(text).size());
}

void BM_ParseSdf(benchmark::State& state) {
  const std::string& text = big_text();
  std::size_t molecules = 0;
  for (auto _ : state) {
    auto conformers = vyr::parse_sdf(text);
    molecules = conformers.size();
    benchmark::DoNotOptimize(conformers.data());
  }
  report(state, text.size(), molecules);
}

// Every conformer of the text back to a record, bytes counted as written.
void BM_WriteSdf(benchmark::State& state) {
  // Parsed once into a static, so the loop times writing only.
  static const std::vector<vyr::Conformer> conformers = vyr::parse_sdf(big_text());
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Reset on each pass so bytes ends as one pass's total, not a sum over iterations.
    bytes = 0;
    for (const vyr::Conformer& c : conformers) {
      std::string text = vyr::write_sdf(c);
      bytes += text.size();
      benchmark::DoNotOptimize(text.data());
    }
  }
  report(state, bytes, conformers.size());
}

BENCHMARK(BM_SdfToConformer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSdf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
