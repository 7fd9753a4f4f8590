#include "api/functions.h"

#include "base/panic.h"
#include "formats/pdb_reader.h"
#include "formats/pdb_writer.h"
#include "model/conformer.h"

namespace vyr::api {

std::string conformer_to_pdb(std::string_view conformer_contents) {
  return write_pdb(Conformer::from_json(conformer_contents));
}
std::string conformer_to_sdf(std::string_view) { panic("not implemented"); }
std::string pdb_to_conformer(std::string_view pdb_contents,
                             const std::optional<NameSet>& keep_residues,
                             const std::optional<NameSet>& skip_residues) {
  return conformers_to_json(parse_pdb(pdb_contents, keep_residues, skip_residues));
}
std::string sdf_to_conformer(std::string_view) { panic("not implemented"); }
std::string pdb_to_trc(std::string_view, const std::optional<NameSet>&,
                       const std::optional<NameSet>&) {
  panic("not implemented");
}

}  // namespace vyr::api
