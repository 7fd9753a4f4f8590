// Bonds inferred from interatomic distances with a table of known bond lengths per element pair.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/conformer.h"

namespace vyr {

struct BondLengthRange {
  float minimum = 0;
  std::uint8_t order = 0;  // 1, 2, 3 or 255 (aromatic)
  float maximum = 0;
};

struct BondLengthRow {
  Element first;
  Element second;
  std::vector<BondLengthRange> ranges;
};

class BondLengthTable {
 public:
  BondLengthTable();

  const std::vector<BondLengthRow>& rows() const { return rows_; }

  // The row that serves the pair in either order, if any, and its position (-1 for none).
  const BondLengthRow* row(Element a, Element b) const {
    const std::int16_t r = row_index(a, b);
    return r < 0 ? nullptr : &rows_[static_cast<std::size_t>(r)];
  }
  std::int16_t row_index(Element a, Element b) const {
    return row_of_[a.atomic_number()][b.atomic_number()];
  }

  // The order for distance d widened by tolerance t, 0 meaning no bond, as it always is for a
  // pair without a row. Overlapping ranges give the higher order (aromatic ranks highest), and a
  // distance shorter than every range gets the row's highest order.
  std::uint8_t bond_order(Element a, Element b, float d, float t) const;

  // The longest maximum of any range: beyond it, plus a positive tolerance, nothing bonds.
  float longest() const { return longest_; }

 private:
  std::vector<BondLengthRow> rows_;
  std::array<std::array<std::int16_t, Element::count + 1>, Element::count + 1> row_of_;
  float longest_ = 0;
};

// One atom as the inference reads it.
struct AtomRecord {
  Element element;
  float x = 0;
  float y = 0;
  float z = 0;
};

// The atoms that both symbols and geometry cover; an atom whose coordinate triple is cut short
// is an internal failure.
std::vector<AtomRecord> atom_records(const Topology& topology);

// The bond (smaller index, larger index, order) between atoms a and b, or nothing when their
// distance gives order 0. An index without a record is an internal failure.
std::optional<Bond> guess_bond(std::span<const AtomRecord> atoms, const BondLengthTable& table,
                               float tolerance, std::uint32_t a, std::uint32_t b);

// A new bond list from every pair of atoms that share a fragment, sorted by atom pair, each pair
// once, with aromatic bonds written as alternating double and single bonds along the list. A
// topology without fragments is an internal failure ("must be fragmented"). The topology is not
// changed.
std::vector<Bond> perceive_bonds_by_distance(const Topology& topology, float tolerance);

// The same result by measuring every pair of every fragment; kept for checking the spatial
// search against.
std::vector<Bond> perceive_bonds_by_distance_all_pairs(const Topology& topology,
                                                       float tolerance);

}  // namespace vyr
