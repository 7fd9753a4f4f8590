#include "chemistry/bond_inference.h"

#include <algorithm>
#include <cmath>

#include "base/panic.h"
#include "chemistry/graph.h"

namespace vyr {

namespace {

using E = Element;
constexpr std::uint8_t kAromatic = 255;

// Fragments below this many atoms are measured pair by pair; the cell search pays off above it.
constexpr std::size_t kCellSearchMinAtoms = 48;

}  // namespace

BondLengthTable::BondLengthTable() {
  // clang-format off
  rows_ = {
      {E::C, E::Br, {{1.789f, 1, 1.95f}}},
      {E::C, E::C, {{1.37f, 1, 1.725f}, {1.243f, 2, 1.382f}, {1.187f, 3, 1.268f},
                    {1.37f, kAromatic, 1.432f}}},
      {E::C, E::Ca, {{2.295f, 3, 2.305f}}},
      {E::C, E::Cl, {{1.612f, 1, 1.813f}}},
      {E::C, E::F, {{1.262f, 1, 1.401f}}},
      {E::C, E::H, {{0.931f, 1, 1.14f}}},
      {E::C, E::I, {{1.992f, 1, 2.157f}}},
      {E::C, E::N, {{1.347f, 1, 1.569f}, {1.207f, 2, 1.332f}, {1.14f, 3, 1.177f},
                    {1.328f, kAromatic, 1.35f}}},
      {E::C, E::O, {{1.32f, 1, 1.5f}, {1.146f, 2, 1.272f}, {1.128f, 3, 1.145f}}},
      {E::C, E::P, {{1.858f, 1, 1.858f}, {1.673f, 2, 1.673f}, {1.542f, 3, 1.562f}}},
      {E::C, E::S, {{1.714f, 1, 1.863f}, {1.553f, 2, 1.647f}, {1.478f, 3, 1.535f}}},
      {E::C, E::Se, {{1.855f, 1, 1.959f}, {1.676f, 2, 1.709f}}},
      {E::C, E::Si, {{1.722f, 1, 1.848f}}},
      {E::Ca, E::H, {{2.0f, 1, 2.005f}}},
      {E::Ca, E::O, {{1.81f, 1, 1.976f}}},
      {E::Ca, E::S, {{2.25f, 2, 2.35f}}},
      {E::Cl, E::Cl, {{1.9879f, 1, 1.9879f}}},
      {E::Cl, E::S, {{1.975f, 1, 2.07f}}},
      {E::F, E::F, {{1.322f, 1, 1.412f}}},
      {E::F, E::S, {{1.53f, 1, 1.643f}}},
      {E::F, E::O, {{1.421f, 1, 1.421f}}},
      {E::F, E::Cl, {{1.597f, 1, 1.713f}}},
      {E::Fe, E::N, {{1.98f, 1, 2.64f}}},
      {E::H, E::Cl, {{1.275f, 1, 1.321f}}},
      {E::H, E::F, {{0.917f, 1, 1.014f}}},
      {E::H, E::H, {{0.741f, 1, 0.741f}}},
      {E::H, E::P, {{1.399f, 1, 1.399f}}},
      {E::N, E::Ca, {{2.295f, 1, 2.305f}}},
      {E::N, E::Cl, {{1.611f, 1, 1.975f}}},
      {E::N, E::F, {{1.317f, 1, 1.512f}}},
      {E::N, E::H, {{0.836f, 1, 1.09f}}},
      {E::N, E::N, {{1.181f, 1, 1.864f}, {1.139f, 2, 1.252f}, {1.098f, 3, 1.133f},
                    {1.332f, kAromatic, 1.332f}}},
      {E::N, E::O, {{1.184f, 1, 1.507f}, {1.066f, 2, 1.258f}}},
      {E::N, E::P, {{1.481f, 3, 1.501f}}},
      {E::N, E::S, {{1.44f, 1, 1.719f}, {1.448f, 3, 1.448f}}},
      {E::O, E::Cl, {{1.641f, 1, 1.704f}, {1.404f, 2, 1.414f}}},
      {E::O, E::H, {{0.912f, 1, 1.033f}}},
      {E::O, E::O, {{1.116f, 1, 1.516f}, {1.2f, 2, 1.208f}}},
      {E::O, E::S, {{1.405f, 2, 1.5f}}},
      {E::O, E::P, {{1.54f, 1, 1.54f}, {1.436f, 2, 1.512f}}},
      {E::S, E::H, {{1.322f, 1, 1.4f}}},
      {E::S, E::S, {{1.89f, 1, 2.155f}, {1.825f, 2, 1.898f}}},
  };
  // clang-format on
  for (auto& line : row_of_) line.fill(-1);
  // Filled backwards so that the first row of a pair wins.
  for (std::size_t r = rows_.size(); r-- > 0;) {
    const auto a = rows_[r].first.atomic_number();
    const auto b = rows_[r].second.atomic_number();
    row_of_[a][b] = static_cast<std::int16_t>(r);
    row_of_[b][a] = static_cast<std::int16_t>(r);
    for (const BondLengthRange& range : rows_[r].ranges) {
      longest_ = std::max(longest_, range.maximum);
    }
  }
}

std::uint8_t BondLengthTable::bond_order(Element a, Element b, float d, float t) const {
  const BondLengthRow* r = row(a, b);
  if (!r) return 0;
  const float low = d + t;
  const float high = d - t;
  bool matched = false;
  std::uint8_t best = 0;
  for (const BondLengthRange& range : r->ranges) {
    if (low >= range.minimum && high <= range.maximum) {
      matched = true;
      best = std::max(best, range.order);
    }
  }
  if (matched) return best;
  // Shorter than the ranges allow: still a bond, of the highest order that starts beyond d.
  for (const BondLengthRange& range : r->ranges) {
    if (range.minimum >= d) best = std::max(best, range.order);
  }
  return best;
}

std::vector<AtomRecord> atom_records(const Topology& topology) {
  const std::uint32_t count = covered_atom_count(topology);
  std::vector<AtomRecord> atoms(count);
  const float* g = topology.geometry.data();
  for (std::uint32_t i = 0; i < count; ++i) {
    atoms[i] = {topology.symbols[i], g[3 * std::size_t{i}], g[3 * std::size_t{i} + 1],
                g[3 * std::size_t{i} + 2]};
  }
  return atoms;
}

std::optional<Bond> guess_bond(std::span<const AtomRecord> atoms, const BondLengthTable& table,
                               float tolerance, std::uint32_t a, std::uint32_t b) {
  const AtomRecord& ra = at(atoms, a);
  const AtomRecord& rb = at(atoms, b);
  const float dx = ra.x - rb.x;
  const float dy = ra.y - rb.y;
  const float dz = ra.z - rb.z;
  const float dx2 = dx * dx;
  const float dy2 = dy * dy;
  const float dz2 = dz * dz;
  const float d = std::sqrt((dx2 + dy2) + dz2);
  const std::uint8_t order = table.bond_order(ra.element, rb.element, d, tolerance);
  if (order == 0) return std::nullopt;
  return Bond{std::min(a, b), std::max(a, b), order};
}

namespace {

// Rules out pairs that cannot bond before the square root and the table: beyond its row's longest
// range maximum plus a positive tolerance, a pair's widened ranges match nothing and none of its
// ranges starts that far out, so its order is 0. The squared distance is summed exactly as
// guess_bond sums it, and the margins dwarf the rounding of single-precision distances and sums.
// Pairs without a row never bond, so they are ruled out at once.
class ReachFilter {
 public:
  ReachFilter(const BondLengthTable& table, float tolerance) : table_(table) {
    const bool finite = std::isfinite(tolerance);
    for (const BondLengthRow& row : table.rows()) {
      float longest = 0;
      for (const BondLengthRange& range : row.ranges) longest = std::max(longest, range.maximum);
      const auto limit = static_cast<float>(
          (double{longest} + std::max(0.0, double{tolerance})) * 1.001 + 0.001);
      limit2_.push_back(finite ? limit * limit : INFINITY);
    }
  }

