// The check of a conformer's amino acids against their residue templates, the serine clash test
// and the protonation-state match.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "chemistry/atom_name.h"
#include "chemistry/templates.h"
#include "model/conformer.h"

namespace vyr {

// Switches a topology to the V1 names for the life of the scope and back when it was V0.
class V1Scope {
 public:
  explicit V1Scope(Topology& topology) : topology_(topology), was_v1_(topology.to_v1()) {}
  ~V1Scope() {
    if (!was_v1_) topology_.to_v0();
  }
  V1Scope(const V1Scope&) = delete;
  V1Scope& operator=(const V1Scope&) = delete;

 private:
  Topology& topology_;
  bool was_v1_;
};

// Verifies every amino acid at the given level; throws the first AminoAcidError found. Apart from
// the explicit naming version of its topology (levels above None) the conformer is not changed.
void check_amino_acids(Conformer& conformer, MissingAtomStrictness strictness);

// The names of an amino acid's atoms as labelled. Throws BadAtomLabel for a label that is no atom
// name and DuplicateAtoms for the first name met twice. labels are the V1 labels.
AtomNameSet present_names(const std::vector<std::string>& labels,
                          std::span<const std::uint32_t> atoms, AminoAcid aa,
                          std::optional<std::int32_t> seq);

// The names that a covalent binder takes away from an amino acid: {HG} for a serine whose
// hydroxyl oxygen has a non-hydrogen atom of a residue within 2.5 Å, else nothing.
AtomNameSet covalent_binder_atoms(const Conformer& conformer, AminoAcid aa,
                                  std::span<const std::uint32_t> atoms);

// The atoms of the list at most limit away from centre, in list order; one line on standard
// error per hit.
IndexList atoms_within(const Topology& topology, std::span<const std::uint32_t> atoms,
                       const std::array<float, 3>& centre, float limit);

// The state whose absent hydrogens are exactly the template hydrogens missing from present and
// binder (normalised for the template); nullptr when none is.
const ProtonationState* match_protonation_state(const ResidueTemplate& residue_template,
                                                const AtomNameSet& present,
                                                const AtomNameSet& binder);

// An N-terminus whose hydrogens fit no charge: all names of the amino acid.
struct BadTerminusError {
  std::vector<std::string> names;
  // BadTerminusError(["H", "H1"])
  std::string debug_text() const;
};

// Float texts of the clash report: [x, y, z] in the debug layout ("1.0", "1e-5"), and the
// distance in the plain layout ("2", "2.4999998"). Exposed for tests.
std::string debug_float_text(float value);
std::string plain_float_text(float value);

}  // namespace vyr
