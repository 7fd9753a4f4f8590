// Reading and writing a conformer document of 1,000,000 atoms.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <random>
#include <string>

#include "memory.h"
#include "model/conformer.h"

namespace {

constexpr std::uint32_t kAtoms = 1000000;

vyr::Conformer make_document() {
  // A fixed seed makes every run build the same document, so timings compare across runs.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(-60.0f, 60.0f);
  const vyr::Element elements[] = {vyr::Element::C, vyr::Element::N, vyr::Element::O, vyr::Element::H,
                                   vyr::Element::S};
  const char* names[] = {"CA", "CB", "N", "O", "HG21", "C", "OXT", "H1"};
  vyr::Conformer c;
  vyr::Topology& t = c.topology;
  t.version = vyr::TopologyVersion::V1;
  t.symbols.reserve(kAtoms);
  t.geometry.reserve(3 * kAtoms);
  t.formal_charges.emplace();
  t.labels.emplace();
  t.connectivity.emplace();
  t.fragments.emplace();
  for (std::uint32_t i = 0; i < kAtoms; ++i) {
    t.symbols.push_back(elements[rng() % 5]);
    // Coordinates as a PDB file gives them: three decimals.
    for (int k = 0; k < 3; ++k) t.geometry.push_back(std::round(coord(rng) * 1000.0f) / 1000.0f);
    // rng() % 3 − 1 gives charges of −1, 0 or +1.
    t.formal_charges->push_back(static_cast<std::int32_t>(rng() % 3) - 1);
    t.labels->push_back(names[rng() % 8]);
    // The modulo closes a ring: atom 999,999 bonds back to atom 0, and the i + 7 bond below wraps
    // likewise, giving two bonds per atom, 2,000,000 in all.
    t.connectivity->push_back({i, (i + 1) % kAtoms, 1});
    t.connectivity->push_back({i, (i + 7) % kAtoms, static_cast<std::uint8_t>(1 + rng() % 2)});
    if (i % 10 == 0) t.fragments->emplace_back();
    t.fragments->back().push_back(i);
  }
  // Each of the 100,000 fragments gets a sum of zero; none is computed from the charges.
  t.fragment_formal_charges.emplace(t.fragments->size(), 0);
  return c;
}

// ru_maxrss is the whole process's peak since start, in kilobytes on Linux, so dividing by 1024
// gives MB, and it never falls between benchmarks.
double peak_rss_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

const vyr::Conformer& document() {
  static const vyr::Conformer c = make_document();
  return c;
}

// The text is built once from the same conformer, so the read benchmark times only parsing.
const std::string& document_text() {
  static const std::string text = document().to_json();
  return text;
}

void BM_WriteConformer(benchmark::State& state) {
  const vyr::Conformer& c = document();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = c.to_json();
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  // bytes holds the last pass's size; every pass writes the same document, so it stands for all of
  // them.
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["text_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["peak_rss_MB"] = peak_rss_mb();
  state.counters["call_peak_MB"] = bench::call_peak_mb([&] { benchmark::DoNotOptimize(c.to_json()); });
}
BENCHMARK(BM_WriteConformer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ReadConformer(benchmark::State& state) {
  const std::string& text = document_text();
  for (auto _ : state) {
    vyr::Conformer c = vyr::Conformer::from_json(text);
    benchmark::DoNotOptimize(c.topology.symbols.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
  state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["peak_rss_MB"] = peak_rss_mb();
  // Kept alive across the measurement, so that the peak counts the records built.
  vyr::Conformer kept;
  state.counters["call_peak_MB"] = bench::call_peak_mb([&] { kept = vyr::Conformer::from_json(text); });
}
BENCHMARK(BM_ReadConformer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
