#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/panic.h"
#include "chemistry/fragment.h"
#include "chemistry/graph.h"
#include "model/conformer.h"

namespace vyr {
namespace {

using Fragments = std::vector<IndexList>;

std::string panic_text(const std::function<void()>& f) {
  try {
    f();
  } catch (const Panic& p) {
    return p.message();
  }
  return "no panic";
}

// Atoms of the given elements along the x axis, bonded as listed.
Conformer molecule(const std::vector<Element>& symbols, const std::vector<Bond>& bonds) {
  Conformer c;
  c.topology.symbols = symbols;
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    c.topology.geometry.insert(c.topology.geometry.end(), {1.5f * static_cast<float>(i), 0, 0});
  }
  c.topology.connectivity = bonds;
  return c;
}

// A chain of k residues N, CA, C, O (atoms 4r to 4r + 3) ending in one more oxygen (atom 4k)
// on the last carbonyl carbon, so the backbone path runs N, CA, C, N, CA, C, ..., OXT.
Conformer chain(std::uint32_t k) {
  std::vector<Element> symbols;
  std::vector<Bond> bonds;
  for (std::uint32_t r = 0; r < k; ++r) {
    symbols.insert(symbols.end(), {Element::N, Element::C, Element::C, Element::O});
    const std::uint32_t n = 4 * r;
    bonds.insert(bonds.end(), {{n, n + 1, 1}, {n + 1, n + 2, 1}, {n + 2, n + 3, 2},
                               {n + 2, n + 4, 1}});
  }
  symbols.push_back(Element::O);
  return molecule(symbols, bonds);
}

struct Outcome {
  Fragments fragments;
  std::string err;
};

Outcome run(const Conformer& c, std::uint64_t steps, std::optional<std::uint64_t> size) {
  testing::internal::CaptureStderr();
  Fragments f = fragment(c, steps, size);
  return {f, testing::internal::GetCapturedStderr()};
}

// ---------------------------------------------------------------- graph

TEST(FragmentGraph, NeighbourOrderAndRemoval) {
  BondGraph g(5);
  // Edges naming 2 first: (2,4) then (2,3); naming it second: (0,2) then (1,2); plus a loop.
  for (auto [a, b] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
           {0, 2}, {2, 3}, {1, 2}, {2, 4}, {2, 2}}) {
    g.add_edge(a, b);
  }
  auto neighbours = [&](std::uint32_t n) {
    std::vector<std::uint32_t> out;
    g.for_each_neighbour(n, [&](std::uint32_t m) { out.push_back(m); });
    return out;
  };
  EXPECT_EQ(neighbours(2), (std::vector<std::uint32_t>{2, 4, 3, 1, 0}));
  EXPECT_EQ(neighbours(4), (std::vector<std::uint32_t>{2}));
  EXPECT_EQ(g.find_edge(2, 3), std::optional<std::uint32_t>(1));
  EXPECT_EQ(g.find_edge(3, 2), std::optional<std::uint32_t>(1));
  EXPECT_EQ(g.find_edge(3, 4), std::nullopt);
  g.remove_edge(1);
  EXPECT_EQ(neighbours(2), (std::vector<std::uint32_t>{2, 4, 1, 0}));
  EXPECT_EQ(neighbours(3), (std::vector<std::uint32_t>{}));
  g.remove_edge(4);  // the loop
  g.remove_edge(0);
  EXPECT_EQ(neighbours(2), (std::vector<std::uint32_t>{4, 1}));
  EXPECT_EQ(panic_text([&] { g.add_edge(1, 5); }),
            "index out of bounds: the len is 5 but the index is 5");
}

