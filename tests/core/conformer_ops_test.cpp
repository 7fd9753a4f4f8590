/*
 * Tests three Conformer operations: finding an amino acid by sequence number and insertion code,
 * dropping amino acids or residues, and concatenating two conformers. Dropping has to renumber
 * every list that holds atom indices. Small builders make carbon-only topologies and index ranges.
 * protein() builds a six-atom fixture with every optional list filled, and each drop and concat
 * test starts from a fresh copy of it. Expected results are written out as literal lists, so each
 * case also works as an example of how atom indices shift.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/panic.h"
#include "model/amino_acid_error.h"
#include "model/conformer.h"

namespace vyr {
namespace {

using Positions = std::vector<std::uint64_t>;

// Builds n carbon atoms with version V1, placing atom i at (i, i, i), so geometry holds 3n floats;
// there are no labels, charges or bonds.
Topology atoms(std::size_t n) {
  Topology t;
  t.version = TopologyVersion::V1;
  for (std::size_t i = 0; i < n; ++i) {
    t.symbols.push_back(Element::C);
    const auto f = static_cast<float>(i);
    t.geometry.insert(t.geometry.end(), {f, f, f});
  }
  return t;
}

// Half-open range [from, to); empty when from is not below to.
IndexList range(std::uint32_t from, std::uint32_t to) {
  IndexList r;
  for (std::uint32_t i = from; i < to; ++i) r.push_back(i);
  return r;
}

// ---------------------------------------------------------------- find_amino_acid

Conformer with_seq_ids(std::vector<std::int32_t> ids, OptList<std::string> codes) {
  // There is no amino_acids list, only the number and code lists, so these cases show the search
  // works from those lists.
  Conformer c;
  c.topology = atoms(0);
  c.amino_acid_seq_ids = std::move(ids);
  c.amino_acid_insertion_codes = std::move(codes);
  return c;
}

TEST(ConformerFindAminoAcid, MatchesSequenceNumberAndInsertionCode) {
  // With a code list, a missing code acts like the empty code: 10 with no code matches only
  // position 1, not the "A" entry at position 2.
  const Conformer coded = with_seq_ids({9, 10, 10}, {{"", "", "A"}});
  // Without a code list only a missing code can match; asking for "" or "A" finds nothing.
  const Conformer uncoded = with_seq_ids({9, 10, 10}, std::nullopt);
  // Codes are compared exactly, so "a" and "A" are different.
  const Conformer lower = with_seq_ids({10, 10}, {{"a", "A"}});
  const struct {
    const Conformer* c;
    std::int32_t seq;
    std::optional<std::string_view> code;
    std::optional<std::size_t> want;
  } cases[] = {
      {&coded, 10, std::nullopt, 1},
      {&coded, 10, "A", 2},
      {&coded, 10, "", 1},
      {&coded, 10, "B", std::nullopt},
      {&coded, 9, std::nullopt, 0},
      {&coded, 11, std::nullopt, std::nullopt},
      {&uncoded, 10, "A", std::nullopt},
      {&uncoded, 9, "", std::nullopt},
      {&uncoded, 9, std::nullopt, 0},
      {&lower, 10, "A", 1},
      {&lower, 10, "a", 0},
  };
  // The message shows the number and the code, or "(none)", to identify a failing case.
  for (const auto& c : cases) {
    EXPECT_EQ(c.c->find_amino_acid(c.seq, c.code), c.want)
        << c.seq << " " << c.code.value_or("(none)");
  }
  // Without a sequence-number list every number is not found, including 0 and negatives.
  Conformer none;
  none.topology = atoms(1);
  for (std::int32_t s : {0, 1, -1}) EXPECT_EQ(none.find_amino_acid(s, std::nullopt), std::nullopt);
}

// Each case has two candidates with the same number and the same effective code, so the search
// throws instead of picking one.
TEST(ConformerFindAminoAcid, SeveralMatchesAreAnError) {
  const struct {
    Conformer c;
    std::int32_t seq;
    std::optional<std::string_view> code;
    const char* want;
  } cases[] = {
      {with_seq_ids({9, 10, 10}, std::nullopt), 10, std::nullopt,
       "duplicate amino acid with same seq_id and insertion code: 10"},
      {with_seq_ids({-4, 1, -4}, {{"B", "", "B"}}), -4, "B",
       "duplicate amino acid with same seq_id and insertion code: -4B"},
      {with_seq_ids({3, 3}, {{"", ""}}), 3, "",
       "duplicate amino acid with same seq_id and insertion code: 3"},
  };
  for (const auto& c : cases) {
    try {
      c.c.find_amino_acid(c.seq, c.code);
      // Reached only when no error was thrown, which the test reports as a failure.
      ADD_FAILURE() << "no error for " << c.want;
    } catch (const AminoAcidError& e) {
      EXPECT_EQ(e.kind(), AminoAcidError::Kind::DuplicateAminoAcid);
      EXPECT_EQ(e.message(), c.want);
      // The error carries the requested code unchanged: a missing code stays missing and "" stays
      // "".
      EXPECT_EQ(e.insertion_code(), c.code ? std::optional<std::string>(*c.code) : std::nullopt);
    }
  }
}

// The search does not stop at its first match: with ids {10, 10} and one code, position 0 matches,
// then reading the code of position 1 fails.
TEST(ConformerFindAminoAcid, ShortInsertionCodeListIsAnInternalFailure) {
  // A later candidate without a code fails even after an earlier one matched.
  const Conformer c = with_seq_ids({10, 10}, {{""}});
  try {
    c.find_amino_acid(10, std::nullopt);
    ADD_FAILURE();
  } catch (const Panic& p) {
    EXPECT_EQ(p.message(), "index out of bounds: the len is 1 but the index is 1");
  }
  // Candidates are only those with the number: no failure when the short list covers them.
  EXPECT_EQ(with_seq_ids({10, 11}, {{""}}).find_amino_acid(10, std::nullopt), 0u);
}

// ---------------------------------------------------------------- drop

// Six atoms: amino acids [0,1] (seq 1) and [2,3] (seq 2), residue [4] and [5].
Conformer protein() {
  // Every formal charge equals its atom index, so each fragment charge is the sum over its atoms:
  // 0+1+2+3 = 6, then 4 and 5. The bonds form the chain 0-1-2-3-4-5.
  Conformer c;
  c.topology = atoms(6);
  c.topology.formal_charges = {{0, 1, 2, 3, 4, 5}};
  c.topology.connectivity = {{{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}}};
  c.topology.fragments = {{{0, 1, 2, 3}, {4}, {5}}};
  c.topology.fragment_formal_charges = {{6, 4, 5}};
  c.amino_acids = {{{0, 1}, {2, 3}}};
  c.amino_acid_seq = {{AminoAcid::GLY, AminoAcid::ALA}};
  c.amino_acid_seq_ids = {{1, 2}};
  c.amino_acid_insertion_codes = {{"", "B"}};
  c.amino_acid_labels = {{{1, "GLY1"}, {2, "ALA2"}}};
  c.residues = {{{4}, {5}}};
  c.residue_seq = {{"HOH", "NA"}};
  c.residue_seq_ids = {{3, 4}};
  c.residue_insertion_codes = {{"", ""}};
  c.residue_labels = {{{3, "HOH3"}, {4, "NA4"}}};
  c.subunits = {{{0, 1, 2, 3}, {4, 5}}};
  return c;
}

TEST(ConformerDrop, AminoAcid) {
  // A position listed twice is dropped once, so both lists give the same result.
  for (const Positions& drop : {Positions{0}, Positions{0, 0}}) {
    Conformer c = protein();
    c.drop_amino_acids(drop);
    EXPECT_EQ(c.amino_acids, (std::vector<IndexList>{{0, 1}}));
    EXPECT_EQ(c.amino_acid_seq, std::vector<AminoAcid>{AminoAcid::ALA});
    EXPECT_EQ(c.amino_acid_seq_ids, std::vector<std::int32_t>{2});
    EXPECT_EQ(c.amino_acid_insertion_codes, std::vector<std::string>{"B"});
    EXPECT_EQ(c.amino_acid_labels, (std::vector<Label>{{2, "ALA2"}}));
    // Atoms 0 and 1 go, so the later atoms 2..5 become 0..3 in every group list.
    EXPECT_EQ(c.residues, (std::vector<IndexList>{{2}, {3}}));
    EXPECT_EQ(c.residue_seq, protein().residue_seq);
    EXPECT_EQ(c.subunits, (std::vector<IndexList>{{0, 1}, {2, 3}}));
    EXPECT_EQ(c.topology.symbols.size(), 4u);
    EXPECT_EQ(c.topology.formal_charges, (std::vector<std::int32_t>{2, 3, 4, 5}));
    // Bonds touching a dropped atom go (0-1, 1-2), and the rest shift: 2-3, 3-4, 4-5 become 0-1,
    // 1-2, 2-3.
    EXPECT_EQ(c.topology.connectivity, (std::vector<Bond>{{0, 1, 1}, {1, 2, 1}, {2, 3, 1}}));
    EXPECT_EQ(c.topology.fragments, (std::vector<IndexList>{{0, 1}, {2}, {3}}));
    // The shortened fragment's charge is summed again from its kept atoms: 2 + 3 = 5.
    EXPECT_EQ(c.topology.fragment_formal_charges, (std::vector<std::int32_t>{5, 4, 5}));
  }
}

TEST(ConformerDrop, ResiduesAndEmptiedSubunit) {
  Conformer c = protein();
  // Positions may be listed in any order; {1, 0} removes both residues.
  c.drop_residues(Positions{1, 0});
  EXPECT_EQ(c.residues, std::vector<IndexList>{});
  EXPECT_EQ(c.residue_seq, std::vector<std::string>{});
  EXPECT_EQ(c.residue_seq_ids, std::vector<std::int32_t>{});
  EXPECT_EQ(c.residue_labels, std::vector<Label>{});
  EXPECT_EQ(c.amino_acids, protein().amino_acids);
  EXPECT_EQ(c.amino_acid_labels, protein().amino_acid_labels);
  // The emptied chain stays so that later chains keep their positions.
  EXPECT_EQ(c.subunits, (std::vector<IndexList>{{0, 1, 2, 3}, {}}));
  // Unlike subunits, fragments that become empty are removed together with their charges.
  EXPECT_EQ(c.topology.fragments, (std::vector<IndexList>{{0, 1, 2, 3}}));
  EXPECT_EQ(c.topology.fragment_formal_charges, std::vector<std::int32_t>{6});
}

TEST(ConformerDrop, SharedAtomsLeaveKeptGroups) {
  // Atom 2 is in amino acid 0 and in the residue; dropping the residue must not leave the
  // amino acid pointing at whatever atom takes index 2.
  Conformer c;
  c.topology = atoms(4);
  c.amino_acids = {{{0, 1, 2}, {3}}};
  c.residues = {{{2}}};
  c.drop_residues(Positions{0});
  // The shared atom leaves the kept amino acid too, and atom 3 renumbers to 2.
  EXPECT_EQ(c.amino_acids, (std::vector<IndexList>{{0, 1}, {2}}));
}

// The positions are checked against amino_acids (length 3). Each parallel list then removes only
// the listed positions it actually has.
TEST(ConformerDrop, ParallelListsOfOtherLengthsLoseTheListedPositions) {
  Conformer c;
  c.topology = atoms(3);
  c.amino_acids = {{{0}, {1}, {2}}};
  c.amino_acid_seq_ids = {{1}};                 // shorter: position 1 is not there
  c.amino_acid_insertion_codes = {{"a", "b", "c", "d"}};  // longer
  c.drop_amino_acids(Positions{1});
  EXPECT_EQ(c.amino_acids, (std::vector<IndexList>{{0}, {1}}));
  EXPECT_EQ(c.amino_acid_seq_ids, std::vector<std::int32_t>{1});
  EXPECT_EQ(c.amino_acid_insertion_codes, (std::vector<std::string>{"a", "c", "d"}));
}

TEST(ConformerDrop, NothingListedStillAppliesTheTopologyEffects) {
  Conformer c = protein();
  c.topology.version.reset();
  c.topology.partial_charges = {{0, 0, 0, 0, 0, 0}};
  c.topology.fragments->insert(c.topology.fragments->begin(), IndexList{});
  c.topology.fragment_formal_charges->insert(c.topology.fragment_formal_charges->begin(), 9);
  // An empty drop list still sets the version, drops the partial charges and removes the empty
  // fragment with its charge 9.
  c.drop_amino_acids({});
  Conformer want = protein();
  want.topology.version = TopologyVersion::V1;
  EXPECT_EQ(c, want);
}

// A residue_seq list alone is not a group list, so nothing runs: out-of-range positions 7 and 3
// raise no failure, and the version and partial charges stay as they were.
TEST(ConformerDrop, WithoutGroupsNothingChanges) {
  Conformer c;
  c.topology = atoms(2);
  c.topology.version.reset();
  c.topology.partial_charges = {{1, 2}};
  c.residue_seq = {{"HOH"}};
  const Conformer before = c;
  c.drop_residues(Positions{0, 7});
  c.drop_amino_acids(Positions{3});
  EXPECT_EQ(c, before);
}

TEST(ConformerDrop, PositionOutOfRangeFailsBeforeAnyChange) {
  Conformer c = protein();
  try {
    // Position 5 is beyond the two amino acids; the whole list is checked before anything is
    // removed.
    c.drop_amino_acids(Positions{0, 5});
    ADD_FAILURE();
  } catch (const Panic& p) {
    EXPECT_EQ(p.message(), "index out of bounds: the len is 2 but the index is 5");
  }
  EXPECT_EQ(c, protein());
}

// ---------------------------------------------------------------- concat

TEST(ConformerConcat, GroupsAreAppendedWithShiftedAtoms) {
  // Ten atoms, then five: every atom index from the second conformer shifts by 10.
  Conformer first;
  first.topology = atoms(10);
  first.amino_acids = {{range(0, 10)}};
  first.amino_acid_seq_ids = {{1}};
  first.amino_acid_insertion_codes = {{""}};
  first.residue_insertion_codes = {{"A"}};
  first.subunits = {{range(0, 10)}};
  first.pockets.emplace();
  Conformer second;
  second.topology = atoms(5);
  second.amino_acids = {{range(0, 5)}};
  second.amino_acid_seq_ids = {{7}};
  second.amino_acid_insertion_codes = {{"B"}};
  second.residues = {{{4}}};
  second.residue_insertion_codes = {{"C"}};
  second.residue_labels = {{{4, "X"}}};
  second.subunits = {{range(0, 5)}};
  second.topology.alts = {{{0, {1, 2}}}};
  second.binding_site_interactions = {{BindingSiteInteraction{}}};
  second.pockets = {{Pocket{}}};

  // The second is moved in, so it must not be used afterwards.
  first.concat(std::move(second));
  EXPECT_EQ(first.amino_acids, (std::vector<IndexList>{range(0, 10), range(10, 15)}));
  EXPECT_EQ(first.amino_acid_seq_ids, (std::vector<std::int32_t>{1, 7}));
  EXPECT_EQ(first.amino_acid_insertion_codes, (std::vector<std::string>{"", "B"}));
  // The first has no residues, so the second's residue {4} becomes {14}.
  EXPECT_EQ(first.residues, std::vector<IndexList>{{14}});
  // Insertion-code lists present on both sides are appended, even though the first has no
  // residues.
  EXPECT_EQ(first.residue_insertion_codes, (std::vector<std::string>{"A", "C"}));
  // Labels hold sequence numbers and names, not atoms, so the 4 is not shifted.
  EXPECT_EQ(first.residue_labels, (std::vector<Label>{{4, "X"}}));
  EXPECT_EQ(first.subunits, (std::vector<IndexList>{range(0, 10), range(10, 15)}));
  EXPECT_EQ(first.topology.alts, (std::vector<Alt>{{10, {11, 12}}}));
  // Neither side had fragments; each side becomes one fragment of its own atoms.
  EXPECT_EQ(first.topology.fragments, (std::vector<IndexList>{range(0, 10), range(10, 15)}));
  EXPECT_FALSE(first.amino_acid_seq);
  // Interactions present only on the second are not carried over, and the first's empty pocket
  // list stays empty even though the second has one pocket.
  EXPECT_FALSE(first.binding_site_interactions);
  EXPECT_EQ(first.pockets, std::vector<Pocket>{});
}

TEST(ConformerConcat, FirstWithoutGroupsTakesTheSeconds) {
  Conformer first;
  first.topology = atoms(3);
  first.topology.alts = {{{2, {}}}};
  Conformer second = protein();
  first.concat(std::move(second));
  const Conformer p = protein();
  // The protein's atoms are shifted by the first's three atoms: {0,1} becomes {3,4} and residue
  // {4} becomes {7}.
  EXPECT_EQ(first.amino_acids, (std::vector<IndexList>{{3, 4}, {5, 6}}));
  EXPECT_EQ(first.residues, (std::vector<IndexList>{{7}, {8}}));
  EXPECT_EQ(first.amino_acid_seq, p.amino_acid_seq);
  EXPECT_EQ(first.amino_acid_labels, p.amino_acid_labels);
  EXPECT_EQ(first.residue_seq, p.residue_seq);
  EXPECT_EQ(first.topology.alts, (std::vector<Alt>{{2, {}}}));
  EXPECT_EQ(first.topology.connectivity->front(), (Bond{3, 4, 1}));
  EXPECT_EQ(first.topology.fragments,
            (std::vector<IndexList>{{0, 1, 2}, {3, 4, 5, 6}, {7}, {8}}));
  // The first's atoms form one fragment with charge 0, followed by the protein's fragments and
  // their charges 6, 4, 5.
  EXPECT_EQ(first.topology.fragment_formal_charges, (std::vector<std::int32_t>{0, 6, 4, 5}));
}

}  // namespace
}  // namespace vyr
