/*
 * Sets formal charges on amino-acid atoms. set_formal_charges checks the amino acids, matches each
 * to a protonation state, and takes per-atom charges from atom_charges. When has_terminus finds a
 * chain end, terminus_charge replaces the charge on the terminal N or OXT. A sulfur bonded to
 * another sulfur gains one, and hydrogen-labelled atoms are reset to 0. SulfurPartners indexes the
 * topology's connectivity once, on its first query, so the bond list must not change while one
 * instance is in use.
 */
#include "chemistry/formal_charge.h"

#include <optional>
#include <string_view>

#include "base/diagnostics.h"
#include "base/panic.h"

namespace vyr {

namespace {

using A = AtomName;

bool is_cap(AminoAcid aa) {
  return aa == AminoAcid::ACE || aa == AminoAcid::NME || aa == AminoAcid::NMA;
}

bool is_ring_imine(AminoAcid aa) { return aa == AminoAcid::PRO || aa == AminoAcid::HYP; }

// Hydrogens are told by the raw label, so that names like "1HA" count too.
bool hydrogen_label(std::string_view label) {
  // Examples: "HA" and "1HB" count as hydrogens, while "CH" does not, since its first character is
  // not 1, 2 or 3.
  if (label.starts_with('H')) return true;
  return label.size() >= 2 && label[1] == 'H' &&
         (label[0] == '1' || label[0] == '2' || label[0] == '3');
}

// Whether an atom has a bond to another sulfur atom. The bonds of each atom are indexed on first
// use, in list order, so each question reads only the bonds of that atom, as a scan would.
class SulfurPartners {
 public:
  explicit SulfurPartners(const Topology& topology) : topology_(topology) {}

  bool bonded_to_sulfur(std::uint32_t atom) {
    if (!built_) build();
    // An atom with no slot in the index has no bonds and gives false. Adding std::size_t{1} keeps
    // the largest uint32 index from wrapping to 0.
    if (atom + std::size_t{1} >= offsets_.size()) return false;
    const std::vector<Bond>& bonds = *topology_.connectivity;
    for (std::uint32_t k = offsets_[atom]; k < offsets_[atom + 1]; ++k) {
      const Bond& b = bonds[bond_ids_[k]];
      // A bond from an atom to itself gives other == atom, which the next test skips.
      const std::uint32_t other = b.first == atom ? b.second : b.first;
      if (other != atom && at(topology_.symbols, other) == Element::S) return true;
    }
    return false;
  }

 private:
  // Builds a compressed per-atom bond index: the bonds of atom a are bond_ids_[offsets_[a] ..
  // offsets_[a+1]). Ends that point past the atoms are left out.
  void build() {
    built_ = true;
    const std::size_t n = topology_.symbols.size();
    offsets_.assign(n + 1, 0);
    const std::vector<Bond>& bonds = *topology_.connectivity;
    auto each_end = [&](auto&& f) {
      for (std::uint32_t k = 0; k < bonds.size(); ++k) {
        if (bonds[k].first < n) f(bonds[k].first, k);
        // A self-bond is filed once, not twice.
        if (bonds[k].second < n && bonds[k].second != bonds[k].first) f(bonds[k].second, k);
      }
    };
    each_end([&](std::uint32_t atom, std::uint32_t) { ++offsets_[atom + 1]; });
    // Prefix sum of the counts. Example: bonds (0,1),(1,2) with 3 atoms give counts [0,1,2,1],
    // which become offsets [0,1,3,4], so atom 1 owns slots 1..2.
    for (std::size_t a = 0; a < n; ++a) offsets_[a + 1] += offsets_[a];
    bond_ids_.resize(offsets_[n]);
    // next starts at each atom's first slot, so the second pass files each atom's bonds in list
    // order. In the example, slots 1 and 2 receive bonds 0 and 1.
    std::vector<std::uint32_t> next(offsets_.begin(), offsets_.end() - 1);
    each_end([&](std::uint32_t atom, std::uint32_t k) { bond_ids_[next[atom]++] = k; });
  }

