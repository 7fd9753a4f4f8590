// Bond perception: the bonds of a conformer's amino acids rebuilt from the residue templates.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "chemistry/atom_name.h"
#include "chemistry/templates.h"
#include "model/conformer.h"

namespace vyr {

// Normalised atom name to atom index for one amino acid; a later atom replaces an earlier one of
// the same name. Iteration follows the amino acid's atom order (of the atom each entry holds).
class NameMap {
 public:
  void clear() {
    names_ = AtomNameSet();
    order_.clear();
  }
  void insert(AtomName name, std::uint32_t atom) {
    atoms_[name.value] = atom;
    last_[name.value] = static_cast<std::uint32_t>(order_.size());
    names_.insert(name);
    order_.push_back(name);
  }
  bool contains(AtomName name) const { return names_.contains(name); }
  std::optional<std::uint32_t> find(AtomName name) const {
    if (!contains(name)) return std::nullopt;
    return atoms_[name.value];
  }
  const AtomNameSet& names() const { return names_; }
  // f(name, atom) for every entry.
  template <class F>
  void for_each(F&& f) const {
    for (std::uint32_t k = 0; k < order_.size(); ++k) {
      const AtomName name = order_[k];
      if (last_[name.value] == k) f(name, atoms_[name.value]);
    }
  }

 private:
  std::array<std::uint32_t, AtomName::count> atoms_{};
  std::array<std::uint32_t, AtomName::count> last_{};
  AtomNameSet names_;
  std::vector<AtomName> order_;
};

// Rebuilds the topology's connectivity: bonds touching a residue and sulfur-sulfur bonds are
// kept in front, then per amino acid its peptide bond, template bonds and terminal bonds; any
// other previous bond that is not produced again is put back with a warning. Throws
// AminoAcidError (the template check's errors, MissingTemplate, BadAtomLabel, WrongAtoms).
void perceive_bonds(Conformer& conformer, MissingAtomStrictness strictness);

// The chain-end bonds of one amino acid (none for the caps): N to each N-terminal hydrogen, C-OXT,
// OXT-HXT, appended to out with the smaller index first.
void terminal_bonds(const ResidueTemplate& residue_template, const NameMap& names,
                    std::vector<Bond>& out);

}  // namespace vyr