TEST(FragmentGraph, QueueOrderDecidesBetweenEquallyShortPaths) {
  // From 0 the arms 4, 3, 2, 1 are queued at equal cost in that neighbour order; 1, 2 and 3 lead
  // on to 5. The heap gives back 4, then 2 (its second child wins the tie), so 5 is reached
  // through 2 first. First-in-first-out would take 1, first-child-on-tie would take 3.
  BondGraph g(6);
  for (auto [a, b] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
           {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 5}, {2, 5}, {3, 5}}) {
    g.add_edge(a, b);
  }
  PathSearch search(6);
  EXPECT_EQ(search.shortest_path(g, 0, 5), (std::vector<std::uint32_t>{0, 2, 5}));
  EXPECT_EQ(search.shortest_path(g, 4, 4), (std::vector<std::uint32_t>{4}));
  // Reused search state starts afresh.
  // From 4 the arms 3, 2, 1 are queued behind 0: three entries pop as 3 first.
  EXPECT_EQ(search.shortest_path(g, 4, 5), (std::vector<std::uint32_t>{4, 0, 3, 5}));
  BondGraph apart(2);
  EXPECT_EQ(search.shortest_path(apart, 0, 1), (std::vector<std::uint32_t>{}));
}

TEST(FragmentGraph, ComponentsAndBreadthFirst) {
  BondGraph g(6);
  g.add_edge(4, 1);
  g.add_edge(1, 3);
  g.add_edge(5, 2);
  std::vector<ComponentSpan> c = connected_components(g);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].lowest, 0u);
  EXPECT_EQ(c[0].highest, 0u);
  EXPECT_EQ(c[1].lowest, 1u);
  EXPECT_EQ(c[1].highest, 4u);
  EXPECT_EQ(c[2].lowest, 2u);
  EXPECT_EQ(c[2].highest, 5u);
  VisitMarks marks(6);
  std::vector<std::uint32_t> out{9};
  breadth_first(g, 3, marks, out);
  EXPECT_EQ(out, (std::vector<std::uint32_t>{9, 3, 1, 4}));
  // Marks are kept between fills: a fill does not enter what an earlier one took.
  g.add_edge(2, 4);
  breadth_first(g, 5, marks, out);
  EXPECT_EQ(out, (std::vector<std::uint32_t>{9, 3, 1, 4, 5, 2}));
  EXPECT_EQ(panic_text([&] { breadth_first(g, 2, marks, out); }).rfind("assertion failed", 0),
            0u);
  marks.clear();
  out.clear();
  breadth_first(g, 5, marks, out);
  EXPECT_EQ(out, (std::vector<std::uint32_t>{5, 2, 4, 1, 3}));
}

// ---------------------------------------------------------------- fragment along the backbone

