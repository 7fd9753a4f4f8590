#include "api/functions.h"

#include <utility>

#include "base/panic.h"
#include "chemistry/bond_inference.h"
#include "chemistry/bond_perception.h"
#include "chemistry/formal_charge.h"
#include "chemistry/fragment.h"
#include "model/conformer.h"

namespace vyr::api {

namespace {

// The argument is the level's name without quotes; read as a JSON string it has escapes decoded
// and positions counted from the added opening quote.
MissingAtomStrictness read_strictness(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '"';
  quoted += text;
  quoted += '"';
  return MissingAtomStrictness::from_json(quoted);
}

}  // namespace

std::string formal_charge(std::string_view conformer_contents,
                          std::string_view missing_atom_strictness) {
  Conformer conformer = Conformer::from_json(conformer_contents);
  const MissingAtomStrictness strictness = read_strictness(missing_atom_strictness);
  perceive_bonds(conformer, strictness);
  set_formal_charges(conformer);
  conformer.topology.update_fragment_formal_charges();
  return conformer.to_json();
}

std::string fragment(std::string_view conformer_contents, std::string_view missing_atom_strictness,
                     std::uint64_t backbone_steps,
                     std::optional<std::uint64_t> terminal_fragment_sidechain_size) {
  Conformer conformer = Conformer::from_json(conformer_contents);
  const MissingAtomStrictness strictness = read_strictness(missing_atom_strictness);
  perceive_bonds(conformer, strictness);
  conformer.topology.fragments =
      vyr::fragment(conformer, backbone_steps, terminal_fragment_sidechain_size);
  // No charges are computed here: the sums come from the charges the document holds.
  conformer.topology.update_fragment_formal_charges();
  return conformer.to_json();
}

std::string fragment_by_label(std::string_view conformer_contents,
                              std::string_view missing_atom_strictness) {
  Conformer conformer = Conformer::from_json(conformer_contents);
  const MissingAtomStrictness strictness = read_strictness(missing_atom_strictness);
  perceive_bonds(conformer, strictness);
  set_formal_charges(conformer);
  vyr::fragment_by_label(conformer);
  conformer.topology.update_fragment_formal_charges();
  VYR_ASSERT(conformer.is_valid());
  return conformer.to_json();
}

std::string fragment_legacy(std::string_view conformer_contents, float bond_length_tolerance,
                            std::uint64_t backbone_steps,
                            std::optional<std::uint64_t> terminal_fragment_sidechain_size) {
  Conformer conformer = Conformer::from_json(conformer_contents);
  Topology& t = conformer.topology;
  t.connectivity = perceive_bonds_by_distance(t, bond_length_tolerance);
  t.fragments = vyr::fragment(conformer, backbone_steps, terminal_fragment_sidechain_size);
  // The sums go under the name of the topology's own version, as every other step stores
  // them; the version itself is left as it was.
  OptList<std::int32_t> sums = t.compute_fragment_formal_charges();
  if (t.resolved_version() == TopologyVersion::V0) {
    t.fragment_charges = std::move(sums);
  } else {
    t.fragment_formal_charges = std::move(sums);
  }
  return conformer.to_json();
}

}  // namespace vyr::api
