// The residue chemistry on a large protein: ubiquitin's first model repeated to about 100,000
// atoms, each copy moved away from the others and numbered on from the last.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "api/functions.h"
#include "chemistry/bond_perception.h"
#include "chemistry/formal_charge.h"
#include "formats/pdb_reader.h"
#include "model/conformer.h"

namespace {

vyr::Conformer make_protein(std::size_t min_atoms) {
  std::ifstream in(std::string(VYR_DATA_DIR) + "/1d3z.pdb", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const vyr::Conformer model = vyr::parse_pdb(text.str(), std::nullopt, std::nullopt).at(0);
  vyr::Conformer protein = model;
  for (int copy = 1; protein.topology.symbols.size() < min_atoms; ++copy) {
    vyr::Conformer next = model;
    for (std::size_t k = 0; k < next.topology.geometry.size(); k += 3) {
      next.topology.geometry[k] += 60.0f * static_cast<float>(copy);
    }
    protein.concat(std::move(next));
  }
  for (std::size_t i = 0; i < protein.amino_acid_seq_ids->size(); ++i) {
    (*protein.amino_acid_seq_ids)[i] = static_cast<std::int32_t>(i + 1);
  }
  return protein;
}

const vyr::Conformer& protein() {
  static const vyr::Conformer p = make_protein(100000);
  return p;
}

// The whole road: read the document, perceive bonds, set charges, sum fragments, write.
void BM_FormalChargeRoad(benchmark::State& state) {
  const std::string text = protein().to_json();
  const std::size_t atoms = protein().topology.symbols.size();
  for (auto _ : state) {
    std::string out = vyr::api::formal_charge(text, "All");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * atoms));
  state.counters["atoms"] = static_cast<double>(atoms);
}
BENCHMARK(BM_FormalChargeRoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The chemistry alone, on a document already in memory.
void BM_PerceiveAndCharge(benchmark::State& state) {
  const std::size_t atoms = protein().topology.symbols.size();
  for (auto _ : state) {
    state.PauseTiming();
    vyr::Conformer c = protein();
    state.ResumeTiming();
    vyr::perceive_bonds(c, vyr::MissingAtomStrictness::All);
    vyr::set_formal_charges(c);
    benchmark::DoNotOptimize(c.topology.formal_charges->data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * atoms));
}
BENCHMARK(BM_PerceiveAndCharge)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