TEST(FragmentBackbone, ChainIsCutBetweenAlphaAndCarbonylCarbons) {
  struct Case {
    std::uint32_t residues;
    std::uint64_t steps;
    std::optional<std::uint64_t> size;
    Fragments expected;
  };
  const std::vector<Case> cases = {
      // Path 0 1 2 4 5 6 8 9 10 12 13 14 16; positions 4-5 and 7-8 are cut.
      {4, 3, std::nullopt, {{0, 1, 2, 4, 3, 5}, {6, 8, 7, 9}, {10, 12, 11, 13, 14, 16, 15}}},
      {4, 3, 5, {{0, 1, 2, 4, 3, 5}, {6, 8, 7, 9}, {10, 12, 11, 13, 14, 16, 15}}},
      // Step 1 also cuts the first residue's own CA-C bond.
      {4, 1, std::nullopt, {{0, 1}, {2, 4, 3, 5}, {6, 8, 7, 9}, {10, 12, 11, 13, 14, 16, 15}}},
      // No uncut tail: the last CA-C bond (positions 10-11) goes too.
      {4, 3, 0, {{0, 1, 2, 4, 3, 5}, {6, 8, 7, 9}, {10, 12, 11, 13}, {14, 16, 15}}},
      // Step 6 cuts at positions 7-8 and 13-14: every second residue.
      {6, 6, std::nullopt,
       {{0, 1, 2, 4, 3, 5, 6, 8, 7, 9}, {10, 12, 11, 13, 14, 16, 15, 17},
        {18, 20, 19, 21, 22, 24, 23}}},
      // A step as long as the path leaves the molecule whole.
      {2, 9, 0, {{0, 1, 2, 4, 3, 5, 6, 8, 7}}},
      // Fewer path atoms (7) than the tail size: the whole path is scanned.
      {2, 1, 8, {{0, 1}, {2, 4, 3, 5}, {6, 8, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.residues << " residues, steps " << c.steps);
    Outcome r = run(chain(c.residues), c.steps, c.size);
    EXPECT_EQ(r.fragments, c.expected);
    EXPECT_EQ(r.err, "");
  }
}

TEST(FragmentBackbone, LastCarbonOfPathHasNoPartner) {
  // Path N C C with no tail: at position 2 the carbon is last, so nothing is cut there.
  Conformer c = molecule({Element::N, Element::C, Element::C}, {{0, 1, 1}, {1, 2, 1}});
  EXPECT_EQ(run(c, 2, 0).fragments, (Fragments{{0, 1, 2}}));
  EXPECT_EQ(run(c, 1, 0).fragments, (Fragments{{0, 1}, {2}}));
}

TEST(FragmentBackbone, BondOrderInInputDoesNotMatter) {
  Conformer c = chain(4);
  const Fragments expected = run(c, 3, std::nullopt).fragments;
  std::vector<Bond>& bonds = *c.topology.connectivity;
  std::reverse(bonds.begin(), bonds.end());
  EXPECT_EQ(run(c, 3, std::nullopt).fragments, expected);
}

TEST(FragmentBackbone, AtomsWithoutBondsAndSeveralMolecules) {
  struct Case {
    std::size_t atoms;
    Fragments expected;
    std::string err;
  };
  const std::vector<Case> cases = {
      {0, {}, ""},
      {1, {{0}}, ""},
      {4, {{3}, {2}, {1}, {0}}, "WARNING: Backbone broken into 4 sections!\n"},
  };
  for (const Case& c : cases) {
    Conformer m = molecule(std::vector<Element>(c.atoms, Element::C), {});
    m.topology.connectivity.reset();
    Outcome r = run(m, 1, std::nullopt);
    EXPECT_EQ(r.fragments, c.expected);
    EXPECT_EQ(r.err, c.err);
  }
  // The molecule whose lowest atom is highest comes first.
  Conformer m = molecule({Element::C, Element::C, Element::C, Element::C, Element::C},
                         {{0, 3, 1}, {1, 4, 1}, {2, 1, 1}});
  Outcome r = run(m, 1, 0);
  EXPECT_EQ(r.fragments, (Fragments{{1, 4, 2}, {0, 3}}));
  EXPECT_EQ(r.err, "WARNING: Backbone broken into 2 sections!\n");
}

TEST(FragmentBackbone, DisulfideBondsAreLeftOut) {
  // Two chains C-S joined only by S-S: two molecules.
  Conformer c = molecule({Element::C, Element::S, Element::S, Element::C},
                         {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}});
  Outcome r = run(c, 9, std::nullopt);
  EXPECT_EQ(r.fragments, (Fragments{{2, 3}, {0, 1}}));
  EXPECT_EQ(r.err, "WARNING: Backbone broken into 2 sections!\n");

  // Within one chain an S-S shortcut does not shorten the path 0 1 2 3 4 5, whatever its order.
  Conformer loop = molecule(
      {Element::C, Element::S, Element::C, Element::C, Element::S, Element::C},
      {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}, {4, 1, 2}});
  r = run(loop, 1, 0);
  EXPECT_EQ(r.fragments, (Fragments{{0, 1, 2}, {3, 4, 5}}));
  EXPECT_EQ(r.err, "");
}

