/*
 * Converts between conformer JSON and PDB, SDF and TRC text. The readers yield a list of
 * conformers that is serialized as one JSON array, and the writers take a single conformer parsed
 * from JSON. pdb_to_trc chains pdb_to_conformer, a generic JSON parse and a single-conformer parse
 * before building the TRC document.
 */
#include "api/functions.h"

#include "base/panic.h"
#include "formats/pdb_reader.h"
#include "formats/pdb_writer.h"
#include "formats/sdf_reader.h"
#include "formats/sdf_writer.h"
#include "formats/trc.h"
#include "json/json_error.h"
#include "json/value.h"
#include "model/conformer.h"

namespace vyr::api {

std::string conformer_to_pdb(std::string_view conformer_contents) {
  return write_pdb(Conformer::from_json(conformer_contents));
}
std::string conformer_to_sdf(std::string_view conformer_contents) {
  return write_sdf(Conformer::from_json(conformer_contents));
}
std::string pdb_to_conformer(std::string_view pdb_contents,
                             const std::optional<NameSet>& keep_residues,
                             const std::optional<NameSet>& skip_residues) {
  return conformers_to_json(parse_pdb(pdb_contents, keep_residues, skip_residues));
}
std::string sdf_to_conformer(std::string_view sdf_contents) {
  return conformers_to_json(parse_sdf(sdf_contents));
}
std::string pdb_to_trc(std::string_view pdb_contents, const std::optional<NameSet>& keep_residues,
                       const std::optional<NameSet>& skip_residues) {
  // The first model goes through its JSON text and back, so that the TRC document sees the
  // conformer exactly as the document form carries it.
  JsonValue models = parse_json_value(pdb_to_conformer(pdb_contents, keep_residues, skip_residues));
  // conformers_to_json yields an array, so any other kind is an internal failure and panics rather
  // than becoming an error value.
  VYR_ASSERT(models.kind() == JsonValue::Kind::Array);
  // A PDB text with no models yields an empty array, which is reported as an error value.
  if (models.array().empty()) throw MessageError("No conformer data found in the array");
  Conformer first;
  try {
    // Only the front element is taken, so later models in the array are ignored.
    first = Conformer::from_json_value(std::move(models.array().front()));
  } catch (const JsonError& e) {
    // The JSON error is rewrapped so it reaches the caller as a MessageError that carries its
    // text.
    throw MessageError("Failed to deserialize Conformer: " + e.message());
  }
  return conformer_to_trc(std::move(first)).to_json();
}

}  // namespace vyr::api
