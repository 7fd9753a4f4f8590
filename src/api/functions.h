// The thirteen functions of the Python module as plain C++: text and plain values in, text out.
// Error values are thrown as vyr::Error, internal failures as vyr::Panic.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vyr::api {

using NameSet = std::set<std::string, std::less<>>;

// Both arguments are conformer JSON documents, and the result is the combined conformer as JSON.
std::string concat(std::string_view conformer_1_contents, std::string_view conformer_2_contents);
std::string conformer_to_pdb(std::string_view conformer_contents);
std::string conformer_to_sdf(std::string_view conformer_contents);
// amino_acids_to_drop holds unsigned indices that are passed unchanged to
// Conformer::drop_amino_acids.
std::string drop_amino_acids(std::string_view conformer_contents,
                             const std::vector<std::uint64_t>& amino_acids_to_drop);
std::string drop_residues(std::string_view conformer_contents,
                          const std::vector<std::uint64_t>& residues_to_drop);
// The insertion code is optional, and an empty optional is passed on as it stands.
std::string find_amino_acid(std::string_view conformer, std::int32_t amino_acid_seq_id,
                            std::optional<std::string_view> amino_acid_insertion_code);
// missing_atom_strictness is passed as text, not as an enum.
std::string formal_charge(std::string_view conformer_contents,
                          std::string_view missing_atom_strictness);
std::string fragment(std::string_view conformer_contents, std::string_view missing_atom_strictness,
                     std::uint64_t backbone_steps,
                     std::optional<std::uint64_t> terminal_fragment_sidechain_size);
std::string fragment_by_label(std::string_view conformer_contents,
                              std::string_view missing_atom_strictness);
std::string fragment_legacy(std::string_view conformer_contents, float bond_length_tolerance,
                            std::uint64_t backbone_steps,
                            std::optional<std::uint64_t> terminal_fragment_sidechain_size);
// NameSet uses std::less<>, so lookups can be made with a string_view without building a
// std::string. The result is a JSON array with one conformer per model.
std::string pdb_to_conformer(std::string_view pdb_contents,
                             const std::optional<NameSet>& keep_residues,
                             const std::optional<NameSet>& skip_residues);
std::string sdf_to_conformer(std::string_view sdf_contents);
// Takes the same residue filters as pdb_to_conformer but converts only the first conformer.
std::string pdb_to_trc(std::string_view pdb_contents, const std::optional<NameSet>& keep_residues,
                       const std::optional<NameSet>& skip_residues);

}  // namespace vyr::api