  const Topology& topology_;
  bool built_ = false;
  std::vector<std::uint32_t> offsets_;
  std::vector<std::uint32_t> bond_ids_;
};

}  // namespace

void atom_charges(const ProtonationState& state, const ResidueTemplate& residue_template,
                  AminoAcid aa, std::span<const std::uint32_t> atoms,
                  const std::vector<std::string>& labels, std::vector<AtomCharge>& out) {
  out.clear();
  for (std::uint32_t atom : atoms) {
    std::optional<AtomName> name = AtomName::from_str(at(labels, atom));
    if (!name) continue;
    const AtomName normalized = name->normalize(aa);
    if (normalized == A::OXT) {
      out.push_back({atom, kNoTemplateCharge});
    } else if (const int position = residue_template.heavy_position(normalized); position >= 0) {
      out.push_back({atom, at(state.charges, static_cast<std::size_t>(position))});
    }
  }
}

bool has_terminus(const ResidueTemplate& residue_template, const AtomNameSet& present,
                  TerminusEnd end) {
  if (is_cap(residue_template.amino_acid)) return false;
  // Names are normalised first, so variant spellings still count as H2, H3 or OXT.
  const AtomNameSet names = present.normalized(residue_template.amino_acid);
  if (end == TerminusEnd::N) return names.contains(A::H2) || names.contains(A::H3);
  return names.contains(A::OXT);
}

std::variant<std::int8_t, BadTerminusError> terminus_charge(
    const ResidueTemplate& residue_template, const AtomNameSet& present, TerminusEnd end) {
  // At the C end, HXT means a neutral carboxyl (0); without it the charge is -1.
  if (end == TerminusEnd::C) return static_cast<std::int8_t>(present.contains(A::HXT) ? 0 : -1);
  int count = 0;
  for (AtomName h : {A::H, A::H1, A::H2, A::H3}) count += present.contains(h);
  // The ring bond of PRO and HYP counts as one hydrogen. Example: PRO with H2 and H3 counts 3,
  // giving +1.
  if (is_ring_imine(residue_template.amino_acid)) ++count;
  if (count == 2) return std::int8_t{0};
  if (count == 3) return std::int8_t{1};
  write_fd(1, std::to_string(count));
  BadTerminusError error;
  // The names in the order of the name table, so that the message is the same on every run.
  present.for_each([&](AtomName n) { error.names.emplace_back(n.as_str()); });
  return error;
}

void set_formal_charges(Conformer& conformer) {
  Topology& topology = conformer.topology;
  V1Scope v1(topology);
  check_amino_acids(conformer, MissingAtomStrictness::All);
  // Without amino acids, a sequence, connectivity or labels, nothing is changed.
  if (!conformer.amino_acids || !conformer.amino_acid_seq || !topology.connectivity ||
      !topology.labels || conformer.amino_acids->empty()) {
    return;
  }
  const std::vector<std::string>& labels = *topology.labels;
  SulfurPartners sulfur(topology);
  std::vector<AtomCharge> charges;
  std::int64_t total = 0;
  for (std::size_t i = 0; i < conformer.amino_acids->size(); ++i) {
    const AminoAcid aa = at(*conformer.amino_acid_seq, i);
    std::optional<std::int32_t> seq;
    if (conformer.amino_acid_seq_ids) seq = at(*conformer.amino_acid_seq_ids, i);
    const IndexList& atoms = (*conformer.amino_acids)[i];
    // The check has passed, so the template, the names and the state are all there.
    const ResidueTemplate* residue_template = ResidueTemplate::for_amino_acid(aa);
    VYR_ASSERT(residue_template != nullptr);
    const AtomNameSet present = present_names(labels, atoms, aa, seq);
    const AtomNameSet binder = covalent_binder_atoms(conformer, aa, atoms);
    const ProtonationState* state = match_protonation_state(*residue_template, present, binder);
    VYR_ASSERT(state != nullptr);

    atom_charges(*state, *residue_template, aa, atoms, labels, charges);
    const bool has_c = has_terminus(*residue_template, present, TerminusEnd::C);
    const bool has_n = has_terminus(*residue_template, present, TerminusEnd::N);
    // In the amino acid's atom order, so that the warnings come in input order.
    for (const AtomCharge& entry : charges) {
      int q = entry.charge;
      // atom_charges only emits atoms whose label parsed, so this dereference holds.
      const AtomName name = AtomName::from_str(at(labels, entry.atom))->normalize(aa);
      if (name == A::OXT && has_c) {
        // The C-end branch never returns the error alternative, so std::get cannot fail here.
        q = std::get<std::int8_t>(terminus_charge(*residue_template, present, TerminusEnd::C));
      } else if (name == A::N && has_n) {
        auto result = terminus_charge(*residue_template, present, TerminusEnd::N);
        if (auto* error = std::get_if<BadTerminusError>(&result)) panic(error->debug_text());
        q = std::get<std::int8_t>(result);
      }
      // The disulfide rule raises the charge by one. It applies on top of any terminal override.
      if (at(topology.symbols, entry.atom) == Element::S && sulfur.bonded_to_sulfur(entry.atom)) {
        q += 1;
      }
      // Per-atom charges outside -1..2 are warned about but still written.
      if (q < -1 || q > 2) {
        std::string line = "WARNING: atom ";
        line += conformer.describe_atom(entry.atom);
        line += " has unexpectedly large magnitude of charge: ";
        line += std::to_string(q);
        line += '.';
        write_stderr_line(line);
      }
      // The charge counts toward the total even when the topology has no formal-charge list to
      // write to.
      if (topology.formal_charges) at(*topology.formal_charges, entry.atom) = q;
      total += q;
    }
    // This runs after the charge loop, so every hydrogen-labelled atom ends at 0 whatever was
    // written before.
    for (std::uint32_t atom : atoms) {
      if (hydrogen_label(at(labels, atom)) && topology.formal_charges) {
        at(*topology.formal_charges, atom) = 0;
      }
    }
  }
  // The total covers every amino acid; a magnitude over 20 only warns.
  if (total < -20 || total > 20) {
    write_stderr_line("WARNING: total charge of all amino acids has unexpectedly large magnitude: " +
                      std::to_string(total) + ".");
  }
}

}  // namespace vyr
