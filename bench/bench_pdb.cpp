// PDB reading and writing on a text of about a million atoms made from the atom lines of a real
// NMR entry, repeated with fresh serials and residue numbers; written in blocks of 100,000 atoms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/functions.h"
#include "memory.h"
#include "formats/pdb_reader.h"
#include "formats/pdb_writer.h"

namespace {

constexpr std::size_t kTargetAtoms = 1000000;

std::string read_file(const std::string& name) {
  std::ifstream in(std::string(VYR_DATA_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Serials wrap at 100000 and residue numbers at 10000 as in large real files; the chain letter
// moves on with each wrap of the residue numbers, so residues stay distinct.
const std::string& big_text() {
  static const std::string text = [] {
    std::vector<std::string> lines;
    std::istringstream in(read_file("1d3z.pdb"));
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("ATOM  ", 0) == 0 || line.rfind("HETATM", 0) == 0) lines.push_back(line);
    }
    if (lines.empty()) {
      std::fprintf(stderr, "no atom lines in 1d3z.pdb under %s\n", VYR_DATA_DIR);
      std::abort();
    }
    std::string out;
    out.reserve((kTargetAtoms + lines.size()) * 81);
    std::size_t atoms = 0;
    std::int64_t residue = 0;
    int last_seq = -1000000;
    char buf[16];
    while (atoms < kTargetAtoms) {
      for (std::string l : lines) {
        int seq = std::stoi(l.substr(22, 4));
        if (seq != last_seq) {
          ++residue;
          last_seq = seq;
        }
        std::snprintf(buf, sizeof buf, "%5zu", (atoms + 1) % 100000);
        l.replace(6, 5, buf);
        std::snprintf(buf, sizeof buf, "%4lld", static_cast<long long>(residue % 10000));
        l.replace(22, 4, buf);
        l[21] = static_cast<char>('A' + (residue / 10000) % 26);
        out += l;
        out += '\n';
        ++atoms;
      }
    }
    return out;
  }();
  return text;
}

// PDB text holds at most 100,000 atoms (five-column serials), so the writers get the big text's
// atoms as documents of 100,000 atoms each.
constexpr std::size_t kBlockAtoms = 100000;

const std::vector<vyr::Conformer>& blocks() {
  static const std::vector<vyr::Conformer> documents = [] {
    std::vector<vyr::Conformer> out;
    const std::string& text = big_text();
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = start;
      for (std::size_t n = 0; n < kBlockAtoms && end < text.size(); ++n) {
        const std::size_t line_end = text.find('\n', end);
        end = line_end == std::string::npos ? text.size() : line_end + 1;
      }
      auto c = vyr::parse_pdb(std::string_view(text).substr(start, end - start), std::nullopt,
                              std::nullopt);
      out.push_back(std::move(c.at(0)));
      start = end;
    }
    return out;
  }();
  return documents;
}

std::size_t atoms_of(const std::vector<vyr::Conformer>& documents) {
  std::size_t n = 0;
  for (const vyr::Conformer& c : documents) n += c.topology.symbols.size();
  return n;
}

void report(benchmark::State& state, std::size_t bytes, std::size_t atoms) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["atoms/s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * atoms), benchmark::Counter::kIsRate);
}

void BM_ParsePdb(benchmark::State& state) {
  const std::string& text = big_text();
  std::size_t atoms = 0;
  for (auto _ : state) {
    auto conformers = vyr::parse_pdb(text, std::nullopt, std::nullopt);
    atoms = conformers.at(0).topology.symbols.size();
    benchmark::DoNotOptimize(conformers.data());
  }
  report(state, text.size(), atoms);
}

void BM_WritePdb(benchmark::State& state) {
  const std::vector<vyr::Conformer>& documents = blocks();
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const vyr::Conformer& c : documents) {
      std::string out = vyr::write_pdb(c);
      bytes += out.size();
      benchmark::DoNotOptimize(out.data());
    }
  }
  report(state, bytes, atoms_of(documents));
}

// PDB text in, conformer JSON out: the whole pdb_to_conformer road.
void BM_PdbToConformer(benchmark::State& state) {
  const std::string& text = big_text();
  for (auto _ : state) {
    std::string json = vyr::api::pdb_to_conformer(text, std::nullopt, std::nullopt);
    benchmark::DoNotOptimize(json.data());
  }
  auto conformers = vyr::parse_pdb(text, std::nullopt, std::nullopt);
  report(state, text.size(), conformers.at(0).topology.symbols.size());
  std::string kept;
  state.counters["call_peak_MB"] = bench::call_peak_mb(
      [&] { kept = vyr::api::pdb_to_conformer(text, std::nullopt, std::nullopt); });
  state.counters["out_MB"] = static_cast<double>(kept.size()) / 1e6;
}

// Conformer JSON in, PDB text out: the whole conformer_to_pdb road (bytes counted are PDB out),
// one call per block.
void BM_ConformerToPdb(benchmark::State& state) {
  std::vector<std::string> jsons;
  for (const vyr::Conformer& c : blocks()) jsons.push_back(c.to_json());
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const std::string& json : jsons) {
      std::string out = vyr::api::conformer_to_pdb(json);
      bytes += out.size();
      benchmark::DoNotOptimize(out.data());
    }
  }
  report(state, bytes, atoms_of(blocks()));
  std::string kept;
  state.counters["call_peak_MB"] =
      bench::call_peak_mb([&] { kept = vyr::api::conformer_to_pdb(jsons.at(0)); });
  state.counters["out_MB"] = static_cast<double>(kept.size()) / 1e6;
}

BENCHMARK(BM_ParsePdb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePdb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdbToConformer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConformerToPdb)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
