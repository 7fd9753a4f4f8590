// Cutting a structure into fragments: along each molecule's backbone, or at the bonds between
// atoms labelled "CA" and "C".
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "model/conformer.h"

namespace vyr {

// New fragments cut along the backbone of every molecule (connected component of the bonds,
// disulfide bonds left out): on the shortest bond path from the molecule's lowest to its highest
// atom, a carbon-carbon bond is cut every backbone_steps positions, and the last
// terminal_fragment_sidechain_size positions (5 when absent) stay uncut. Every atom of a molecule
// stands in exactly one fragment: a cut whose two sides stay joined (a ring bond) adds no fragment.
// Reads symbols, geometry and connectivity only; warns on standard error when there is more than
// one molecule.
std::vector<IndexList> fragment(const Conformer& conformer, std::uint64_t backbone_steps,
                                std::optional<std::uint64_t> terminal_fragment_sidechain_size);

// Sets the topology's fragments to the connected groups of bonded atoms left after cutting every
// bond between a "CA" and a "C" atom, and its fragment formal charges to zeros. Works under the
// V1 names and restores V0 afterwards.
void fragment_by_label(Conformer& conformer);

}  // namespace vyr
