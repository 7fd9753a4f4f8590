#include "chemistry/bond_perception.h"

#include <algorithm>
#include <string>

#include "base/diagnostics.h"
#include "base/panic.h"
#include "chemistry/template_check.h"
#include "model/amino_acid_error.h"

namespace vyr {

namespace {

using A = AtomName;

bool is_cap(AminoAcid aa) {
  return aa == AminoAcid::ACE || aa == AminoAcid::NME || aa == AminoAcid::NMA;
}

Bond ordered_bond(std::uint32_t a, std::uint32_t b, std::uint8_t order) {
  return a <= b ? Bond{a, b, order} : Bond{b, a, order};
}

std::uint64_t pair_key(const Bond& b) {
  const std::uint32_t lo = std::min(b.first, b.second);
  const std::uint32_t hi = std::max(b.first, b.second);
  return (std::uint64_t{lo} << 32) | hi;
}

// Which atoms belong to a residue. Indices within the topology are flagged; any beyond it are
// kept aside, so that a malformed residue list costs no more memory than it holds.
class ResidueAtoms {
 public:
  ResidueAtoms(const Conformer& c) : flags_(c.topology.symbols.size(), 0) {
    if (!c.residues) return;
    for (const IndexList& residue : *c.residues) {
      for (std::uint32_t atom : residue) {
        if (atom < flags_.size()) {
          flags_[atom] = 1;
        } else {
          beyond_.push_back(atom);
        }
      }
    }
    std::sort(beyond_.begin(), beyond_.end());
  }
  bool contains(std::uint32_t atom) const {
    if (atom < flags_.size()) return flags_[atom] != 0;
    return std::binary_search(beyond_.begin(), beyond_.end(), atom);
  }

