// The built-in residue templates: heavy atoms, bonds with their orders, hydrogens and the
// protonation states of the standard amino acids and the caps. Built once per process on first
// use and read-only afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "chemistry/atom_name.h"
#include "model/amino_acid.h"

namespace vyr {

struct TemplateBond {
  AtomName first;
  AtomName second;
  std::uint8_t order = 1;
};

struct ProtonationState {
  // One of the codes of the template's group.
  std::string_view name;
  // One formal charge per entry of the template's heavy_atoms, in the same order.
  std::vector<std::int8_t> charges;
  // The template hydrogens that an amino acid in this state lacks.
  AtomNameSet absent_hydrogens;
};

struct ResidueTemplate {
  std::vector<AtomName> heavy_atoms;
  std::vector<TemplateBond> bonds;
  // In a fixed order; states with equal data (CYD and CYX, LYD and LYN, HIS and HIE) are
  // interchangeable, so the order only decides which name a match carries.
  std::vector<ProtonationState> protonation_states;
  AtomNameSet hydrogens;
  // The first code of the template's group.
  AminoAcid amino_acid;

  // The template that serves the code; nullptr for UNK. Codes of one group share one object.
  static const ResidueTemplate* for_amino_acid(AminoAcid aa);

  // Position of a heavy atom in heavy_atoms, or -1.
  int heavy_position(AtomName name) const { return heavy_position_[name.value]; }
  // The heavy atoms as a set.
  const AtomNameSet& heavy_set() const { return heavy_set_; }

  // Fills the lookup tables from heavy_atoms.
  void index_heavy_atoms();

 private:
  std::array<std::int8_t, AtomName::count> heavy_position_{};
  AtomNameSet heavy_set_;
};

}  // namespace vyr
