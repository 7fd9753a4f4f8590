/*
 * Parses conformer JSON text into a Conformer, applies one edit to it and serializes the result
 * back to JSON. Each call works only on its own copy, so no state is shared between calls. Errors
 * from parsing or from the edit propagate to the caller unchanged.
 */
#include <utility>

#include "api/functions.h"
#include "model/conformer.h"

namespace vyr::api {

std::string concat(std::string_view conformer_1_contents, std::string_view conformer_2_contents) {
  Conformer first = Conformer::from_json(conformer_1_contents);
  Conformer second = Conformer::from_json(conformer_2_contents);
  // second is moved into first, so only first is serialized and second is not used afterwards.
  first.concat(std::move(second));
  return first.to_json();
}

std::string drop_amino_acids(std::string_view conformer_contents,
                             const std::vector<std::uint64_t>& amino_acids_to_drop) {
  Conformer conformer = Conformer::from_json(conformer_contents);
  conformer.drop_amino_acids(amino_acids_to_drop);
  return conformer.to_json();
}

std::string drop_residues(std::string_view conformer_contents,
                          const std::vector<std::uint64_t>& residues_to_drop) {
  Conformer conformer = Conformer::from_json(conformer_contents);
  conformer.drop_residues(residues_to_drop);
  return conformer.to_json();
}

std::string find_amino_acid(std::string_view conformer, std::int32_t amino_acid_seq_id,
                            std::optional<std::string_view> amino_acid_insertion_code) {
  Conformer document = Conformer::from_json(conformer);
  // Only the check matters here: the position found is not part of the result.
  document.find_amino_acid(amino_acid_seq_id, amino_acid_insertion_code);
  return document.to_json();
}

}  // namespace vyr::api
