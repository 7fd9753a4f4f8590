// One conformer as PDB text: ATOM lines for amino-acid atoms, HETATM lines for residue atoms,
// HETATM lines of residue "UNL" for the atoms that no written group holds, then CONECT lines for
// the bonds that do not join two amino-acid atoms.
#pragma once

#include <string>

#include "model/conformer.h"

namespace vyr {

// Serials are the 0-based atom indices. Throws MessageError, with no text made, for a value that
// its columns cannot hold (serials from 100000, residue numbers outside -999 to 9999, coordinates
// wider than eight columns, charges of two digits, texts that are not ASCII or hold a line end)
// and for a bond to an atom outside the topology. A group list out of step with its companions,
// an atom index of a group outside the topology or an atom name longer than four bytes is an
// internal failure (Panic).
std::string write_pdb(const Conformer& conformer);

}  // namespace vyr
