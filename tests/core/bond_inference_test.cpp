#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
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
    EXPECT_EQ(table.bond_order(a, b, 1.0f, 0.0f), std::nullopt);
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
    EXPECT_EQ(table.bond_order(c.a, c.b, c.d, c.t), std::optional<std::uint8_t>(c.order));
    EXPECT_EQ(table.bond_order(c.b, c.a, c.d, c.t), std::optional<std::uint8_t>(c.order));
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

TEST(GuessBond, UnknownPairsFailInTheOrderGiven) {
  const BondLengthTable table;
  // Far apart: every pair is looked up.
  const std::vector<AtomRecord> atoms = {{Element::Zn, 0, 0, 0}, {Element::C, 90, 0, 0},
                                         {Element::Br, 0, 0, 0}, {Element::H, 0, 80, 0}};
  EXPECT_EQ(panic_text([&] { guess_bond(atoms, table, 0, 0, 1); }),
            "no known bond orders between Zn and C");
  EXPECT_EQ(panic_text([&] { guess_bond(atoms, table, 0, 1, 0); }),
            "no known bond orders between C and Zn");
  EXPECT_EQ(panic_text([&] { guess_bond(atoms, table, 0, 2, 3); }),
            "no known bond orders between Br and H");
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
      {"far pair without a row", [](Topology& t) { t.fragments = {{{0, 1, 2}}}; },
       "no known bond orders between Br and H"},
      {"order given by the fragment",
       [](Topology& t) { t.fragments = {{{0}, {3, 0}}}; },
       "no known bond orders between Zn and C"},
      {"atom without a record",
       [](Topology& t) { t.fragments = {{{0, 1}, {4, 0}}}; },
       "index out of bounds: the len is 4 but the index is 4"},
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

// ---------------------------------------------------------------- the cell search

// Random atoms of common elements in a box about as dense as a protein. Large fragments, partly
// overlapping and with a repeated atom, take the cell search: the first third of the atoms holds
// coordinates that are not finite or far out (a sparse grid), the rest is a compact box (a dense
// grid). Small fragments of 20 consecutive atoms are measured pair by pair.
Topology random_structure(std::uint32_t seed, std::size_t n, float box) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> coord(-box / 2, box / 2);
  const Element kinds[] = {Element::C, Element::C, Element::C, Element::N, Element::O,
                           Element::H, Element::H, Element::S};
  Topology t;
  for (std::size_t i = 0; i < n; ++i) {
    t.symbols.push_back(kinds[rng() % 8]);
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
  // A bromine far from everything still fails on its first pair in list order.
  t.symbols[(*t.fragments)[1][7]] = Element::Br;
  const std::string message = panic_text([&] { perceive_bonds_by_distance(t, 0.1f); });
  EXPECT_EQ(message, panic_text([&] { perceive_bonds_by_distance_all_pairs(t, 0.1f); }));
  EXPECT_EQ(message.rfind("no known bond orders between ", 0), 0u) << message;
}

}  // namespace
}  // namespace vyr
