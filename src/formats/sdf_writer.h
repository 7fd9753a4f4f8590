// One conformer as one MDL V2000 record: header, counts line, atom and bond blocks, charge lines,
// "M  END" and "$$$$" (no line end after it).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "formats/sdf_reader.h"
#include "model/conformer.h"

namespace vyr {

// Refuses, with a bare SdfErrorKind and no text, what the record cannot hold, checking in this
// order: a title holding "\n" or ending in "\r" (TitleHoldsLineEnd), more than 999 atoms
// (TooManyAtoms) or bonds (TooManyBonds), a formal charge beyond +-15 anywhere in the list
// (FormatCharge), then atom by atom a coordinate whose four-decimal text is wider than 10 bytes
// (CoordinateTooWide), then bond by bond an atom index not below the atom count
// (BondAtom1OutOfRange, BondAtom2OutOfRange). A bond order without an SDF bond type (checked after
// that bond's indices), or geometry or (with charges of at most 3) formal charges shorter than the
// atoms, is an internal failure (Panic). Charges past the last atom are not written.
std::string write_sdf(const Conformer& conformer);

// Appends "M  CHG" lines for the charges of atoms 1, 2, ..., eight entries to a line, each line
// ending with "\n".
void sdf_charge_lines(std::string& out, std::span<const std::int32_t> charges);

}  // namespace vyr
