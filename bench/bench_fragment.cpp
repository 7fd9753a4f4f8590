// The fragment_legacy road on a large protein: copies of ubiquitin's first model (1231 atoms with
// hydrogens) side by side, read, bonds inferred, cut along each backbone, written.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "api/functions.h"
#include "formats/pdb_reader.h"
#include "model/conformer.h"

namespace {

enum Fragments { kPerResidue, kPerChain, kWhole };

// copies of the model, 60 Å apart; fragments per residue (as read), per copy, or one in all.
std::string make_document(int copies, Fragments fragments) {
  std::ifstream in(std::string(VYR_DATA_DIR) + "/1d3z.pdb", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const vyr::Conformer model =
      vyr::parse_pdb(text.str(), std::nullopt, std::nullopt).at(0);
  const auto n = static_cast<std::uint32_t>(model.topology.symbols.size());
  vyr::Conformer all = model;
  for (int k = 1; k < copies; ++k) {
    vyr::Conformer copy = model;
    for (std::size_t i = 0; i < copy.topology.geometry.size(); i += 3) {
      copy.topology.geometry[i] += 60.0f * static_cast<float>(k);
    }
    all.concat(std::move(copy));
  }
  vyr::Topology& t = all.topology;
  if (fragments != kPerResidue) {
    const std::uint32_t size = fragments == kPerChain ? n : n * static_cast<std::uint32_t>(copies);
    t.fragments.emplace();
    for (std::uint32_t i = 0; i < t.symbols.size(); ++i) {
      if (i % size == 0) t.fragments->emplace_back();
      t.fragments->back().push_back(i);
    }
    t.fragment_formal_charges = t.compute_fragment_formal_charges();
  }
  return all.to_json();
}

void BM_FragmentLegacy(benchmark::State& state) {
  const int copies = static_cast<int>(state.range(0));
  const auto fragments = static_cast<Fragments>(state.range(1));
  const std::string doc = make_document(copies, fragments);
  const std::int64_t atoms = 1231 * std::int64_t{copies};
  for (auto _ : state) {
    std::string out = vyr::api::fragment_legacy(doc, 0.1f, 3, std::nullopt);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * atoms);
  state.counters["atoms"] = static_cast<double>(atoms);
}
// The warning on standard error for several molecules is written once per call.
BENCHMARK(BM_FragmentLegacy)
    ->ArgNames({"copies", "fragments"})
    ->Args({100, kPerResidue})
    ->Args({100, kPerChain})
    ->Args({100, kWhole})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
