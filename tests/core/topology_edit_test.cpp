/*
 * Tests the Topology edits drop_atoms, concat, fragment charge sums and distance. The edits keep
 * per-atom, per-bond, per-fragment and alternate-location lists aligned with the atoms. The atoms
 * and labelled helpers build topologies whose symbols, positions, charges and labels show which
 * original atom each entry came from. A V0 topology keeps charges and labels in atom_charges,
 * atom_labels and fragment_charges, and V1 in formal_charges, labels and fragment_formal_charges.
 * Edits set the version explicitly, and inconsistent lists end in a Panic whose message panic_text
 * returns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/panic.h"
#include "model/conformer.h"

namespace vyr {
namespace {

// Extremes used to show that charge arithmetic wraps instead of failing.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// n atoms whose entries tell them apart: symbol cycles through H.., atom i sits at (i, 10i, -i).
Topology atoms(std::size_t n) {
  Topology t;
  for (std::size_t i = 0; i < n; ++i) {
    t.symbols.push_back(static_cast<Element::Value>(1 + i % 10));
    const auto f = static_cast<float>(i);
    t.geometry.insert(t.geometry.end(), {f, 10 * f, -f});
  }
  return t;
}

// The V1 topology of `atoms(n)` restricted to the listed original atoms, with charges -i and
// labels "a<i>" so that each entry names its atom.
Topology labelled(const std::vector<std::uint32_t>& original) {
  // Entries are copied from a 64-atom topology, so original indices must be below 64.
  Topology all = atoms(64);
  Topology t;
  t.formal_charges.emplace();
  t.labels.emplace();
  for (std::uint32_t i : original) {
    t.symbols.push_back(all.symbols[i]);
    t.geometry.insert(t.geometry.end(), all.geometry.begin() + 3 * i,
                      all.geometry.begin() + 3 * i + 3);
    // Charges are stored as -i so that a surviving charge still names its original atom.
    t.formal_charges->push_back(-static_cast<std::int32_t>(i));
    std::string label = "a";
    label += std::to_string(i);
    t.labels->push_back(std::move(label));
  }
  return t;
}

// Returns the Panic message, or "no panic" if f returns normally; other exceptions propagate.
std::string panic_text(const std::function<void()>& f) {
  try {
    f();
  } catch (const Panic& p) {
    return p.message();
  }
  return "no panic";
}

// ---------------------------------------------------------------- drop_atoms

TEST(TopologyDropAtoms, RemovesAtomsAndRenumbersBondsAndFragments) {
  // Repeats, order and out-of-range members of the removal set must not matter.
  for (const std::vector<std::uint32_t>& d :
       {std::vector<std::uint32_t>{1}, {1, 1}, {1, 1, 1}}) {
    // Dropping atom 1 removes bond 0-1 and renumbers bond 2-3 (order 2) to 1-2. Fragment {0,1}
    // becomes {0}, and {2,3} becomes {1,2}. Because the topology carries labels and formal
    // charges, the result is marked V1.
    Topology t = labelled({0, 1, 2, 3});
    t.connectivity = {{{0, 1, 1}, {2, 3, 2}}};
    t.fragments = {{{0, 1}, {2, 3}}};
    t.drop_atoms(d);

    Topology want = labelled({0, 2, 3});
    want.version = TopologyVersion::V1;
    want.connectivity = {{{1, 2, 2}}};
    want.fragments = {{{0}, {1, 2}}};
    EXPECT_EQ(t, want) << d.size();
  }
}

TEST(TopologyDropAtoms, IndicesBeyondTheAtomsCountInTheShift) {
  // Three atoms; bond and fragment indices past the end are kept and shifted like any other.
  Topology t = labelled({0, 1, 2});
  // Only 0-9 survives: 2-7 and 1-12 each touch a removed index.
  t.connectivity = {{{0, 9, 1}, {2, 7, 1}, {1, 12, 1}}};
  // Fragment {7} loses its only index and is removed with it.
  t.fragments = {{{0, 9, 12}, {7}}};
  t.drop_atoms(std::vector<std::uint32_t>{7, 1, 5, 5});
  // Removed: 1 (an atom), 5 and 7 (beyond). Shift of 9 and 12 is 3.
  Topology want = labelled({0, 2});
  want.version = TopologyVersion::V1;
  want.connectivity = {{{0, 6, 1}}};
  want.fragments = {{{0, 6, 9}}};
  EXPECT_EQ(t, want);
}

TEST(TopologyDropAtoms, EmptiedFragmentsGoWithTheirEntries) {
  // Both the fragment that was already empty and the one emptied by dropping atom 2 are removed.
  // Their charge and multiplicity entries go with them, leaving entries 1 and 3.
  Topology t = labelled({0, 1, 2, 3, 4});
  t.fragments = {{{}, {0, 1}, {2}, {3, 4}}};
  t.fragment_formal_charges = {{7, -1, -2, -7}};
  t.fragment_multiplicities = {{5, 1, 2, 3}};
  t.drop_atoms(std::vector<std::uint32_t>{2});
  EXPECT_EQ(t.fragments, (std::vector<IndexList>{{0, 1}, {2, 3}}));
  // Atom charges are -i; nothing of fragment 1 or 3 was dropped.
  EXPECT_EQ(t.fragment_formal_charges, (std::vector<std::int32_t>{-1, -7}));
  EXPECT_EQ(t.fragment_multiplicities, (std::vector<std::uint8_t>{1, 3}));
}

TEST(TopologyDropAtoms, FragmentChargeLosesTheDroppedAtomsCharges) {
  struct Case {
    std::vector<std::int32_t> charges;
    std::int32_t fragment_charge;
    std::vector<std::uint32_t> drop;
    std::int32_t want;
  };
  // The fragment charge has each dropped atom's charge subtracted. For example, 4 - 2 - 3 = -1.
  // Subtracting kMin from 5 wraps to kMin + 5, and kMin - 1 - 1 wraps to kMax - 1.
  const Case cases[] = {
      {{0, -1, 0}, -1, {1}, 0},
      {{2, -1, 3}, 4, {0, 2}, -1},
      {{0, kMin, 0}, 5, {1}, kMin + 5},       // wraps
      {{1, 1, 0}, kMin, {0, 1}, kMax - 1},    // wraps
      {{0, -1, 0}, -1, {}, -1},
  };
  for (const Case& c : cases) {
    Topology t = atoms(3);
    t.formal_charges = c.charges;
    t.fragments = {{{0, 1, 2}}};
    t.fragment_formal_charges = {{c.fragment_charge}};
    t.drop_atoms(c.drop);
    ASSERT_TRUE(t.fragment_formal_charges);
    EXPECT_EQ(*t.fragment_formal_charges, std::vector<std::int32_t>{c.want});
  }
}

// Partial charges are removed even when nothing is dropped, and an unset version becomes an
// explicit V0.
TEST(TopologyDropAtoms, PartialChargesAlwaysGo) {
  for (const std::vector<float>& partial : {std::vector<float>{}, {0.5f, -0.5f}}) {
    Topology t = atoms(2);
    t.partial_charges = partial;
    t.drop_atoms({});
    EXPECT_FALSE(t.partial_charges);
    EXPECT_EQ(t.version, TopologyVersion::V0);  // made explicit
    EXPECT_EQ(t.symbols.size(), 2u);
  }
}

// In V0 the names differ but the rules are the same: dropping atom 0, with charge 1, turns
// fragment 0's charge 0 into -1. The V1 lists stay unset.
TEST(TopologyDropAtoms, V0TopologyKeepsItsNames) {
  Topology t = atoms(3);
  t.atom_charges = {{1, -1, 0}};
  t.atom_labels = {{"N", "CA", "C"}};
  t.fragments = {{{0, 1}, {2}}};
  t.fragment_charges = {{0, 0}};
  t.drop_atoms(std::vector<std::uint32_t>{0});
  EXPECT_EQ(t.version, TopologyVersion::V0);
  EXPECT_EQ(t.atom_charges, (std::vector<std::int32_t>{-1, 0}));
  EXPECT_EQ(t.atom_labels, (std::vector<std::string>{"CA", "C"}));
  EXPECT_EQ(t.fragment_charges, (std::vector<std::int32_t>{-1, 0}));
  EXPECT_FALSE(t.formal_charges);
  EXPECT_FALSE(t.labels);
  EXPECT_FALSE(t.fragment_formal_charges);
}

// Velocities are filtered three per atom. Alt {1,...} goes with atom 1. In {2,{1,3}} the dropped 1
// leaves the list and the rest renumber to {0,{1}}; likewise {3,{1}} becomes {1,{}}. The 0.5 entry
// goes with emptied fragment 0, and the 9.0 past the fragments is kept.
TEST(TopologyDropAtoms, VelocitiesAltsAndFragmentPartialChargesFollowTheAtoms) {
  Topology t = atoms(4);
  t.velocities = {{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}};
  t.fragments = {{{0}, {1, 2}, {3}}};
  t.fragment_partial_charges = {{0.5f, 1.5f, 2.5f, 9.0f}};  // one entry past the fragments
  t.alts = {{{1, {0, 3}}, {2, {1, 3}}, {3, {1}}}};
  t.drop_atoms(std::vector<std::uint32_t>{0, 1});
  EXPECT_EQ(t.velocities, (std::vector<float>{2, 2, 2, 3, 3, 3}));
  EXPECT_EQ(t.fragment_partial_charges, (std::vector<float>{1.5f, 2.5f, 9.0f}));
  EXPECT_EQ(t.alts, (std::vector<Alt>{{0, {1}}, {1, {}}}));
}

TEST(TopologyDropAtoms, InconsistentListsAreInternalFailures) {
  {  // A dropped fragment atom without a formal charge.
    Topology t = atoms(3);
    t.formal_charges = {{0, 0}};
    t.fragments = {{{0, 1, 2}}};
    t.fragment_formal_charges = {{0}};
    // Fragment atom 2 has no formal charge to subtract, so reading index 2 of a 2-long list
    // panics.
    EXPECT_EQ(panic_text([&] { t.drop_atoms(std::vector<std::uint32_t>{2}); }),
              "index out of bounds: the len is 2 but the index is 2");
  }
  {  // Fewer fragment charges than fragments, beside atom charges.
    Topology t = atoms(2);
    t.formal_charges = {{0, 0}};
    t.fragments = {{{0}, {1}}};
    t.fragment_formal_charges = {{0}};
    // With atom charges present, each fragment needs its own charge entry even when nothing is
    // dropped.
    EXPECT_EQ(panic_text([&] { t.drop_atoms({}); }),
              "index out of bounds: the len is 1 but the index is 1");
  }
  {  // More multiplicities than fragments.
    Topology t = atoms(2);
    t.fragments.emplace();
    t.fragment_multiplicities = {{1}};
    // With no fragments, any multiplicity entry is out of range.
    EXPECT_EQ(panic_text([&] { t.drop_atoms({}); }),
              "index out of bounds: the len is 0 but the index is 0");
  }
  {  // Without atom charges a short fragment charge list is only filtered.
    Topology t = atoms(2);
    t.fragments = {{{0}, {1}}};
    t.fragment_formal_charges = {{4}};
    t.drop_atoms(std::vector<std::uint32_t>{0});
    // Fragment 0 goes with its 4, and fragment 1 never had an entry, so the list ends empty.
    EXPECT_EQ(t.fragment_formal_charges, std::vector<std::int32_t>{});
  }
}

TEST(TopologyDropAtoms, LargeDropKeepsEveryOtherAtom) {
  // Half of 200000 atoms: also guards against per-atom rescans of the removal set.
  const std::uint32_t n = 200000;
  Topology t = atoms(n);
  t.connectivity.emplace();
  t.fragments.emplace(1);
  std::vector<std::uint32_t> d;
  for (std::uint32_t i = 0; i < n; ++i) {
    // Every bond i-(i+1) touches one odd atom, so all bonds are removed.
    if (i + 1 < n) t.connectivity->push_back({i, i + 1, 1});
    (*t.fragments)[0].push_back(n - 1 - i);
    if (i % 2 == 1) d.push_back(i);
  }
  t.drop_atoms(d);
  ASSERT_EQ(t.symbols.size(), n / 2);
  EXPECT_TRUE(t.connectivity->empty());
  const IndexList& f = (*t.fragments)[0];
  ASSERT_EQ(f.size(), n / 2);
  for (std::uint32_t k = 0; k < n / 2; ++k) {
    // The fragment listed atoms from last to first. The kept even atom 2k becomes k and the
    // reverse order is kept, so position k holds n/2-1-k, and the new atom k has x = 2k.
    EXPECT_EQ(f[k], n / 2 - 1 - k);
    EXPECT_EQ(t.geometry[3 * k], static_cast<float>(2 * k));
  }
}

// ---------------------------------------------------------------- concat

TEST(TopologyConcat, PerAtomListsFillTheMissingSide) {
  // A per-atom list present on only one side is filled for the other side's atoms: empty labels,
  // zero charges, zero partial charges. Geometry is appended and the first side's V1 is kept.
  Topology first = atoms(2);
  first.version = TopologyVersion::V1;
  first.partial_charges = {{0.25f, 0.5f}};
  Topology second = atoms(3);
  second.labels = {{"N", "CA", "C"}};
  second.formal_charges = {{1, 0, -1}};
  first.concat(std::move(second));
  EXPECT_EQ(first.labels, (std::vector<std::string>{"", "", "N", "CA", "C"}));
  EXPECT_EQ(first.formal_charges, (std::vector<std::int32_t>{0, 0, 1, 0, -1}));
  EXPECT_EQ(first.partial_charges, (std::vector<float>{0.25f, 0.5f, 0, 0, 0}));
  EXPECT_EQ(first.symbols.size(), 5u);
  EXPECT_EQ(first.geometry,
            (std::vector<float>{0, 0, 0, 1, 10, -1, 0, 0, 0, 1, 10, -1, 2, 20, -2}));
  EXPECT_EQ(first.version, TopologyVersion::V1);
}

// The second side's bond and alt indices are raised by the first side's two atoms; a side without
// bonds or alts leaves the other side's entries unchanged. Lists absent on both sides stay absent.
TEST(TopologyConcat, BondsAndAltsAreShifted) {
  Topology first = atoms(2);
  Topology second = atoms(2);
  second.connectivity = {{{0, 1, 2}}};
  second.alts = {{{1, {0}}}};
  first.concat(std::move(second));
  EXPECT_EQ(first.connectivity, (std::vector<Bond>{{2, 3, 2}}));
  EXPECT_EQ(first.alts, (std::vector<Alt>{{3, {2}}}));

  Topology bonded = atoms(2);
  bonded.connectivity = {{{0, 1, 1}}};
  bonded.alts = {{{0, {1}}}};
  bonded.concat(atoms(1));
  EXPECT_EQ(bonded.connectivity, (std::vector<Bond>{{0, 1, 1}}));
  EXPECT_EQ(bonded.alts, (std::vector<Alt>{{0, {1}}}));

  Topology plain = atoms(1);
  plain.concat(atoms(1));
  EXPECT_FALSE(plain.connectivity);
  EXPECT_FALSE(plain.alts);
  EXPECT_FALSE(plain.formal_charges);
}

// A side without fragments joins as one fragment holding all its atoms, with charge 0 and
// multiplicity 1 filled only where the other side has those lists. The case with 2 and 2 atoms
// gives {0,1},{2},{3}, charges 0,1,-1 and multiplicities 1,2,1. Two empty sides give two empty
// fragments.
TEST(TopologyConcat, Fragments) {
  struct Side {
    std::size_t n;
    OptList<IndexList> fragments;
    OptList<std::int32_t> charges;
    OptList<std::uint8_t> multiplicities;
  };
  struct Case {
    Side first, second;
    std::vector<IndexList> fragments;
    OptList<std::int32_t> charges;
    OptList<std::uint8_t> multiplicities;
  };
  const Case cases[] = {
      {{2, {}, {}, {}}, {3, {}, {}, {}}, {{0, 1}, {2, 3, 4}}, {}, {}},
      {{2, {}, {}, {}},
       {2, {{{0}, {1}}}, {{1, -1}}, {{2, 1}}},
       {{0, 1}, {2}, {3}},
       {{0, 1, -1}},
       {{1, 2, 1}}},
      {{2, {{{0}, {1}}}, {{1, -1}}, {}},
       {2, {}, {}, {}},
       {{0}, {1}, {2, 3}},
       {{1, -1, 0}},
       {}},
      {{2, {{{1}, {0}}}, {{3, 4}}, {{2, 2}}},
       {1, {{{0}}}, {{5}}, {{3}}},
       {{1}, {0}, {2}},
       {{3, 4, 5}},
       {{2, 2, 3}}},
      {{0, {}, {}, {}}, {0, {}, {}, {}}, {{}, {}}, {}, {}},
  };
  for (const Case& c : cases) {
    Topology first = atoms(c.first.n);
    first.version = TopologyVersion::V1;
    first.fragments = c.first.fragments;
    first.fragment_formal_charges = c.first.charges;
    first.fragment_multiplicities = c.first.multiplicities;
    Topology second = atoms(c.second.n);
    second.fragments = c.second.fragments;
    second.fragment_formal_charges = c.second.charges;
    second.fragment_multiplicities = c.second.multiplicities;
    first.concat(std::move(second));
    EXPECT_EQ(first.fragments, c.fragments);
    EXPECT_EQ(first.fragment_formal_charges, c.charges);
    EXPECT_EQ(first.fragment_multiplicities, c.multiplicities);
  }
}

// The result takes the first side's version. A V0 first side takes the second side's formal
// charges and labels as atom_charges and atom_labels. A first side with formal charges becomes V1
// and reads the second's atom_charges as formal charges.
TEST(TopologyConcat, VersionFollowsTheFirst) {
  Topology v0 = atoms(1);
  v0.atom_charges = {{2}};
  Topology v1 = atoms(1);
  v1.formal_charges = {{-1}};
  v1.labels = {{"O"}};
  v0.concat(std::move(v1));
  EXPECT_EQ(v0.version, TopologyVersion::V0);
  EXPECT_EQ(v0.atom_charges, (std::vector<std::int32_t>{2, -1}));
  EXPECT_EQ(v0.atom_labels, (std::vector<std::string>{"", "O"}));
  EXPECT_FALSE(v0.formal_charges);
  EXPECT_FALSE(v0.labels);

  Topology first = atoms(1);
  first.formal_charges = {{2}};
  Topology second = atoms(1);
  second.atom_charges = {{-3}};  // read under its V1 name
  first.concat(std::move(second));
  EXPECT_EQ(first.version, TopologyVersion::V1);
  EXPECT_EQ(first.formal_charges, (std::vector<std::int32_t>{2, -3}));
  EXPECT_FALSE(first.atom_charges);
}

// The second side's two atoms get zero velocities, three numbers each. The first side's fragment
// gets partial charge 0, ahead of the second side's 0.5.
TEST(TopologyConcat, VelocitiesAndFragmentPartialChargesStayAligned) {
  Topology first = atoms(1);
  first.velocities = {{1, 2, 3}};
  first.fragments = {{{0}}};
  Topology second = atoms(2);
  second.fragment_partial_charges = {{0.5f}};
  first.concat(std::move(second));
  EXPECT_EQ(first.velocities, (std::vector<float>{1, 2, 3, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(first.fragment_partial_charges, (std::vector<float>{0, 0.5f}));
}

// ---------------------------------------------------------------- fragment charge sums

TEST(TopologyFragmentCharges, Sums) {
  // Sums use wrapping arithmetic and count repeated indices again. kMax + 1 wraps to kMin, an
  // empty fragment sums to 0, {2,2} gives -4 and {1,2} gives -1. Computing leaves the topology
  // unchanged.
  Topology t = atoms(3);
  t.formal_charges = {{kMax, 1, -2}};
  t.fragments = {{{0, 1}, {}, {2, 2}, {1, 2}}};
  const Topology before = t;
  EXPECT_EQ(t.compute_fragment_formal_charges(), (std::vector<std::int32_t>{kMin, 0, -4, -1}));
  EXPECT_EQ(t, before);

  // Without atom charges or without fragments there is no result.
  t.formal_charges.reset();
  EXPECT_FALSE(t.compute_fragment_formal_charges());
  t.formal_charges = {{1, 1, 1}};
  t.fragments.reset();
  EXPECT_FALSE(t.compute_fragment_formal_charges());
}

TEST(TopologyFragmentCharges, UpdateReplacesTheListOfTheOwnVersion) {
  // With fragments but no formal charges, the old fragment sums are removed rather than kept.
  Topology v1 = atoms(2);
  v1.fragments = {{{0, 1}}};
  v1.fragment_formal_charges = {{5}};
  v1.update_fragment_formal_charges();  // no formal charges: the stale sums go
  EXPECT_FALSE(v1.fragment_formal_charges);
  EXPECT_EQ(v1.version, TopologyVersion::V1);

  // In V0 the sums come from atom_charges and are written to fragment_charges: {0} gives 1 and
  // {0,1} gives 1 - 3 = -2.
  Topology v0 = atoms(2);
  v0.atom_charges = {{1, -3}};
  v0.fragments = {{{0}, {0, 1}}};
  v0.fragment_charges = {{9, 9}};
  EXPECT_EQ(v0.compute_fragment_formal_charges(), (std::vector<std::int32_t>{1, -2}));
  v0.update_fragment_formal_charges();
  EXPECT_EQ(v0.fragment_charges, (std::vector<std::int32_t>{1, -2}));
  EXPECT_FALSE(v0.fragment_formal_charges);
  EXPECT_EQ(v0.version, TopologyVersion::V0);
}

TEST(TopologyFragmentCharges, AtomWithoutChargeIsAnInternalFailure) {
  // Atom 1 is in a fragment but has no charge entry, so both computing and updating panic.
  Topology t = atoms(2);
  t.formal_charges = {{0}};
  t.fragments = {{{0, 1}}};
  EXPECT_EQ(panic_text([&] { t.compute_fragment_formal_charges(); }),
            "index out of bounds: the len is 1 but the index is 1");
  EXPECT_EQ(panic_text([&] { t.update_fragment_formal_charges(); }),
            "index out of bounds: the len is 1 but the index is 1");
}

// ---------------------------------------------------------------- distance

TEST(TopologyDistance, Euclidean) {
  // Distance is symmetric and zero for an atom with itself. Atom 3 would read geometry index 9,
  // and after the pop atom 2's z is index 8. Index 0x55555556 times 3 is 4294967298, which would
  // be 2, inside the list, if computed in 32 bits; the panic text shows the full value.
  Topology t = atoms(3);
  t.geometry = {0, 0, 0, 3, 4, 0, 1, 1, 1};
  EXPECT_EQ(t.distance(0, 1), 5.0f);
  EXPECT_EQ(t.distance(1, 0), 5.0f);
  EXPECT_EQ(t.distance(1, 1), 0.0f);
  EXPECT_EQ(t.distance(0, 2), std::sqrt(3.0f));
  EXPECT_EQ(panic_text([&] { t.distance(0, 3); }),
            "index out of bounds: the len is 9 but the index is 9");
  t.geometry.pop_back();  // atom 2 lacks its z
  EXPECT_EQ(panic_text([&] { t.distance(2, 0); }),
            "index out of bounds: the len is 8 but the index is 8");
  // A huge index must not wrap around into the list.
  EXPECT_EQ(panic_text([&] { t.distance(0, 0x55555556u); }),
            "index out of bounds: the len is 8 but the index is 4294967298");
}

}  // namespace
}  // namespace vyr
