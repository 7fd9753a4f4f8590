#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/panic.h"
#include "chemistry/bond_inference.h"
#include "formats/pdb_reader.h"
#include "model/conformer.h"
#include "data_files.h"

namespace vyr {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::string panic_text(const std::function<void()>& f) {
  try {
    f();
  } catch (const Panic& p) {
    return p.message();
  }
  return "no panic";
}

struct Placed {
  Element element;
  float x, y, z;
};

Topology topology(const std::vector<Placed>& atoms, std::optional<std::vector<IndexList>> frags) {
  Topology t;
  for (const Placed& a : atoms) {
    t.symbols.push_back(a.element);
    t.geometry.insert(t.geometry.end(), {a.x, a.y, a.z});
  }
  t.fragments = std::move(frags);
  return t;
}

// ---------------------------------------------------------------- table

TEST(BondLengthTable, RowsServeBothOrders) {
  const BondLengthTable table;
  EXPECT_EQ(table.rows().size(), 42u);
  std::size_t entries = 0;
  for (const BondLengthRow& row : table.rows()) entries += row.ranges.size();
  EXPECT_EQ(entries, 64u);
  EXPECT_FLOAT_EQ(table.longest(), 2.64f);
  EXPECT_EQ(table.row(Element::Br, Element::C), &table.rows()[0]);
  EXPECT_EQ(table.row(Element::N, Element::Fe), table.row(Element::Fe, Element::N));
  for (auto [a, b] : std::vector<std::pair<Element, Element>>{
           {Element::C, Element::B}, {Element::Br, Element::H}, {Element::Br, Element::Br},
           {Element::P, Element::P}, {Element::Fe, Element::C}, {Element::Zn, Element::N},
           {Element::Se, Element::Se}}) {
    EXPECT_EQ(table.row(a, b), nullptr);
    // Not even at distance 0, where every row gives its highest order.
    for (float d : {0.0f, 1.0f, 2.0f}) EXPECT_EQ(table.bond_order(a, b, d, 0.5f), 0);
  }
}

TEST(BondLengthTable, OrderFromDistanceAndTolerance) {
  struct Case {
    Element a, b;
    float d, t;
    int order;
  };
  const std::vector<Case> cases = {
      {Element::C, Element::C, 1.40f, 0.0f, 255},  // single and aromatic overlap
      {Element::C, Element::C, 1.50f, 0.0f, 1},
      {Element::C, Element::C, 1.20f, 0.0f, 3},
      {Element::C, Element::C, 1.20f, 0.05f, 3},  // the double range matches too
      {Element::C, Element::C, 1.80f, 0.0f, 0},
      {Element::C, Element::C, 1.80f, 0.1f, 1},
      {Element::C, Element::C, 1.10f, 0.0f, 255},  // shorter than every range
      {Element::C, Element::C, 0.0f, 0.0f, 255},
      {Element::O, Element::C, 1.13f, 0.0f, 3},
      {Element::C, Element::P, 1.858f, 0.0f, 1},  // a one-point range
      {Element::H, Element::H, 0.741f, 0.0f, 1},
      {Element::H, Element::H, 0.741f, -0.01f, 1},  // stage one fails; no range starts before
      {Element::H, Element::H, 0.5f, -0.01f, 1},
      {Element::H, Element::H, 0.75f, -0.01f, 0},
      {Element::H, Element::H, 0.75f, 0.01f, 1},
      {Element::N, Element::S, 1.448f, 0.0f, 3},
      {Element::C, Element::C, kNaN, 0.0f, 0},
      {Element::C, Element::C, kInf, 0.0f, 0},
      {Element::C, Element::C, 1.1f, kNaN, 255},  // stage two only
      {Element::C, Element::C, 1.5f, kNaN, 0},
      {Element::C, Element::C, 1.8f, kNaN, 0},
      {Element::C, Element::C, 50.0f, kInf, 255},
      {Element::C, Element::C, 1.0f, -kInf, 255},
      {Element::C, Element::C, 1.5f, -kInf, 0},
  };
  const BondLengthTable table;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.symbol() << "-" << c.b.symbol() << " d " << c.d
                                    << " t " << c.t);
    EXPECT_EQ(table.bond_order(c.a, c.b, c.d, c.t), c.order);
    EXPECT_EQ(table.bond_order(c.b, c.a, c.d, c.t), c.order);
  }
}