  bool out_of_reach(const AtomRecord& a, const AtomRecord& b) const {
    const std::int16_t row = table_.row_index(a.element, b.element);
    if (row < 0) return true;
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    const float dx2 = dx * dx;
    const float dy2 = dy * dy;
    const float dz2 = dz * dz;
    return (dx2 + dy2) + dz2 > limit2_[static_cast<std::size_t>(row)];
  }

 private:
  const BondLengthTable& table_;
  std::vector<float> limit2_;
};

// Every pair of the fragment in list order, so that an atom without a record fails on the first
// pair that names it.
void all_pairs(std::span<const AtomRecord> atoms, const BondLengthTable& table, float tolerance,
               const ReachFilter* filter, const IndexList& fragment, std::vector<Bond>& out) {
  const std::size_t n = atoms.size();
  for (std::size_t j = 0; j < fragment.size(); ++j) {
    const std::uint32_t a = fragment[j];
    for (std::size_t k = j + 1; k < fragment.size(); ++k) {
      const std::uint32_t b = fragment[k];
      if (filter && a < n && b < n && filter->out_of_reach(atoms[a], atoms[b])) continue;
      if (auto bond = guess_bond(atoms, table, tolerance, a, b)) out.push_back(*bond);
    }
  }
}

// Whether the fragment names an atom without a record. Only then does the order in which pairs
// are measured matter.
bool names_missing_atom(std::span<const AtomRecord> atoms, const IndexList& fragment) {
  return std::any_of(fragment.begin(), fragment.end(),
                     [&](std::uint32_t a) { return a >= atoms.size(); });
}

// The same bonds as all_pairs, up to their order and repeats, for a fragment whose atoms all
// have records and a finite tolerance: only atoms in neighbouring cells of a grid wider than the
// longest possible bond are measured. Atoms with a coordinate that is not finite are left out,
// since every distance from them is infinite or NaN, which bonds to nothing under a finite
// tolerance.
void cell_pairs(std::span<const AtomRecord> atoms, const BondLengthTable& table, float tolerance,
                const ReachFilter& filter, const IndexList& fragment, std::vector<Bond>& out) {
  std::vector<std::uint32_t> members(fragment.begin(), fragment.end());
  std::sort(members.begin(), members.end());
  // An atom listed twice pairs with itself.
  for (std::size_t i = 1; i < members.size(); ++i) {
    if (members[i] == members[i - 1] && (i + 1 == members.size() || members[i + 1] != members[i])) {
      if (auto bond = guess_bond(atoms, table, tolerance, members[i], members[i])) {
        out.push_back(*bond);
      }
    }
  }
  members.erase(std::unique(members.begin(), members.end()), members.end());
  std::erase_if(members, [&](std::uint32_t a) {
    const AtomRecord& r = atoms[a];
    return !(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z));
  });
  if (members.size() < 2) return;

