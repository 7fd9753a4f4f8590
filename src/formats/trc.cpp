/*
 * Turns a Conformer into a Trc and writes it as JSON. conformer_to_trc moves the topology into a
 * TrcTopology, wrapping each bond order in a BondOrder. It then merges the amino-acid and plain
 * residue lists into one TrcResidues, amino acids first, so residue positions, sequence names,
 * numbers, insertion codes and labels all count over both lists in the same order. The chains then
 * refer to those positions. The Schema specializations give each type's JSON field names and
 * order, and write_value covers SemVer and BondOrder for the generic writer that Trc::to_json
 * calls.
 */
#include "formats/trc.h"

#include <algorithm>
#include <utility>

#include "base/panic.h"
#include "json/writer.h"

namespace vyr {

// Example: {0, 2, 0, "", ""} gives "0.2.0"; with pre set to "rc1" it would give "0.2.0-rc1".
std::string SemVer::to_string() const {
  std::string out =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) out += "-" + pre;
  if (!build.empty()) out += "+" + build;
  return out;
}

BondOrder BondOrder::from_u8(std::uint8_t order) {
  // Orders 0 to 6 and 250 to 255 pass, so the aromatic 255 from the SDF reader is accepted; 7 to
  // 249 are unreachable.
  if (order > 6 && order < 250) VYR_UNREACHABLE();
  return BondOrder(order);
}

// Found by argument-dependent lookup from the generic writer.
void write_value(json::Out& out, const SemVer& v) { json::write_string(out, v.to_string()); }
// The order is written as its plain number.
void write_value(json::Out& out, BondOrder v) { json::write_value(out, v.value()); }

}  // namespace vyr

namespace vyr::json {

template <>
struct Schema<Trc> {
  static constexpr std::string_view name = "Trc";
  static constexpr bool tuple = false;
  // Trc and TrcTopology use Absent::Omit, while the residue, chain and bond schemas use
  // Absent::Null.
  static constexpr Absent absent = Absent::Omit;
  static constexpr auto fields = std::tuple{
      field("topology", &Trc::topology),
      field("residues", &Trc::residues),
      field("chains", &Trc::chains),
  };
};

template <>
struct Schema<TrcTopology> {
  using R = TrcTopology;
  static constexpr std::string_view name = "TrcTopology";
  static constexpr bool tuple = false;
  static constexpr Absent absent = Absent::Omit;
  static constexpr auto fields = std::tuple{
      field("schema_version", &R::schema_version),
      field("symbols", &R::symbols),
      field("geometry", &R::geometry),
      field("labels", &R::labels),
      field("partial_charges", &R::partial_charges),
      field("formal_charges", &R::formal_charges),
      field("connectivity", &R::connectivity),
      field("velocities", &R::velocities),
      field("fragments", &R::fragments),
      field("fragment_formal_charges", &R::fragment_formal_charges),
      field("fragment_partial_charges", &R::fragment_partial_charges),
      field("fragment_multiplicities", &R::fragment_multiplicities),
  };
};

template <>
struct Schema<TrcResidues> {
  using R = TrcResidues;
  static constexpr std::string_view name = "TrcResidues";
  static constexpr bool tuple = false;
  static constexpr Absent absent = Absent::Null;
  static constexpr auto fields = std::tuple{
      field("residues", &R::residues),
      field("seqs", &R::seqs),
      field("seq_ns", &R::seq_ns),
      field("insertion_codes", &R::insertion_codes),
      field("labeled", &R::labeled),
      field("labels", &R::labels),
  };
};

template <>
struct Schema<TrcChains> {
  using R = TrcChains;
  static constexpr std::string_view name = "TrcChains";
  static constexpr bool tuple = false;
  static constexpr Absent absent = Absent::Null;
  static constexpr auto fields = std::tuple{
      field("chains", &R::chains),
      field("alpha_helices", &R::alpha_helices),
      field("beta_sheets", &R::beta_sheets),
      field("labeled", &R::labeled),
      field("labels", &R::labels),
  };
};

template <>
struct Schema<TrcBond> {
  static constexpr std::string_view name = "TrcBond";
  // Marked as a tuple, with the positional names "0", "1" and "2" for first, second and order.
  static constexpr bool tuple = true;
  static constexpr Absent absent = Absent::Null;
  static constexpr auto fields = std::tuple{
      field("0", &TrcBond::first), field("1", &TrcBond::second), field("2", &TrcBond::order)};
};

}  // namespace vyr::json