// ---------------------------------------------------------------- guess_bond

TEST(GuessBond, PairIsStoredAscending) {
  const BondLengthTable table;
  std::vector<AtomRecord> atoms(8, AtomRecord{Element::C, 0, 0, 0});
  atoms[7] = {Element::O, 1.2f, 0, 0};
  atoms[3] = {Element::C, 0, 0, 0};
  EXPECT_EQ(guess_bond(atoms, table, 0, 7, 3), (std::optional<Bond>(Bond{3, 7, 2})));
  atoms[7].x = 9;
  EXPECT_EQ(guess_bond(atoms, table, 0, 7, 3), std::nullopt);
  EXPECT_EQ(panic_text([&] { guess_bond(atoms, table, 0, 3, 8); }),
            "index out of bounds: the len is 8 but the index is 8");
}

TEST(GuessBond, PairsWithoutARowNeverBond) {
  const BondLengthTable table;
  const std::vector<AtomRecord> atoms = {{Element::Zn, 0, 0, 0},   {Element::C, 2.0f, 0, 0},
                                         {Element::Br, 10, 0, 0},  {Element::H, 11.4f, 0, 0},
                                         {Element::P, 20, 0, 0},   {Element::P, 22.2f, 0, 0},
                                         {Element::C, 8.1f, 0, 0}, {Element::Zn, 90, 0, 0}};
  for (auto [a, b] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
           {0, 1}, {1, 0}, {2, 3}, {4, 5}, {4, 4}, {7, 1}}) {
    EXPECT_EQ(guess_bond(atoms, table, 0.5f, a, b), std::nullopt) << a << "-" << b;
  }
  // Bromine still bonds to carbon, and a bad index still fails.
  EXPECT_EQ(guess_bond(atoms, table, 0, 6, 2), (std::optional<Bond>(Bond{2, 6, 1})));
  EXPECT_EQ(panic_text([&] { guess_bond(atoms, table, 0, 4, 8); }),
            "index out of bounds: the len is 8 but the index is 8");
}

// ---------------------------------------------------------------- perceive_bonds_by_distance

using Bonds = std::vector<Bond>;