  // The cell is wider than any pair's reach (see ReachFilter), with a margin for rounding.
  const double cell =
      (double{table.longest()} + std::max(0.0, double{tolerance})) * 1.01 + 0.01;
  double lo[3] = {INFINITY, INFINITY, INFINITY};
  for (std::uint32_t a : members) {
    lo[0] = std::min(lo[0], double{atoms[a].x});
    lo[1] = std::min(lo[1], double{atoms[a].y});
    lo[2] = std::min(lo[2], double{atoms[a].z});
  }
  // Cell numbers are clamped. Clamping only merges far cells, never separates neighbours, so it
  // costs time on absurd coordinates but cannot lose a pair.
  constexpr std::uint64_t kMaxCell = (std::uint64_t{1} << 21) - 1;
  auto cell_of = [&](float v, double low) {
    const double c = std::floor((double{v} - low) / cell);
    return c >= static_cast<double>(kMaxCell) ? kMaxCell : static_cast<std::uint64_t>(c);
  };
  struct Placed {
    std::uint64_t c[3];
    std::uint32_t atom;
  };
  std::vector<Placed> placed;
  placed.reserve(members.size());
  std::uint64_t dims[3] = {1, 1, 1};
  for (std::uint32_t a : members) {
    const AtomRecord& r = atoms[a];
    Placed p{{cell_of(r.x, lo[0]), cell_of(r.y, lo[1]), cell_of(r.z, lo[2])}, a};
    for (int k = 0; k < 3; ++k) dims[k] = std::max(dims[k], p.c[k] + 1);
    placed.push_back(p);
  }

