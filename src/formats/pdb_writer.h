// One conformer as PDB text: ATOM lines for amino-acid atoms, HETATM lines for residue atoms,
// HETATM lines of residue "UNL" for the atoms that no written group holds, then CONECT lines for
// the bonds that do not join two amino-acid atoms.
#pragma once

#include <string>

#include "model/conformer.h"

namespace vyr {

// Serials are the 0-based atom indices. Reports no error value; a group list out of step with
// its companions, an atom index outside the topology or an atom name longer than four bytes is
// an internal failure (Panic).
std::string write_pdb(const Conformer& conformer);

}  // namespace vyr