 private:
  std::vector<std::uint8_t> flags_;
  std::vector<std::uint32_t> beyond_;
};

// Names that any amino acid may carry beyond its template.
constexpr AtomNameSet kTerminalNames{A::H, A::OXT, A::HXT, A::H1, A::H2, A::H3};
constexpr AtomNameSet kNTerminalHydrogens{A::H1, A::H2, A::H3};
constexpr AtomNameSet kNTerminalHydrogensOfRing{A::H, A::H1, A::H2, A::H3};

// The first atom of the list whose label is a name that normalises to want; bad labels are
// skipped.
std::optional<std::uint32_t> first_named(const std::vector<std::string>& labels,
                                         const IndexList& atoms, AminoAcid aa, AtomName want) {
  for (std::uint32_t atom : atoms) {
    std::optional<AtomName> name = AtomName::from_str(at(labels, atom));
    if (name && name->normalize(aa) == want) return atom;
  }
  return std::nullopt;
}

}  // namespace

void terminal_bonds(const ResidueTemplate& residue_template, const NameMap& names,
                    std::vector<Bond>& out) {
  const AminoAcid aa = residue_template.amino_acid;
  if (is_cap(aa)) return;
  if (std::optional<std::uint32_t> n = names.find(A::N)) {
    const AtomNameSet& hydrogens = aa == AminoAcid::PRO || aa == AminoAcid::HYP
                                       ? kNTerminalHydrogensOfRing
                                       : kNTerminalHydrogens;
    // The map is walked in the amino acid's atom order, so these bonds follow the input.
    names.for_each([&](AtomName name, std::uint32_t atom) {
      if (hydrogens.contains(name)) out.push_back(ordered_bond(*n, atom, 1));
    });
  }
  const std::optional<std::uint32_t> oxt = names.find(A::OXT);
  if (!oxt) return;
  if (std::optional<std::uint32_t> c = names.find(A::C)) out.push_back(ordered_bond(*c, *oxt, 1));
  if (std::optional<std::uint32_t> hxt = names.find(A::HXT)) {
    out.push_back(ordered_bond(*oxt, *hxt, 1));
  }
}

void perceive_bonds(Conformer& conformer, MissingAtomStrictness strictness) {
  Topology& topology = conformer.topology;
  V1Scope v1(topology);
  check_amino_acids(conformer, strictness);

  if (!topology.connectivity) topology.connectivity.emplace();
  std::vector<Bond>& bonds = *topology.connectivity;
  const std::vector<Bond> old = bonds;

  {
    const ResidueAtoms residue_atoms(conformer);
    std::size_t kept = 0;
    // The sulfur test comes first, so a bond beyond the atoms fails even when a residue lists it.
    for (const Bond& b : old) {
      if ((at(topology.symbols, b.first) == Element::S &&
           at(topology.symbols, b.second) == Element::S) ||
          residue_atoms.contains(b.first) || residue_atoms.contains(b.second)) {
        bonds[kept++] = b;
      }
    }
    bonds.resize(kept);
  }

  if (conformer.amino_acids && conformer.amino_acid_seq && topology.labels &&
      !conformer.amino_acids->empty()) {
    const std::vector<std::string>& labels = *topology.labels;
    const std::vector<IndexList>& amino_acids = *conformer.amino_acids;
    bonds.reserve(bonds.size() + topology.symbols.size() + amino_acids.size());
    NameMap names;
    // The first atom named C of the previous amino acid: its labels were all names, so the
    // first atom found while building its map is the one the peptide bond takes.
    bool has_previous_c = false;
    std::uint32_t previous_c = 0;
    for (std::size_t i = 0; i < amino_acids.size(); ++i) {
      const AminoAcid aa = at(*conformer.amino_acid_seq, i);
      std::optional<std::int32_t> seq;
      if (conformer.amino_acid_seq_ids) seq = at(*conformer.amino_acid_seq_ids, i);
      const IndexList& atoms = amino_acids[i];

      if (i > 0) {
        const std::optional<std::uint32_t> n = first_named(labels, atoms, aa, A::N);
        if (has_previous_c && n && topology.distance(previous_c, *n) < 2.0f) {
          bonds.push_back(ordered_bond(previous_c, *n, 1));
        }
      }

      const ResidueTemplate* residue_template = ResidueTemplate::for_amino_acid(aa);
      if (residue_template == nullptr) throw AminoAcidError::MissingTemplate(aa);

      names.clear();
      has_previous_c = false;
      for (std::uint32_t atom : atoms) {
        const std::string& label = at(labels, atom);
        std::optional<AtomName> name = AtomName::from_str(label);
        if (!name) throw AminoAcidError::BadAtomLabel(label);
        const AtomName normalized = name->normalize(aa);
        if (normalized == A::C && !has_previous_c) {
          has_previous_c = true;
          previous_c = atom;
        }
        names.insert(normalized, atom);
      }

      AtomNameSet allowed = residue_template->heavy_set();
      allowed |= residue_template->hydrogens;
      allowed |= kTerminalNames;
      if (!names.names().minus(allowed).empty()) {
        // Listed in the amino acid's atom order.
        AminoAcidError::Names wrong;
        names.for_each([&](AtomName name, std::uint32_t) {
          if (!allowed.contains(name)) wrong.emplace_back(name.as_str());
        });
        throw AminoAcidError::WrongAtoms(aa, seq, std::move(wrong));
      }

      for (const TemplateBond& tb : residue_template->bonds) {
        const std::optional<std::uint32_t> a = names.find(tb.first);
        const std::optional<std::uint32_t> b = names.find(tb.second);
        if (a && b) bonds.push_back(ordered_bond(*a, *b, tb.order));
      }
      terminal_bonds(*residue_template, names, bonds);
    }
  }

  std::vector<std::uint64_t> present;
  present.reserve(bonds.size());
  for (const Bond& b : bonds) present.push_back(pair_key(b));
  std::sort(present.begin(), present.end());
  std::vector<Bond> lost;
  for (const Bond& b : old) {
    if (!std::binary_search(present.begin(), present.end(), pair_key(b))) lost.push_back(b);
  }
  for (const Bond& b : lost) {
    std::string line = "WARNING: didn't add previously-existing bond during perception: ";
    line += conformer.describe_bond(b);
    line += ". Adding it now.";
    write_stderr_line(line);
    bonds.push_back(b);
  }
}

}  // namespace vyr