  // Atoms ordered by cell key, z running fastest, so that cells next to each other along z have
  // consecutive keys. A compact box gets a dense table of where each cell's atoms start; a
  // sparse one (far outliers) is searched in the sorted keys instead.
  const bool dense = dims[0] * dims[1] * dims[2] <= 8 * std::uint64_t{members.size()} + 4096;
  auto key_of = [&](std::uint64_t x, std::uint64_t y, std::uint64_t z) {
    return dense ? (x * dims[1] + y) * dims[2] + z : x << 42 | y << 21 | z;
  };
  std::vector<std::uint64_t> keys(placed.size());
  std::vector<AtomRecord> sorted(placed.size());
  std::vector<std::uint32_t> order(placed.size());
  std::vector<std::uint32_t> start;
  if (dense) {
    start.assign(dims[0] * dims[1] * dims[2] + 1, 0);
    for (const Placed& p : placed) ++start[key_of(p.c[0], p.c[1], p.c[2]) + 1];
    for (std::size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (const Placed& p : placed) {
      const std::uint64_t key = key_of(p.c[0], p.c[1], p.c[2]);
      keys[fill[key]] = key;
      order[fill[key]++] = p.atom;
    }
  } else {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> by_key;
    by_key.reserve(placed.size());
    for (const Placed& p : placed) by_key.emplace_back(key_of(p.c[0], p.c[1], p.c[2]), p.atom);
    std::sort(by_key.begin(), by_key.end());
    for (std::size_t i = 0; i < by_key.size(); ++i) {
      keys[i] = by_key[i].first;
      order[i] = by_key[i].second;
    }
  }
  // Records copied in cell order, so that the scan reads them in turn.
  for (std::size_t i = 0; i < order.size(); ++i) sorted[i] = atoms[order[i]];
  // The atoms of the cells with keys first to last.
  auto atoms_in = [&](std::uint64_t first, std::uint64_t last) {
    if (dense) return std::pair<std::size_t, std::size_t>(start[first], start[last + 1]);
    return std::pair<std::size_t, std::size_t>(
        std::lower_bound(keys.begin(), keys.end(), first) - keys.begin(),
        std::upper_bound(keys.begin(), keys.end(), last) - keys.begin());
  };
  auto measure = [&](std::size_t i, std::size_t j) {
    if (filter.out_of_reach(sorted[i], sorted[j])) return;
    if (auto bond = guess_bond(atoms, table, tolerance, order[i], order[j])) out.push_back(*bond);
  };

  for (std::size_t begin = 0; begin < order.size();) {
    const std::uint64_t key = keys[begin];
    std::size_t end = begin;
    while (end < order.size() && keys[end] == key) ++end;
    for (std::size_t i = begin; i < end; ++i) {
      for (std::size_t j = i + 1; j < end; ++j) measure(i, j);
    }
    std::uint64_t x, y, z;
    if (dense) {
      z = key % dims[2];
      y = key / dims[2] % dims[1];
      x = key / dims[2] / dims[1];
    } else {
      x = key >> 42;
      y = key >> 21 & kMaxCell;
      z = key & kMaxCell;
    }
    // The 13 neighbouring cells that come after this one, so that each pair of cells meets
    // once: the next along z, then four columns of up to three cells each.
    std::pair<std::size_t, std::size_t> ranges[5];
    std::size_t count = 0;
    if (z + 1 < dims[2]) ranges[count++] = atoms_in(key + 1, key + 1);
    const std::uint64_t z_first = z == 0 ? 0 : z - 1;
    const std::uint64_t z_last = std::min(z + 1, dims[2] - 1);
    const std::int64_t columns[4][2] = {{0, 1}, {1, -1}, {1, 0}, {1, 1}};
    for (const auto& column : columns) {
      const std::uint64_t nx = x + static_cast<std::uint64_t>(column[0]);
      const std::uint64_t ny = y + static_cast<std::uint64_t>(column[1]);  // wraps below 0
      if (nx >= dims[0] || ny >= dims[1]) continue;
      ranges[count++] = atoms_in(key_of(nx, ny, z_first), key_of(nx, ny, z_last));
    }
    for (std::size_t r = 0; r < count; ++r) {
      for (std::size_t j = ranges[r].first; j < ranges[r].second; ++j) {
        for (std::size_t i = begin; i < end; ++i) measure(i, j);
      }
    }
    begin = end;
  }
}

std::vector<Bond> infer(const Topology& topology, float tolerance, bool all_pairs_only) {
  const std::vector<AtomRecord> atoms = atom_records(topology);
  const BondLengthTable table;
  if (!topology.fragments) panic("must be fragmented");

  const ReachFilter filter(table, tolerance);
  std::vector<Bond> bonds;
  for (const IndexList& fragment : *topology.fragments) {
    if (all_pairs_only) {
      all_pairs(atoms, table, tolerance, nullptr, fragment, bonds);
    } else if (fragment.size() < kCellSearchMinAtoms || !std::isfinite(tolerance) ||
               names_missing_atom(atoms, fragment)) {
      all_pairs(atoms, table, tolerance, &filter, fragment, bonds);
    } else {
      cell_pairs(atoms, table, tolerance, filter, fragment, bonds);
    }
  }

  // Bonds of one pair carry the same order wherever they were found, so sorting and keeping the
  // first of each pair gives one list whatever order the pairs were measured in.
  std::sort(bonds.begin(), bonds.end(), [](const Bond& x, const Bond& y) {
    const std::uint64_t kx = std::uint64_t{x.first} << 32 | x.second;
    const std::uint64_t ky = std::uint64_t{y.first} << 32 | y.second;
    return kx != ky ? kx < ky : x.order < y.order;
  });
  bonds.erase(std::unique(bonds.begin(), bonds.end(),
                          [](const Bond& x, const Bond& y) {
                            return x.first == y.first && x.second == y.second;
                          }),
              bonds.end());

  // Aromatic bonds become alternating double and single bonds, counted along the whole list.
  bool double_next = true;
  for (Bond& b : bonds) {
    if (b.order != kAromatic) continue;
    b.order = double_next ? 2 : 1;
    double_next = !double_next;
  }
  return bonds;
}

}  // namespace

std::vector<Bond> perceive_bonds_by_distance(const Topology& topology, float tolerance) {
  return infer(topology, tolerance, false);
}

std::vector<Bond> perceive_bonds_by_distance_all_pairs(const Topology& topology,
                                                       float tolerance) {
  return infer(topology, tolerance, true);
}

}  // namespace vyr
