/*
 * Gives each of the thirteen functions declared in api/functions.h a body that ignores its
 * arguments and throws vyr::Panic with the text "not implemented". Because panic takes its file
 * and line as default arguments, each Panic records this file and the line of the call that threw
 * it.
 */
#include "api/functions.h"

#include "base/panic.h"

namespace vyr::api {

std::string concat(std::string_view, std::string_view) { panic("not implemented"); }
std::string conformer_to_pdb(std::string_view) { panic("not implemented"); }
std::string conformer_to_sdf(std::string_view) { panic("not implemented"); }
std::string drop_amino_acids(std::string_view, const std::vector<std::uint64_t>&) {
  panic("not implemented");
}
std::string drop_residues(std::string_view, const std::vector<std::uint64_t>&) {
  panic("not implemented");
}
std::string find_amino_acid(std::string_view, std::int32_t, std::optional<std::string_view>) {
  panic("not implemented");
}
std::string formal_charge(std::string_view, std::string_view) { panic("not implemented"); }
std::string fragment(std::string_view, std::string_view, std::uint64_t,
                     std::optional<std::uint64_t>) {
  panic("not implemented");
}
std::string fragment_by_label(std::string_view, std::string_view) { panic("not implemented"); }
std::string fragment_legacy(std::string_view, float, std::uint64_t, std::optional<std::uint64_t>) {
  panic("not implemented");
}
std::string pdb_to_conformer(std::string_view, const std::optional<NameSet>&,
                             const std::optional<NameSet>&) {
  panic("not implemented");
}
std::string sdf_to_conformer(std::string_view) { panic("not implemented"); }
std::string pdb_to_trc(std::string_view, const std::optional<NameSet>&,
                       const std::optional<NameSet>&) {
  panic("not implemented");
}

}  // namespace vyr::api