TEST(BondsByDistance, FragmentsDecideThePairs) {
  const std::vector<Placed> atoms = {
      {Element::C, 0, 0, 0}, {Element::C, 1.5f, 0, 0}, {Element::O, 0, 1.2f, 0},
      {Element::H, 0, 0, 1.0f}, {Element::N, 30, 0, 0}};
  struct Case {
    const char* name;
    std::vector<IndexList> fragments;
    Bonds expected;
  };
  const std::vector<Case> cases = {
      {"no fragments in the list", {}, {}},
      {"single atoms", {{0}, {1}, {4}}, {}},
      {"one fragment", {{3, 2, 1, 0, 4}},
       {{0, 1, 1}, {0, 2, 2}, {0, 3, 1}}},
      // The pair 0-1 is in both fragments and comes out once.
      {"overlapping fragments", {{1, 0}, {0, 1, 2}}, {{0, 1, 1}, {0, 2, 2}}},
      // Pairs across fragments are never measured.
      {"split fragments", {{0, 3}, {1, 2}}, {{0, 3, 1}}},
      // An atom listed twice meets itself at distance 0: the shortest-bond rule gives it the
      // row's highest order.
      {"repeated atom", {{1, 1}}, {{1, 1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Topology t = topology(atoms, c.fragments);
    EXPECT_EQ(perceive_bonds_by_distance(t, 0.0f), c.expected);
    EXPECT_EQ(perceive_bonds_by_distance_all_pairs(t, 0.0f), c.expected);
  }
}

TEST(BondsByDistance, AromaticBondsAlternateAlongTheWholeList) {
  // Three carbon pairs 1.40 apart, each in its own fragment, listed out of order, with an
  // ordinary bond between them in the sorted list.
  const std::vector<Placed> atoms = {
      {Element::C, 0, 0, 0},  {Element::C, 1.4f, 0, 0},  {Element::C, 10, 0, 0},
      {Element::C, 11.5f, 0, 0}, {Element::C, 20, 0, 0}, {Element::C, 21.4f, 0, 0},
      {Element::C, 30, 0, 0}, {Element::C, 31.4f, 0, 0}};
  const Topology t = topology(atoms, std::vector<IndexList>{{7, 6}, {2, 3}, {4, 5}, {0, 1}});
  EXPECT_EQ(perceive_bonds_by_distance(t, 0.0f),
            (Bonds{{0, 1, 2}, {2, 3, 1}, {4, 5, 1}, {6, 7, 2}}));
  // The topology is not changed.
  EXPECT_EQ(t, topology(atoms, std::vector<IndexList>{{7, 6}, {2, 3}, {4, 5}, {0, 1}}));
}

TEST(BondsByDistance, InternalFailures) {
  const std::vector<Placed> atoms = {
      {Element::C, 0, 0, 0}, {Element::Br, 1.9f, 0, 0}, {Element::H, 50, 0, 0},
      {Element::Zn, 60, 0, 0}};
  struct Case {
    const char* name;
    std::function<void(Topology&)> edit;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no fragments", [](Topology& t) { t.fragments.reset(); }, "must be fragmented"},
      {"short triple comes first",
       [](Topology& t) {
         t.fragments.reset();
         t.geometry.resize(11);
       },
       "index out of bounds: the len is 2 but the index is 2"},
      {"atom without a record",
       [](Topology& t) { t.fragments = {{{0, 1}, {4, 0}}}; },
       "index out of bounds: the len is 4 but the index is 4"},
      // Pairs without a row are passed over on the way to it.
      {"atom without a record after pairs without a row",
       [](Topology& t) { t.fragments = {{{3, 1, 2, 0, 5}}}; },
       "index out of bounds: the len is 4 but the index is 5"},
      {"atom past the geometry",
       [](Topology& t) {
         t.geometry.resize(9);
         t.fragments = {{{3, 0}}};
       },
       "index out of bounds: the len is 3 but the index is 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Topology t = topology(atoms, std::vector<IndexList>{});
    c.edit(t);
    EXPECT_EQ(panic_text([&] { perceive_bonds_by_distance(t, 0.0f); }), c.message);
    EXPECT_EQ(panic_text([&] { perceive_bonds_by_distance_all_pairs(t, 0.0f); }), c.message);
  }
  // A lone atom is never looked up.
  Topology t = topology(atoms, std::vector<IndexList>{{3}, {9}});
  EXPECT_EQ(perceive_bonds_by_distance(t, 0.0f), Bonds{});
}

TEST(BondsByDistance, PairsWithoutARowFormNoBond) {
  // Two phosphorus atoms bridged by an oxygen, a zinc beside a carbon, a bromine beside a
  // hydrogen: none of these pairs has a row, while the pairs around them bond as ever.
  const std::vector<Placed> unit = {
      {Element::P, 0, 0, 0},          {Element::P, 2.9f, 0, 0},
      {Element::O, 1.45f, 0.5f, 0},   {Element::O, 0, 1.48f, 0},
      {Element::Zn, -1.858f, -2.0f, 0}, {Element::C, -1.858f, 0, 0},
      {Element::Br, -3.758f, 0, 0},   {Element::H, -3.758f, 1.4f, 0}};
  // P-O below the single range's one point takes the shortest-bond rule; P=O; C-P; C-Br.
  const Bonds unit_bonds = {{0, 2, 1}, {0, 3, 2}, {0, 5, 1}, {1, 2, 1}, {5, 6, 1}};
  const std::uint32_t n = static_cast<std::uint32_t>(unit.size());
  // One copy is measured pair by pair; seven copies 50 apart in one fragment take the cell
  // search.
  for (std::uint32_t copies : {1u, 7u}) {
    SCOPED_TRACE(testing::Message() << copies << " copies");
    std::vector<Placed> atoms;
    Bonds expected;
    IndexList all;
    for (std::uint32_t k = 0; k < copies; ++k) {
      for (Placed p : unit) {
        p.z += 50.0f * static_cast<float>(k);
        atoms.push_back(p);
      }
      for (Bond b : unit_bonds) expected.push_back({b.first + k * n, b.second + k * n, b.order});
    }
    for (std::uint32_t i = copies * n; i-- > 0;) all.push_back(i);
    const Topology t = topology(atoms, std::vector<IndexList>{all});
    EXPECT_EQ(perceive_bonds_by_distance(t, 0.0f), expected);
    EXPECT_EQ(perceive_bonds_by_distance_all_pairs(t, 0.0f), expected);
  }
  // The fragments that used to fail: one without a row for Br-H, one for Zn-C.
  const Topology t = topology(
      {{Element::C, 0, 0, 0}, {Element::Br, 1.9f, 0, 0}, {Element::H, 3.3f, 0, 0},
       {Element::Zn, 2.0f, 0, 0}},
      std::vector<IndexList>{{0, 1, 2}, {3, 0}});
  EXPECT_EQ(perceive_bonds_by_distance(t, 0.1f), (Bonds{{0, 1, 1}}));
}

// ---------------------------------------------------------------- the cell search

// Random atoms of common elements, and of some that lack rows for most pairs (P, Zn, Br), in a
// box about as dense as a protein. Large fragments, partly
// overlapping and with a repeated atom, take the cell search: the first third of the atoms holds
// coordinates that are not finite or far out (a sparse grid), the rest is a compact box (a dense
// grid). Small fragments of 20 consecutive atoms are measured pair by pair.
Topology random_structure(std::uint32_t seed, std::size_t n, float box) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> coord(-box / 2, box / 2);
  const Element kinds[] = {Element::C, Element::C, Element::C, Element::N, Element::O,
                           Element::H, Element::H, Element::S, Element::P, Element::Zn,
                           Element::Br};
  Topology t;
  for (std::size_t i = 0; i < n; ++i) {
    t.symbols.push_back(kinds[rng() % std::size(kinds)]);
    t.geometry.insert(t.geometry.end(), {coord(rng), coord(rng), coord(rng)});
  }
  const std::size_t third = n / 3;
  const float odd[] = {kNaN, kInf, -kInf, 3.0e38f, -3.0e38f};
  for (int k = 0; k < 6; ++k) t.geometry[rng() % (3 * third)] = odd[rng() % 5];
  // Two atoms at one far point meet at distance 0.
  t.geometry[0] = t.geometry[3] = 1.0e30f;
  std::vector<IndexList> fragments(3);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (i < 2 * third) fragments[0].push_back(i);
    if (i >= third) fragments[1].insert(fragments[1].begin(), i);
    if (i % 7 == 0) fragments[2].push_back(i);
    if (i % 20 == 0) fragments.emplace_back();
    fragments.back().push_back(i);
  }
  fragments[0].push_back(5);
  fragments[0].push_back(5);
  t.fragments = std::move(fragments);
  return t;
}

TEST(BondsByDistance, CellSearchMatchesAllPairs) {
  for (std::uint32_t seed = 1; seed <= 2; ++seed) {
    const Topology t = random_structure(seed, 1000, 21.0f);
    for (float tolerance : {0.0f, 0.1f, 0.4f, -0.3f, 2.0f}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " tolerance " << tolerance);
      const Bonds fast = perceive_bonds_by_distance(t, tolerance);
      EXPECT_EQ(fast, perceive_bonds_by_distance_all_pairs(t, tolerance));
      EXPECT_GT(fast.size(), 100u);
    }
  }
}

TEST(BondsByDistance, CellSearchMatchesAllPairsOnCrambin) {
  Topology t = parse_pdb(read_data_file("1crn.pdb"), std::nullopt, std::nullopt).at(0).topology;
  // One fragment of the whole chain, so peptide and disulfide bonds are found too.
  IndexList all(t.symbols.size());
  for (std::uint32_t i = 0; i < all.size(); ++i) all[i] = i;
  t.fragments = {{all}};
  for (float tolerance : {0.0f, 0.1f, 0.3f}) {
    const Bonds fast = perceive_bonds_by_distance(t, tolerance);
    EXPECT_EQ(fast, perceive_bonds_by_distance_all_pairs(t, tolerance));
    EXPECT_GT(fast.size(), 300u);
  }
}

TEST(BondsByDistance, CellSearchFailsLikeAllPairs) {
  Topology t = random_structure(9, 400, 12.0f);
  // Of two atoms without records in a large fragment, the one named by the first pair in list
  // order fails, not the lower one.
  IndexList& large = (*t.fragments)[1];
  large.insert(large.begin() + 7, 401);
  large.insert(large.begin() + 3, 405);
  const std::string message = "index out of bounds: the len is 400 but the index is 405";
  EXPECT_EQ(panic_text([&] { perceive_bonds_by_distance(t, 0.1f); }), message);
  EXPECT_EQ(panic_text([&] { perceive_bonds_by_distance_all_pairs(t, 0.1f); }), message);
}

}  // namespace
}  // namespace vyr
