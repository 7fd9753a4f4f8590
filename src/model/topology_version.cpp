/*
 * Resolves and switches a topology between two naming versions. V0 keeps charges, labels and
 * fragment charges in atom_charges, atom_labels and fragment_charges, and V1 keeps them in
 * formal_charges, labels and fragment_formal_charges.
 */
#include <utility>

#include "model/conformer.h"

namespace vyr {

TopologyVersion Topology::resolved_version() const {
  if (version) return *version;
  // Without an explicit version, any V1-named list present resolves to V1.
  if (formal_charges || labels || fragment_formal_charges) return TopologyVersion::V1;
  return TopologyVersion::V0;
}

bool Topology::to_v1() {
  version = resolved_version();
  if (*version == TopologyVersion::V1) return true;
  version = TopologyVersion::V1;
  // std::exchange moves each list and leaves its old name empty.
  formal_charges = std::exchange(atom_charges, std::nullopt);
  labels = std::exchange(atom_labels, std::nullopt);
  fragment_formal_charges = std::exchange(fragment_charges, std::nullopt);
  return false;
}

bool Topology::to_v0() {
  version = resolved_version();
  if (*version == TopologyVersion::V0) return false;
  version = TopologyVersion::V0;
  atom_charges = std::exchange(formal_charges, std::nullopt);
  atom_labels = std::exchange(labels, std::nullopt);
  fragment_charges = std::exchange(fragment_formal_charges, std::nullopt);
  return true;
}

Topology Topology::v1_copy() const {
  Topology copy = *this;
  copy.to_v1();
  return copy;
}

}  // namespace vyr
