// PDB text into conformer documents, one per model.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "formats/pdb_record.h"
#include "model/conformer.h"

namespace vyr {

using ResidueNameSet = std::set<std::string, std::less<>>;

// keep_residues: when present, only atoms whose residue name is in it are read.
// skip_residues: when present, atoms whose residue name is in it are dropped.
// Throws PdbError (the first failure ends the read).
std::vector<Conformer> parse_pdb(std::string_view text,
                                 const std::optional<ResidueNameSet>& keep_residues,
                                 const std::optional<ResidueNameSet>& skip_residues);

}  // namespace vyr
