#include "api/functions.h"

#include "base/panic.h"

namespace vyr::api {

std::string formal_charge(std::string_view, std::string_view) { panic("not implemented"); }
std::string fragment(std::string_view, std::string_view, std::uint64_t,
                     std::optional<std::uint64_t>) {
  panic("not implemented");
}
std::string fragment_by_label(std::string_view, std::string_view) { panic("not implemented"); }
std::string fragment_legacy(std::string_view, float, std::uint64_t, std::optional<std::uint64_t>) {
  panic("not implemented");
}

}  // namespace vyr::api
