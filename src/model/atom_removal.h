// A set of atoms being removed from a document and the renumbering of the atoms that stay.
// Shared by the topology and conformer edits so that every atom-index list of a document is
// brought to the same new numbering.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/conformer.h"

namespace vyr {

class AtomRemoval {
 public:
  // Indices may repeat and may lie at or beyond atom_count: those remove no atom but still
  // count in the shift of larger indices. Linear in atom_count and the list, plus a sort of
  // the out-of-range indices only.
  AtomRemoval(std::span<const std::uint32_t> atoms, std::size_t atom_count);

  bool removes(std::uint64_t x) const {
    if (x < atom_count_) return new_index_[x] == kRemoved;
    return std::binary_search(beyond_.begin(), beyond_.end(), x);
  }
  // x minus the number of removed atoms below x; meaningful for atoms that stay.
  std::uint32_t renumbered(std::uint32_t x) const {
    if (x < atom_count_) return new_index_[x];
    auto below = std::lower_bound(beyond_.begin(), beyond_.end(), x) - beyond_.begin();
    return x - removed_in_range_ - static_cast<std::uint32_t>(below);
  }

  // Keeps the entries of a per-atom list whose position is not removed.
  template <class T>
  void filter_per_atom(std::vector<T>& list, std::size_t entries_per_atom = 1) const {
    std::size_t out = 0;
    for (std::size_t k = 0; k < list.size(); ++k) {
      if (removes(k / entries_per_atom)) continue;
      if (out != k) list[out] = std::move(list[k]);
      ++out;
    }
    list.resize(out);
  }
  // Drops the removed atoms from an atom-index list and renumbers the rest, keeping order.
  void filter_and_renumber(IndexList& atoms) const;

 private:
  static constexpr std::uint32_t kRemoved = UINT32_MAX;

  std::size_t atom_count_;
  // For x below atom_count_: the new index, or kRemoved.
  std::vector<std::uint32_t> new_index_;
  std::uint32_t removed_in_range_ = 0;
  // Sorted distinct removed indices at or beyond atom_count_.
  std::vector<std::uint32_t> beyond_;
};

// The topology side of removing atoms; conformer edits call it with their own removal set.
void drop_atoms(Topology& topology, const AtomRemoval& removal);

}  // namespace vyr
