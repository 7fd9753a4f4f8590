// The concat road on two large protein-like documents: read both, join, write.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "api/functions.h"
#include "model/conformer.h"

namespace {

// n atoms in chains of ten per fragment, each atom bonded to the next within its fragment.
std::string make_document(std::uint32_t n, float offset) {
  // Symbols and labels share index i % 5, so each label matches its element and every ten-atom
  // fragment repeats the five twice.
  static const vyr::Element kSymbols[] = {vyr::Element::N, vyr::Element::C, vyr::Element::C,
                                          vyr::Element::O, vyr::Element::H};
  static const char* const kLabels[] = {"N", "CA", "C", "O", "H"};
  vyr::Conformer c;
  vyr::Topology& t = c.topology;
  t.version = vyr::TopologyVersion::V1;
  t.symbols.reserve(n);
  t.geometry.reserve(3 * std::size_t{n});
  t.formal_charges.emplace();
  t.labels.emplace();
  t.connectivity.emplace();
  t.fragments.emplace();
  for (std::uint32_t i = 0; i < n; ++i) {
    t.symbols.push_back(kSymbols[i % 5]);
    // x spans offset to offset + 131.52 (96 × 1.37), so the documents at offsets 0 and 150 do not
    // overlap along x.
    const float x = offset + 1.37f * static_cast<float>(i % 97);
    t.geometry.insert(t.geometry.end(), {x, 0.61f * static_cast<float>(i % 89) - 20.5f,
                                         static_cast<float>(i) * 0.013f});
    // Multiples of 50 are tested first: i = 350 gets +1 though it is also a multiple of 70, while
    // i = 70 gets −1.
    t.formal_charges->push_back(i % 50 == 0 ? 1 : (i % 70 == 0 ? -1 : 0));
    t.labels->emplace_back(kLabels[i % 5]);
    if (i % 10 == 0) t.fragments->emplace_back();
    t.fragments->back().push_back(i);
    // Skipping i % 10 == 9 and the final atom gives nine bonds per full fragment; the order is 2
    // when i is a multiple of three.
    if (i % 10 != 9 && i + 1 < n) t.connectivity->push_back(
        {i, i + 1, static_cast<std::uint8_t>(i % 3 == 0 ? 2 : 1)});
  }
  // The sums need the finished charges and fragments, so they come after the loop.
  t.fragment_formal_charges = t.compute_fragment_formal_charges();
  return c.to_json();
}

void BM_Concat(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const std::string first = make_document(n, 0.0f);
  const std::string second = make_document(n, 150.0f);
  std::size_t out_bytes = 0;
  for (auto _ : state) {
    std::string out = vyr::api::concat(first, second);
    out_bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out_bytes));
  state.counters["input_MB"] = static_cast<double>(first.size() + second.size()) / 1e6;
  state.counters["output_MB"] = static_cast<double>(out_bytes) / 1e6;
}
// With 500,000 atoms per input, the joined output holds 1,000,000.
BENCHMARK(BM_Concat)->Arg(500000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
