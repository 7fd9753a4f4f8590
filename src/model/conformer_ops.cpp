#include <utility>

#include "base/panic.h"
#include "model/amino_acid_error.h"
#include "model/atom_removal.h"
#include "model/conformer.h"

namespace vyr {
namespace {

// Marks the listed positions of a list of count entries; every position must be below count.
template <class Groups>
std::vector<bool> listed_positions(const Groups& groups, std::span<const std::uint64_t> positions) {
  std::vector<bool> listed(groups.size(), false);
  for (std::uint64_t p : positions) {
    at(groups, p);
    listed[p] = true;
  }
  return listed;
}

// Removes the entries at the listed positions; a shorter list loses only those it has.
template <class T>
void remove_listed_positions(std::vector<T>& list, const std::vector<bool>& listed) {
  std::size_t out = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i < listed.size() && listed[i]) continue;
    if (out != i) list[out] = std::move(list[i]);
    ++out;
  }
  list.resize(out);
}

template <class T>
void remove_listed_positions(OptList<T>& list, const std::vector<bool>& listed) {
  if (list) remove_listed_positions(*list, listed);
}

void filter_and_renumber(OptList<IndexList>& lists, const AtomRemoval& removal) {
  if (!lists) return;
  for (IndexList& atoms : *lists) removal.filter_and_renumber(atoms);
}

// Removes the groups at the listed positions of groups (the conformer's amino acids or
// residues) with their atoms, and brings every atom-index list of the document to the new
// numbering. Returns the listed positions for the caller's parallel lists.
std::vector<bool> drop_groups(Conformer& c, std::vector<IndexList>& groups,
                              std::span<const std::uint64_t> positions) {
  // Checks every position before anything changes.
  std::vector<bool> listed = listed_positions(groups, positions);
  IndexList atoms;
  for (std::uint64_t p : positions) atoms.insert(atoms.end(), groups[p].begin(), groups[p].end());
  const AtomRemoval removal(atoms, c.topology.symbols.size());
  drop_atoms(c.topology, removal);
  remove_listed_positions(groups, listed);
  // A kept group or subunit that shared an atom with a dropped group loses that atom rather
  // than pointing at whichever atom takes its index.
  filter_and_renumber(c.amino_acids, removal);
  filter_and_renumber(c.residues, removal);
  filter_and_renumber(c.subunits, removal);
  return listed;
}

template <class T>
void append_or_take(OptList<T>& first, OptList<T>&& second) {
  if (!second) return;
  if (!first) {
    first = std::move(second);
    return;
  }
  first->insert(first->end(), std::make_move_iterator(second->begin()),
                std::make_move_iterator(second->end()));
}

void shift_atom_lists(OptList<IndexList>& lists, std::uint32_t offset) {
  if (!lists) return;
  for (IndexList& atoms : *lists) {
    for (std::uint32_t& a : atoms) a += offset;
  }
}

}  // namespace

std::optional<std::size_t> Conformer::find_amino_acid(
    std::int32_t seq_id, std::optional<std::string_view> insertion_code) const {
  if (!amino_acid_seq_ids) return std::nullopt;
  const OptList<std::string>& codes = amino_acid_insertion_codes;
  std::optional<std::size_t> found;
  std::size_t matches = 0;
  for (std::size_t i = 0; i < amino_acid_seq_ids->size(); ++i) {
    if ((*amino_acid_seq_ids)[i] != seq_id) continue;
    bool keep;
    if (insertion_code) {
      keep = codes && at(*codes, i) == *insertion_code;
    } else {
      keep = !codes || at(*codes, i).empty();
    }
    if (!keep) continue;
    if (!found) found = i;
    ++matches;
  }
  if (matches > 1) {
    throw AminoAcidError::DuplicateAminoAcid(
        seq_id, insertion_code ? std::optional<std::string>(*insertion_code) : std::nullopt);
  }
  return found;
}

void Conformer::drop_amino_acids(std::span<const std::uint64_t> positions) {
  if (!amino_acids) return;
  const std::vector<bool> listed = drop_groups(*this, *amino_acids, positions);
  remove_listed_positions(amino_acid_seq, listed);
  remove_listed_positions(amino_acid_seq_ids, listed);
  remove_listed_positions(amino_acid_insertion_codes, listed);
  remove_listed_positions(amino_acid_labels, listed);
}

void Conformer::drop_residues(std::span<const std::uint64_t> positions) {
  if (!residues) return;
  const std::vector<bool> listed = drop_groups(*this, *residues, positions);
  remove_listed_positions(residue_seq, listed);
  remove_listed_positions(residue_seq_ids, listed);
  remove_listed_positions(residue_insertion_codes, listed);
  remove_listed_positions(residue_labels, listed);
}

void Conformer::concat(Conformer&& other) {
  const auto offset = static_cast<std::uint32_t>(topology.symbols.size());
  // Joins the topologies' alts too.
  topology.concat(std::move(other.topology));

  shift_atom_lists(other.amino_acids, offset);
  append_or_take(amino_acids, std::move(other.amino_acids));
  append_or_take(amino_acid_seq, std::move(other.amino_acid_seq));
  append_or_take(amino_acid_seq_ids, std::move(other.amino_acid_seq_ids));
  append_or_take(amino_acid_insertion_codes, std::move(other.amino_acid_insertion_codes));
  append_or_take(amino_acid_labels, std::move(other.amino_acid_labels));
  shift_atom_lists(other.residues, offset);
  append_or_take(residues, std::move(other.residues));
  append_or_take(residue_seq, std::move(other.residue_seq));
  append_or_take(residue_seq_ids, std::move(other.residue_seq_ids));
  append_or_take(residue_insertion_codes, std::move(other.residue_insertion_codes));
  append_or_take(residue_labels, std::move(other.residue_labels));
  shift_atom_lists(other.subunits, offset);
  append_or_take(subunits, std::move(other.subunits));
  // The second document's interactions and pockets refer to its own groups and are dropped.
}

}  // namespace vyr
