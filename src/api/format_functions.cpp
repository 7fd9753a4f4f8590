#include "api/functions.h"

#include "base/panic.h"

namespace vyr::api {

std::string conformer_to_pdb(std::string_view) { panic("not implemented"); }
std::string conformer_to_sdf(std::string_view) { panic("not implemented"); }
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
