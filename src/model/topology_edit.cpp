/*
 * Edits topologies by removing atoms and by joining two topologies, keeping every per-atom, bond,
 * per-fragment and alt list aligned with the atoms. AtomRemoval precomputes each surviving atom's
 * new index, and drop_atoms applies it to every list. Both edits switch to V1 names with to_v1 and
 * call to_v0 afterwards only if the topology was not V1 before, so the body handles one set of
 * fields. Fragment formal charges are kept consistent, either by subtracting the charges of
 * removed atoms or by summing them fresh in compute_fragment_formal_charges.
 */
#include <cmath>
#include <utility>

#include "base/panic.h"
#include "model/atom_removal.h"
#include "model/conformer.h"

namespace vyr {

// Indices at or beyond atom_count go to beyond_, sorted and de-duplicated, instead of into the
// table. The second pass gives each kept atom its index minus the number of removed atoms before
// it. For example, removing 1 and 3 of 5 atoms maps 0, 2, 4 to 0, 1, 2.
AtomRemoval::AtomRemoval(std::span<const std::uint32_t> atoms, std::size_t atom_count)
    : atom_count_(atom_count), new_index_(atom_count, 0) {
  for (std::uint32_t a : atoms) {
    if (a < atom_count_) {
      new_index_[a] = kRemoved;
    } else {
      beyond_.push_back(a);
    }
  }
  std::sort(beyond_.begin(), beyond_.end());
  beyond_.erase(std::unique(beyond_.begin(), beyond_.end()), beyond_.end());
  std::uint32_t removed = 0;
  for (std::size_t x = 0; x < atom_count_; ++x) {
    if (new_index_[x] == kRemoved) {
      ++removed;
    } else {
      new_index_[x] = static_cast<std::uint32_t>(x) - removed;
    }
  }
  removed_in_range_ = removed;
}

// Compacts in place and keeps order. For example, with atoms 1 and 3 removed from 5, {0, 3, 4}
// becomes {0, 2}.
void AtomRemoval::filter_and_renumber(IndexList& atoms) const {
  std::size_t out = 0;
  for (std::uint32_t a : atoms) {
    if (!removes(a)) atoms[out++] = renumbered(a);
  }
  atoms.resize(out);
}

namespace {

// Adds through uint32_t so that overflow wraps modulo 2^32 rather than being signed overflow.
constexpr std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

constexpr std::int32_t wrapping_sub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

std::vector<std::int32_t> sum_charges_by_fragment(const std::vector<IndexList>& fragments,
                                                  const std::vector<std::int32_t>& charges) {
  std::vector<std::int32_t> sums;
  sums.reserve(fragments.size());
  for (const IndexList& fragment : fragments) {
    std::int32_t sum = 0;
    for (std::uint32_t atom : fragment) sum = wrapping_add(sum, at(charges, atom));
    sums.push_back(sum);
  }
  return sums;
}

// Entry i goes with fragment i; a list longer than the fragments is corrupt.
template <class T>
void keep_nonempty_fragment_entries(OptList<T>& list, const std::vector<IndexList>& fragments) {
  if (!list) return;
  std::size_t out = 0;
  // Depends on the fragments having already been filtered, since only fragments left empty lose
  // their entry.
  for (std::size_t i = 0; i < list->size(); ++i) {
    if (!at(fragments, i).empty()) (*list)[out++] = (*list)[i];
  }
  list->resize(out);
}

// First's entries, then the second's; a side without the list contributes fillers so that the
// result still lines up with the joined items. Absent when neither side has it.
template <class T>
void join_lists(OptList<T>& first, OptList<T>&& second, std::size_t first_count,
                std::size_t second_count, const T& filler) {
  // For example, when first is absent with 3 items and second holds [a, b], the result is three
  // fillers followed by a, b.
  if (!first && !second) return;
  if (!first) first.emplace(first_count, filler);
  if (second) {
    first->insert(first->end(), std::make_move_iterator(second->begin()),
                  std::make_move_iterator(second->end()));
  } else {
    first->insert(first->end(), second_count, filler);
  }
}

void shift_atom_list(IndexList& atoms, std::uint32_t offset) {
  for (std::uint32_t& a : atoms) a += offset;
}

}  // namespace

void drop_atoms(Topology& t, const AtomRemoval& removal) {
  const bool was_v1 = t.to_v1();

  if (t.fragments) {
    std::vector<IndexList>& fragments = *t.fragments;
    // Charges are subtracted before the fragment is renumbered, because removes must be asked with
    // the old atom indices.
    const bool adjust_charges = t.fragment_formal_charges && t.formal_charges;
    for (std::size_t i = 0; i < fragments.size(); ++i) {
      IndexList& fragment = fragments[i];
      if (adjust_charges) {
        std::int32_t removed_charge = 0;
        for (std::uint32_t atom : fragment) {
          if (removal.removes(atom)) {
            removed_charge = wrapping_add(removed_charge, at(*t.formal_charges, atom));
          }
        }
        std::int32_t& entry = at(*t.fragment_formal_charges, i);
        entry = wrapping_sub(entry, removed_charge);
      }
      removal.filter_and_renumber(fragment);
    }
    keep_nonempty_fragment_entries(t.fragment_formal_charges, fragments);
    keep_nonempty_fragment_entries(t.fragment_multiplicities, fragments);
    // Nothing checks this list's length, so entries past the fragments are kept rather than
    // treated as corrupt.
    if (t.fragment_partial_charges) {
      std::vector<float>& list = *t.fragment_partial_charges;
      std::size_t out = 0;
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (i >= fragments.size() || !fragments[i].empty()) list[out++] = list[i];
      }
      list.resize(out);
    }
    // Empty fragments are erased only after every per-fragment list has been filtered, since those
    // filters find empty fragments by position.
    std::erase_if(fragments, [](const IndexList& f) { return f.empty(); });
  }

