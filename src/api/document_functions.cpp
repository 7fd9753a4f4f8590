#include "api/functions.h"

#include "base/panic.h"

namespace vyr::api {

std::string concat(std::string_view, std::string_view) { panic("not implemented"); }
std::string drop_amino_acids(std::string_view, const std::vector<std::uint64_t>&) {
  panic("not implemented");
}
std::string drop_residues(std::string_view, const std::vector<std::uint64_t>&) {
  panic("not implemented");
}
std::string find_amino_acid(std::string_view, std::int32_t, std::optional<std::string_view>) {
  panic("not implemented");
}

}  // namespace vyr::api