TEST(FragmentBackbone, RingCutAddsNoFragment) {
  // The path 0 3 2 4 cuts the ring bond 3-2, yet the ring stays joined through 1: the fill from
  // 0 takes the whole ring, so the seed 2 makes no fragment. The cut 2-4 still splits off 4.
  Conformer square = molecule(std::vector<Element>(5, Element::C),
                              {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {0, 3, 1}, {2, 4, 1}});
  EXPECT_EQ(run(square, 1, 0).fragments, (Fragments{{0, 3, 1, 2}, {4}}));

  // A tyrosine-like side chain: N 0, CA 1, CB 2, a six-carbon ring 3 to 8 (CG 3, CD1 4, CD2 5,
  // CE1 6, CE2 7, CZ 8), OH 9, HH 10. The path 0 1 2 3 5 7 8 9 10 goes round the ring.
  const std::vector<Element> symbols = {Element::N, Element::C, Element::C, Element::C,
                                        Element::C, Element::C, Element::C, Element::C,
                                        Element::C, Element::O, Element::H};
  const std::vector<Bond> bonds = {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 2}, {3, 5, 1},
                                   {4, 6, 1}, {5, 7, 2}, {6, 8, 2}, {7, 8, 1}, {8, 9, 1},
                                   {9, 10, 1}};
  struct Case {
    std::uint64_t steps;
    std::optional<std::uint64_t> size;
    Fragments expected;
  };
  const std::vector<Case> cases = {
      // One cut, 3-5, on the ring: the fill from 0 goes round to 5, which makes no fragment.
      {3, 0, {{0, 1, 2, 3, 4, 6, 8, 9, 7, 10, 5}}},
      {3, std::nullopt, {{0, 1, 2, 3, 4, 6, 8, 9, 7, 10, 5}}},
      // Cuts 2-3 off the ring and 5-7 on it: the fill from 3 reaches 7.
      {2, 0, {{0, 1, 2}, {3, 5, 4, 6, 8, 9, 7, 10}}},
      // Every carbon pair on the path is cut: 1-2, 2-3, then 3-5, 5-7 and 7-8 on the ring,
      // which leaves 5 and 7 alone and 8 joined to 3 the other way round.
      {1, 0, {{0, 1}, {2}, {3, 4, 6, 8, 9, 10}, {5}, {7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "steps " << c.steps);
    Outcome r = run(molecule(symbols, bonds), c.steps, c.size);
    EXPECT_EQ(r.fragments, c.expected);
    EXPECT_EQ(r.err, "");
  }
}

TEST(FragmentBackbone, InternalFailures) {
  struct Case {
    const char* name;
    std::function<void(Conformer&)> edit;
    std::uint64_t steps;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"geometry ends inside a triple", [](Conformer& c) { c.topology.geometry.resize(7); }, 3,
       "index out of bounds: the len is 1 but the index is 1"},
      {"geometry ends after two coordinates",
       [](Conformer& c) { c.topology.geometry.resize(8); }, 3,
       "index out of bounds: the len is 2 but the index is 2"},
      {"bond to an atom past the geometry",
       [](Conformer& c) { c.topology.geometry.resize(6); }, 3,
       "index out of bounds: the len is 2 but the index is 2"},
      {"bond to an atom past the symbols",
       [](Conformer& c) { c.topology.connectivity->push_back({7, 0, 1}); }, 3,
       "index out of bounds: the len is 3 but the index is 7"},
      {"step 0 finds its cut pair again",
       [](Conformer&) {}, 0, "no bond left to cut between atoms 1 and 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Conformer m = molecule({Element::N, Element::C, Element::C}, {{0, 1, 1}, {1, 2, 1}});
    c.edit(m);
    EXPECT_EQ(panic_text([&] { fragment(m, c.steps, 0); }), c.message);
  }
  // Step 0 without a carbon pair on the path is harmless; an atom past the geometry without
  // bonds belongs to no fragment.
  Conformer m = molecule({Element::N, Element::O, Element::C}, {{0, 1, 1}});
  m.topology.geometry.resize(6);
  EXPECT_EQ(run(m, 0, 0).fragments, (Fragments{{0, 1}}));
}

// ---------------------------------------------------------------- fragment by labels

Conformer labelled(const std::vector<std::string>& labels, const std::vector<Bond>& bonds) {
  Conformer c = molecule(std::vector<Element>(labels.size(), Element::C), bonds);
  c.topology.labels = labels;
  return c;
}

TEST(FragmentByLabel, CutsBetweenCaAndCOnly) {
  struct Case {
    const char* name;
    std::vector<std::string> labels;
    std::vector<Bond> bonds;
    Fragments expected;
  };
  const std::vector<Case> cases = {
      {"both orders cut",
       {"N", "CA", "C", "N", "CA", "C", "O"},
       {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {5, 4, 1}, {5, 6, 2}},
       {{0, 1}, {2, 3, 4}, {5, 6}}},
      {"near misses do not cut",
       {"CA", "C", "CA ", "C", "ca", "C", "CA", "CA", "C", "C"},
       {{0, 3, 1}, {2, 3, 1}, {4, 5, 1}, {6, 7, 1}, {8, 9, 1}},
       {{2, 3}, {4, 5}, {6, 7}, {8, 9}}},
      {"groups sorted, unbonded atoms left out",
       {"X", "X", "X", "X", "X", "X"},
       {{5, 3, 1}, {4, 0, 1}, {3, 0, 1}, {1, 1, 1}},
       {{0, 3, 4, 5}, {1}}},
      {"no bonds", {"CA", "C"}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Conformer m = labelled(c.labels, c.bonds);
    m.topology.fragment_partial_charges = std::vector<float>{0.5f};
    m.topology.fragment_multiplicities = std::vector<std::uint8_t>{2};
    fragment_by_label(m);
    EXPECT_EQ(m.topology.fragments, c.expected);
    EXPECT_EQ(m.topology.fragment_formal_charges, std::vector<std::int32_t>(c.expected.size(), 0));
    EXPECT_EQ(m.topology.version, TopologyVersion::V1);
    // Left as they were.
    EXPECT_EQ(m.topology.fragment_partial_charges, std::vector<float>{0.5f});
    EXPECT_EQ(m.topology.fragment_multiplicities, std::vector<std::uint8_t>{2});
  }
}

TEST(FragmentByLabel, V0TopologyKeepsItsNames) {
  Conformer m = labelled({"N", "CA", "C", "O"}, {{0, 1, 1}, {1, 2, 1}, {2, 3, 2}});
  m.topology.atom_labels = std::move(m.topology.labels);
  m.topology.labels.reset();
  m.topology.fragment_charges = std::vector<std::int32_t>{5};
  fragment_by_label(m);
  EXPECT_EQ(m.topology.version, TopologyVersion::V0);
  EXPECT_EQ(m.topology.fragments, (Fragments{{0, 1}, {2, 3}}));
  EXPECT_EQ(m.topology.fragment_charges, (std::vector<std::int32_t>{0, 0}));
  EXPECT_FALSE(m.topology.fragment_formal_charges);
  EXPECT_FALSE(m.topology.labels);
  EXPECT_TRUE(m.topology.atom_labels);
}

TEST(FragmentByLabel, InternalFailures) {
  // The second label is read only when the first is "CA" or "C".
  Conformer m = labelled({"N", "CA"}, {{0, 5, 1}});
  fragment_by_label(m);
  EXPECT_EQ(m.topology.fragments, (Fragments{{0, 5}}));
  m = labelled({"N", "CA"}, {{1, 5, 1}});
  EXPECT_EQ(panic_text([&] { fragment_by_label(m); }),
            "index out of bounds: the len is 2 but the index is 5");
  m = labelled({"N", "CA"}, {{0, 1, 1}, {2, 1, 1}});
  EXPECT_EQ(panic_text([&] { fragment_by_label(m); }),
            "index out of bounds: the len is 2 but the index is 2");
  m = labelled({"N", "CA"}, {});
  m.topology.labels.reset();
  EXPECT_EQ(panic_text([&] { fragment_by_label(m); }), "fragmenting by labels needs atom labels");
}

}  // namespace
}  // namespace vyr
