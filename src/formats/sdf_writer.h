// One conformer as one MDL V2000 record: header, counts line, atom and bond blocks, charge lines,
// "M  END" and "$$$$" (no line end after it).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "formats/sdf_reader.h"
#include "model/conformer.h"

namespace vyr {

// Throws SdfErrorKind::FormatCharge when a formal charge lies beyond +-15. A bond order without an
// SDF bond type, or geometry or (with charges of at most 3) formal charges shorter than the atoms,
// is an internal failure (Panic).
std::string write_sdf(const Conformer& conformer);

// Appends "M  CHG" lines for the charges of atoms 1, 2, ..., eight entries to a line, each line
// ending with "\n".
void sdf_charge_lines(std::string& out, std::span<const std::int32_t> charges);

}  // namespace vyr