  removal.filter_per_atom(t.symbols);
  removal.filter_per_atom(t.geometry, 3);
  // Velocities share the geometry's layout: x, y, z per atom.
  if (t.velocities) removal.filter_per_atom(*t.velocities, 3);
  if (t.formal_charges) removal.filter_per_atom(*t.formal_charges);
  // Partial charges were assigned to the whole system and do not survive losing atoms.
  t.partial_charges.reset();
  if (t.labels) removal.filter_per_atom(*t.labels);

  if (t.connectivity) {
    // Bonds touching a removed atom go first, so renumbered is only applied to kept atoms.
    std::erase_if(*t.connectivity, [&](const Bond& b) {
      return removal.removes(b.first) || removal.removes(b.second);
    });
    for (Bond& b : *t.connectivity) {
      b.first = removal.renumbered(b.first);
      b.second = removal.renumbered(b.second);
    }
  }

  // An alt entry names atoms too: it goes with its atom, and its list loses the removed ones.
  if (t.alts) {
    std::erase_if(*t.alts, [&](const Alt& alt) { return removal.removes(alt.atom); });
    for (Alt& alt : *t.alts) {
      alt.atom = removal.renumbered(alt.atom);
      removal.filter_and_renumber(alt.atoms);
    }
  }

  if (!was_v1) t.to_v0();
}

// The removal is built against the current atom count, so any listed index at or beyond it lands
// in the beyond list.
void Topology::drop_atoms(std::span<const std::uint32_t> atoms) {
  vyr::drop_atoms(*this, AtomRemoval(atoms, symbols.size()));
}