namespace vyr {

namespace {

template <class T>
void append(std::vector<T>& out, OptList<T>&& list) {
  // An absent list adds nothing.
  if (!list) return;
  if (out.empty()) {
    // An empty vector takes the list's storage whole, not element by element.
    out = std::move(*list);
  } else {
    out.insert(out.end(), std::make_move_iterator(list->begin()),
               std::make_move_iterator(list->end()));
  }
}

template <class T>
std::size_t count(const OptList<T>& list) {
  return list ? list->size() : 0;
}

}  // namespace

TrcTopology TrcTopology::from_topology(Topology topology) {
  TrcTopology t;
  // Every converted topology is stamped with version 0.2.0.
  t.schema_version = SemVer{0, 2, 0, "", ""};
  t.symbols = std::move(topology.symbols);
  t.geometry = std::move(topology.geometry);
  t.labels = std::move(topology.labels);
  t.partial_charges = std::move(topology.partial_charges);
  t.formal_charges = std::move(topology.formal_charges);
  // A topology without connectivity leaves the Trc's connectivity absent.
  if (topology.connectivity) {
    auto& bonds = t.connectivity.emplace();
    bonds.reserve(topology.connectivity->size());
    for (const Bond& b : *topology.connectivity) {
      bonds.push_back({b.first, b.second, BondOrder::from_u8(b.order)});
    }
  }
  t.velocities = std::move(topology.velocities);
  t.fragments = std::move(topology.fragments);
  t.fragment_formal_charges = std::move(topology.fragment_formal_charges);
  t.fragment_partial_charges = std::move(topology.fragment_partial_charges);
  t.fragment_multiplicities = std::move(topology.fragment_multiplicities);
  return t;
}

// A residue belongs to a chain when the chain holds the residue's first atom.
IndexList residues_in_chain(const TrcResidues& residues, const IndexList& chain) {
  IndexList kept;
  if (chain.empty()) return kept;
  // A sorted copy answers "does the chain hold this atom" without a scan per residue.
  IndexList atoms = chain;
  // Example: chain {7, 3, 5} becomes {3, 5, 7}; a residue {5, 6} is kept and a residue {4, 5} is
  // not.
  std::sort(atoms.begin(), atoms.end());
  for (std::size_t i = 0; i < residues.residues.size(); ++i) {
    std::uint32_t first = at(residues.residues[i], 0);
    if (std::binary_search(atoms.begin(), atoms.end(), first)) {
      kept.push_back(static_cast<std::uint32_t>(i));
    }
  }
  return kept;
}

Trc conformer_to_trc(Conformer conformer) {
  Trc trc;
  trc.topology = TrcTopology::from_topology(std::move(conformer.topology));

  TrcResidues& r = trc.residues;
  // The sequence names are the amino-acid codes followed by the residue names.
  r.seqs.reserve(count(conformer.amino_acid_seq) + count(conformer.residue_seq));
  if (conformer.amino_acid_seq) {
    for (AminoAcid a : *conformer.amino_acid_seq) r.seqs.emplace_back(a.code());
  }
  append(r.seqs, std::move(conformer.residue_seq));

  // Amino acids come first, then residues, the order every merged list below follows.
  append(r.residues, std::move(conformer.amino_acids));
  append(r.residues, std::move(conformer.residues));

  append(r.seq_ns, std::move(conformer.amino_acid_seq_ids));
  append(r.seq_ns, std::move(conformer.residue_seq_ids));

  // Exactly one code per sequence number: missing ones are empty, surplus ones dropped.
  append(r.insertion_codes, std::move(conformer.amino_acid_insertion_codes));
  append(r.insertion_codes, std::move(conformer.residue_insertion_codes));
  // Example: three sequence numbers and two codes give a third, empty code.
  r.insertion_codes.resize(r.seq_ns.size());

  // Positions count over both label lists together; empty texts are skipped but counted.
  auto& labeled = r.labeled.emplace();
  auto& labels = r.labels.emplace();
  // Example: amino-acid labels "A" and "" with residue label "X" give labeled {0, 2} and labels
  // "A" and "X". labeled and labels are set even when both lists are empty.
  std::uint32_t position = 0;
  for (auto* list : {&conformer.amino_acid_labels, &conformer.residue_labels}) {
    if (!*list) continue;
    for (Label& label : **list) {
      if (!label.text.empty()) {
        labeled.push_back(position);
        labels.push_back({std::move(label.text)});
      }
      ++position;
    }
  }

  TrcChains& c = trc.chains;
  // Without subunits, one chain holds every residue position, from 0 to the residue count minus
  // one.
  if (!conformer.subunits) {
    IndexList all(r.residues.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint32_t>(i);
    c.chains.push_back(std::move(all));
  } else {
    c.chains.reserve(conformer.subunits->size());
    for (const IndexList& subunit : *conformer.subunits) {
      // Subunits list atoms; each one becomes the residue positions whose first atom it holds.
      c.chains.push_back(residues_in_chain(r, subunit));
    }
  }
  return trc;
}

std::string Trc::to_json() const {
  std::string text;
  {
    // The inner scope ends out's life before text is returned, so whatever its destructor does to
    // text happens first.
    json::Out out(text);
    json::write_value(out, *this);
  }
  return text;
}

}  // namespace vyr
