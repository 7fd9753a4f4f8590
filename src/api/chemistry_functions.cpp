#include "api/functions.h"

#include <utility>

#include "base/panic.h"
#include "chemistry/bond_inference.h"
#include "chemistry/fragment.h"
#include "model/conformer.h"

namespace vyr::api {

std::string formal_charge(std::string_view, std::string_view) { panic("not implemented"); }
std::string fragment(std::string_view, std::string_view, std::uint64_t,
                     std::optional<std::uint64_t>) {
  panic("not implemented");
}
std::string fragment_by_label(std::string_view, std::string_view) { panic("not implemented"); }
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