void Topology::concat(Topology&& other) {
  const bool was_v1 = to_v1();
  other.to_v1();
  const std::size_t p = symbols.size();
  const std::size_t q = other.symbols.size();
  const auto offset = static_cast<std::uint32_t>(p);

  symbols.insert(symbols.end(), other.symbols.begin(), other.symbols.end());
  geometry.insert(geometry.end(), other.geometry.begin(), other.geometry.end());
  // Velocities hold three values per atom, so the fillers are 3p and 3q zeros.
  join_lists(velocities, std::move(other.velocities), 3 * p, 3 * q, 0.0f);
  join_lists(formal_charges, std::move(other.formal_charges), p, q, std::int32_t{0});
  join_lists(partial_charges, std::move(other.partial_charges), p, q, 0.0f);
  join_lists(labels, std::move(other.labels), p, q, std::string());

  // Shifting by the first topology's atom count points the second topology's bonds at their new
  // places. For example, with p = 5, bond 0–1 becomes 5–6.
  if (other.connectivity) {
    for (Bond& b : *other.connectivity) {
      b.first += offset;
      b.second += offset;
    }
    if (connectivity) {
      connectivity->insert(connectivity->end(), other.connectivity->begin(),
                           other.connectivity->end());
    } else {
      connectivity = std::move(other.connectivity);
    }
  }

  std::vector<IndexList> second_fragments;
  if (other.fragments) {
    second_fragments = std::move(*other.fragments);
    for (IndexList& f : second_fragments) shift_atom_list(f, offset);
  } else {
    IndexList all(q);
    for (std::size_t i = 0; i < q; ++i) all[i] = offset + static_cast<std::uint32_t>(i);
    second_fragments.push_back(std::move(all));
  }
  const std::size_t k1 = fragments ? fragments->size() : 1;
  const std::size_t k2 = second_fragments.size();
  join_lists(fragment_formal_charges, std::move(other.fragment_formal_charges), k1, k2,
             std::int32_t{0});
  join_lists(fragment_partial_charges, std::move(other.fragment_partial_charges), k1, k2, 0.0f);
  join_lists(fragment_multiplicities, std::move(other.fragment_multiplicities), k1, k2,
             std::uint8_t{1});
  // The first side's implicit single fragment is made explicit here, matching the k1 of 1 used for
  // its fillers.
  if (!fragments) {
    IndexList all(p);
    for (std::size_t i = 0; i < p; ++i) all[i] = static_cast<std::uint32_t>(i);
    fragments.emplace();
    fragments->push_back(std::move(all));
  }
  fragments->insert(fragments->end(), std::make_move_iterator(second_fragments.begin()),
                    std::make_move_iterator(second_fragments.end()));

  if (other.alts) {
    for (Alt& alt : *other.alts) {
      alt.atom += offset;
      shift_atom_list(alt.atoms, offset);
    }
    if (alts) {
      alts->insert(alts->end(), std::make_move_iterator(other.alts->begin()),
                   std::make_move_iterator(other.alts->end()));
    } else {
      alts = std::move(other.alts);
    }
  }

  if (!was_v1) to_v0();
}

OptList<std::int32_t> Topology::compute_fragment_formal_charges() const {
  // Read under the V1 names without copying the topology.
  const OptList<std::int32_t>& charges =
      resolved_version() == TopologyVersion::V1 ? formal_charges : atom_charges;
  // Returns nothing when there are no fragments or no charges. Each fragment's sum wraps, like the
  // subtraction in drop_atoms.
  if (!fragments || !charges) return std::nullopt;
  return sum_charges_by_fragment(*fragments, *charges);
}

void Topology::update_fragment_formal_charges() {
  const bool was_v1 = to_v1();
  fragment_formal_charges = compute_fragment_formal_charges();
  if (!was_v1) to_v0();
}

float Topology::distance(std::uint32_t a, std::uint32_t b) const {
  const std::size_t ia = 3 * std::size_t{a};
  const std::size_t ib = 3 * std::size_t{b};
  // Read in a fixed order so that the first coordinate out of range is the one reported.
  const float ax = at(geometry, ia);
  const float bx = at(geometry, ib);
  const float ay = at(geometry, ia + 1);
  const float by = at(geometry, ib + 1);
  const float az = at(geometry, ia + 2);
  const float bz = at(geometry, ib + 2);
  const float dx = ax - bx;
  const float dy = ay - by;
  const float dz = az - bz;
  const float dx2 = dx * dx;
  const float dy2 = dy * dy;
  const float dz2 = dz * dz;
  // Sums the squares as (dx² + dy²) + dz² in this order. Float addition is not associative, so
  // reordering can change the last bit.
  return std::sqrt((dx2 + dy2) + dz2);
}

}  // namespace vyr
