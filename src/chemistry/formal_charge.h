// Formal charges of amino-acid atoms from their matched protonation states, with the chain-end
// and disulfide rules and the warnings about implausible charges.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "chemistry/atom_name.h"
#include "chemistry/template_check.h"
#include "chemistry/templates.h"
#include "model/conformer.h"

namespace vyr {

// Sets the formal charge of every atom of every amino acid (checked at level All first). Throws
// AminoAcidError. An N-terminus whose hydrogen count fits no charge writes the count to standard
// output and ends in an internal failure showing the BadTerminusError.
void set_formal_charges(Conformer& conformer);

struct AtomCharge {
  std::uint32_t atom;
  std::int8_t charge;
};

// The charges of one amino acid in its matched state, in its atom order: every atom named
// (after normalisation) like a heavy atom of the template, and OXT with kNoTemplateCharge.
// labels are the V1 labels; out is cleared first.
void atom_charges(const ProtonationState& state, const ResidueTemplate& residue_template,
                  AminoAcid aa, std::span<const std::uint32_t> atoms,
                  const std::vector<std::string>& labels, std::vector<AtomCharge>& out);

enum class TerminusEnd : std::uint8_t { N, C };

// Whether an amino acid with these names (as labelled) ends a chain: an N-terminal H2 or H3, a
// C-terminal OXT. Never for the caps.
bool has_terminus(const ResidueTemplate& residue_template, const AtomNameSet& present,
                  TerminusEnd end);

// The charge of the terminal N or OXT. A hydrogen count at the N end that fits no charge writes
// the count to standard output and gives the error, its names in the order of the name table.
std::variant<std::int8_t, BadTerminusError> terminus_charge(
    const ResidueTemplate& residue_template, const AtomNameSet& present, TerminusEnd end);

}  // namespace vyr
