/*
 * Tests the conformer model in three areas: resolving and switching the topology between V0 and V1
 * field names, the messages is_valid writes to standard error, and the text produced for single
 * atoms and bonds. Each validity case starts from a two-atom conformer, applies one edit and
 * compares the entire captured stderr. This fixes both which violation is reported when several
 * exist and the order the checks run in. A plain pairwise scan acts as the reference for
 * fragment-overlap messages and is compared with the checker on random input. Description tests
 * use a seven-atom, two-amino-acid conformer and expect a Panic when an index runs past a list.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/panic.h"
#include "model/conformer.h"

namespace vyr {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Gives every symbol three zeroed coordinates, for example 2 symbols and 6 floats, so the geometry
// checks pass unless a case breaks them on purpose.
Topology topology_of(std::vector<Element> symbols) {
  Topology t;
  t.symbols = std::move(symbols);
  t.geometry.assign(3 * t.symbols.size(), 0.0f);
  return t;
}

// Two atoms, no optional list: passes every check.
Conformer small() {
  Conformer c;
  c.topology = topology_of({Element::C, Element::N});
  return c;
}

// Pairs the result of is_valid with everything it wrote to standard error during that one call.
struct Checked {
  bool valid;
  std::string stderr_text;
};

// Capture has to start before is_valid runs so its messages end up in the returned text.
// GetCapturedStderr ends the capture.
Checked check(const Conformer& c) {
  CaptureStderr();
  bool valid = c.is_valid();
  return {valid, GetCapturedStderr()};
}

// ---------------------------------------------------------------- versions

TEST(TopologyVersion, Resolution) {
  // With no version and no V1-named list, resolution gives V0. Any present formal_charges, labels
  // or fragment_formal_charges, even an empty one, gives V1.
  Topology t = topology_of({Element::C});
  EXPECT_EQ(t.resolved_version(), TopologyVersion::V0);
  t.formal_charges.emplace();  // an empty list counts as present
  EXPECT_EQ(t.resolved_version(), TopologyVersion::V1);

  // The V0-named lists alone leave the result at V0.
  Topology v0 = topology_of({Element::C});
  v0.atom_charges = {{0}};
  v0.atom_labels = {{"C"}};
  v0.fragment_charges = {{0}};
  EXPECT_EQ(v0.resolved_version(), TopologyVersion::V0);
  // Adding the V1-named fragment list is enough to flip it to V1.
  v0.fragment_formal_charges.emplace();
  EXPECT_EQ(v0.resolved_version(), TopologyVersion::V1);
  // An explicit version wins over whatever lists are present.
  v0.version = TopologyVersion::V0;
  EXPECT_EQ(v0.resolved_version(), TopologyVersion::V0);

  Topology labelled = topology_of({Element::C});
  labelled.labels.emplace();
  EXPECT_EQ(labelled.resolved_version(), TopologyVersion::V1);
}

TEST(TopologyVersion, ToV1DropsTwinOfExplicitV0) {
  Topology t = topology_of({Element::C});
  t.version = TopologyVersion::V0;
  t.formal_charges = {{1}};
  // to_v1 is expected to report false here, where it switches from an explicit V0. The V1-named
  // formal_charges that sat in the V0 topology does not survive the switch and ends up absent.
  EXPECT_FALSE(t.to_v1());
  EXPECT_EQ(t.version, TopologyVersion::V1);
  EXPECT_FALSE(t.formal_charges);
}

TEST(TopologyVersion, BareTopologyComesBackExplicitV0) {
  Topology t = topology_of({Element::C});
  // to_v1 makes the version explicit without creating any V1 list. to_v0 then sets V0 without
  // creating any V0 list, so only the version field changes across the round trip.
  EXPECT_FALSE(t.to_v1());
  EXPECT_EQ(t.version, TopologyVersion::V1);
  EXPECT_FALSE(t.formal_charges || t.labels || t.fragment_formal_charges);
  EXPECT_TRUE(t.to_v0());
  EXPECT_EQ(t.version, TopologyVersion::V0);
  EXPECT_FALSE(t.atom_charges || t.atom_labels || t.fragment_charges);
}

TEST(TopologyVersion, SwitchMovesTheThreeLists) {
  Topology t = topology_of({Element::C, Element::O});
  t.formal_charges = {{1, -1}};
  t.labels = {{"C", "O"}};
  t.fragments = {{{0, 1}}};
  t.fragment_formal_charges = {{0}};
  // Snapshot taken so each moved list can be compared with its value before the switches.
  Topology original = t;

  // The three V1 lists move to atom_charges, atom_labels and fragment_charges, and the V1 names
  // become absent.
  EXPECT_TRUE(t.to_v0());
  EXPECT_EQ(t.version, TopologyVersion::V0);
  EXPECT_EQ(t.atom_charges, original.formal_charges);
  EXPECT_EQ(t.atom_labels, original.labels);
  EXPECT_EQ(t.fragment_charges, original.fragment_formal_charges);
  EXPECT_FALSE(t.formal_charges || t.labels || t.fragment_formal_charges);
  EXPECT_FALSE(t.to_v0());  // already V0

  // v1_copy gives the V1 naming in a separate topology and leaves t in V0.
  Topology copy = t.v1_copy();
  EXPECT_EQ(t.version, TopologyVersion::V0);  // the copy leaves the original alone
  EXPECT_EQ(copy.formal_charges, original.formal_charges);

  // The lists move back. The original had no explicit version and resolved to V1 only through its
  // lists, so it needs version V1 set before it compares equal.
  EXPECT_FALSE(t.to_v1());
  original.version = TopologyVersion::V1;
  EXPECT_EQ(t, original);
  EXPECT_TRUE(t.to_v1());  // already V1: nothing moves
  EXPECT_EQ(t, original);
}

TEST(TopologyVersion, ToV1OnV1KeepsStrayV0List) {
  Topology t = topology_of({Element::C});
  t.formal_charges = {{0}};
  t.atom_charges = {{5}};
  // On a topology that already resolves to V1, to_v1 reports true and only makes the version
  // explicit. A stray V0 list such as atom_charges is left as it is.
  EXPECT_TRUE(t.to_v1());
  EXPECT_EQ(t.version, TopologyVersion::V1);
  EXPECT_EQ(t.atom_charges, std::vector<std::int32_t>{5});
}

// ---------------------------------------------------------------- validity

struct ValidityCase {
  // Shown with any failed expectation so the failing case can be identified.
  const char* name;
  // Applied to a fresh small() to produce the situation the case checks.
  std::function<void(Conformer&)> edit;
  const char* expected;  // the whole standard error text; empty when valid
};

// Two single-atom groups, used wherever a two-entry sequence needs matching groups.
const std::vector<IndexList> kTwoGroups = {{0}, {1}};

// When an edit creates two violations, the expected text is the one from the check that runs
// first. The table therefore pins the order: amino acids, residues, topology naming, per-atom
// lengths, fragments, bonds. Atoms beyond the symbol count are never reported, whether they appear
// in fragments or in bonds.
std::vector<ValidityCase> validity_cases() {
  using V = TopologyVersion;
  // A consistent two-amino-acid base that later cases break one list at a time.
  auto seq2 = [](Conformer& c) {
    c.amino_acids = kTwoGroups;
    c.amino_acid_seq = {{AminoAcid::GLY, AminoAcid::ALA}};
  };
  // The same consistent base for residues.
  auto res2 = [](Conformer& c) {
    c.residues = kTwoGroups;
    c.residue_seq = {{"HOH", "HOH"}};
  };
  return {
      {"plain", [](Conformer&) {}, ""},
      // amino acids without a sequence
      {"aa ids without seq", [](Conformer& c) { c.amino_acid_seq_ids = {{1, 2}}; },
       "cannot have amino acid seq ids without amino acid seq\n"},
      {"aa ids before labels",
       [](Conformer& c) {
         // Labels and seq ids are both present without a sequence. The seq ids message wins, so
         // seq ids are checked before labels.
         c.amino_acid_labels.emplace();
         c.amino_acid_seq_ids.emplace();
       },
       "cannot have amino acid seq ids without amino acid seq\n"},
      {"aa icodes without seq", [](Conformer& c) { c.amino_acid_insertion_codes = {{""}}; },
       "cannot have amino acid insertion codes without amino acid seq\n"},
      {"aa labels without seq", [](Conformer& c) { c.amino_acid_labels = {{{1, "A"}}}; },
       "cannot have amino acid labels without amino acid seq\n"},
      {"aa groups without seq pass", [](Conformer& c) { c.amino_acids = kTwoGroups; }, ""},
      // amino acids with a sequence
      {"aa seq without groups", [](Conformer& c) { c.amino_acid_seq = {{AminoAcid::GLY}}; },
       "cannot have amino acid seq without amino acids\n"},
      {"aa seq mismatched",
       [&](Conformer& c) {
         seq2(c);
         // Leaves two sequence entries against one group.
         c.amino_acids->pop_back();
       },
       "mismatched amino acid seq and amino acids\n"},
      {"aa ids mismatched",
       [&](Conformer& c) {
         // Labels are an empty list and also mismatched, but the seq ids length of 1 against 2 is
         // reported first.
         seq2(c);
         c.amino_acid_seq_ids = {{1}};
         c.amino_acid_labels.emplace();
       },
       "mismatched amino acid seq ids and amino acid seq\n"},
      {"aa icodes mismatched",
       [&](Conformer& c) {
         seq2(c);
         c.amino_acid_seq_ids = {{1, 2}};
         // Three insertion codes against a two-entry sequence.
         c.amino_acid_insertion_codes = {{"", "", "A"}};
       },
       "mismatched amino acid insertion codes and amino acid seq\n"},
      {"aa labels mismatched",
       [&](Conformer& c) {
         seq2(c);
         // An empty labels list counts as mismatched, so the number of label pairs is compared
         // with the sequence length.
         c.amino_acid_labels.emplace();
       },
       "mismatched amino acid labels and amino acid seq\n"},
      {"aa complete",
       [&](Conformer& c) {
         // Every optional amino acid list matches the two-entry sequence, so nothing is printed.
         seq2(c);
         c.amino_acid_seq_ids = {{1, 2}};
         c.amino_acid_insertion_codes = {{"", "B"}};
         c.amino_acid_labels = {{{0, "a"}, {1, "b"}}};
       },
       ""},
      // residues
      {"res seq without groups", [](Conformer& c) { c.residue_seq = {{"HOH"}}; },
       "cannot have residue seq without residues\n"},
      {"res seq mismatched",
       [&](Conformer& c) {
         res2(c);
         // Three residue names against two groups.
         c.residue_seq->push_back("NA");
       },
       "mismatched residue seq and residues\n"},
      {"res ids without groups", [](Conformer& c) { c.residue_seq_ids.emplace(); },
       "cannot have residue seq ids without residues\n"},
      {"res ids mismatched",
       [&](Conformer& c) {
         res2(c);
         c.residue_seq_ids = {{7}};
       },
       "mismatched residue seq ids and residues\n"},
      {"res ids measured against groups",
       [](Conformer& c) {
         // Residue seq ids are measured against the residue groups, not residue_seq. Two ids pass
         // here even though there is no residue_seq.
         c.residues = kTwoGroups;
         c.residue_seq_ids = {{7, 8}};
       },
       ""},
      {"res icodes without seq",
       [](Conformer& c) {
         // Insertion codes need residue_seq even when the groups exist.
         c.residues = kTwoGroups;
         c.residue_insertion_codes = {{"", ""}};
       },
       "cannot have residue insertion codes without residue seq\n"},
      {"res icodes mismatched",
       [&](Conformer& c) {
         res2(c);
         c.residue_insertion_codes = {{""}};
       },
       "mismatched residue insertion codes and residue seq\n"},
      {"res labels without seq",
       [](Conformer& c) {
         c.residues = kTwoGroups;
         c.residue_labels.emplace();
       },
       "cannot have residue labels without residue seq\n"},
      {"res labels mismatched",
       [&](Conformer& c) {
         res2(c);
         // One label pair against two residue names.
         c.residue_labels = {{{1, "x"}}};
       },
       "mismatched residue labels and residue seq\n"},
      {"amino acids before residues",
       [](Conformer& c) {
         // residue_seq without residues is also wrong, but the amino acid message is printed, so
         // amino acid checks run first.
         c.residue_seq = {{"HOH"}};
         c.amino_acid_labels.emplace();
       },
       "cannot have amino acid labels without amino acid seq\n"},
      {"residues before topology",
       [](Conformer& c) {
         // Geometry is now too short as well, yet only the residue message appears.
         c.residue_seq = {{"HOH"}};
         c.topology.geometry.pop_back();
       },
       "cannot have residue seq without residues\n"},
      // topology stage 1: naming version
      {"both charge lists resolve to V1",
       [](Conformer& c) {
         // formal_charges makes the topology resolve to V1, so atom_charges is a naming error.
         // Every naming error is followed by the line "Topology version is incorrect".
         c.topology.formal_charges = {{0, 0}};
         c.topology.atom_charges = {{0, 0}};
       },
       "atom_charges are formal_charges in v1\nTopology version is incorrect\n"},
      {"V1 with atom_labels",
       [](Conformer& c) {
         // atom_labels is reported ahead of fragment_charges under V1.
         c.topology.version = V::V1;
         c.topology.atom_labels = {{"C", "N"}};
         c.topology.fragment_charges.emplace();
       },
       "atom_labels are labels v1\nTopology version is incorrect\n"},
      {"V1 with fragment_charges",
       [](Conformer& c) {
         // With no explicit version, labels makes it resolve to V1, so the V0 fragment_charges is
         // the error.
         c.topology.labels = {{"C", "N"}};
         c.topology.fragment_charges.emplace();
       },
       "fragment_charges are fragment_formal_charges in v1\nTopology version is incorrect\n"},
      {"V0 with formal_charges",
       [](Conformer& c) {
         // Under V0, formal_charges is reported ahead of labels.
         c.topology.version = V::V0;
         c.topology.formal_charges = {{0, 0}};
         c.topology.labels = {{"C", "N"}};
       },
       "formal_charges are atom_charges in v0\nTopology version is incorrect\n"},
      {"V0 with labels",
       [](Conformer& c) {
         c.topology.version = V::V0;
         c.topology.labels = {{"C", "N"}};
       },
       "Labels are atom_labels v0\nTopology version is incorrect\n"},
      {"V0 with fragment_formal_charges",
       [](Conformer& c) {
         c.topology.version = V::V0;
         c.topology.fragment_formal_charges.emplace();
       },
       "fragment_formal_charges are fragment_charges in v0\nTopology version is incorrect\n"},
      {"version before geometry",
       [](Conformer& c) {
         // The naming message wins over the short geometry, so the version stage runs before the
         // per-atom lengths.
         c.topology.version = V::V0;
         c.topology.labels.emplace();
         c.topology.geometry.pop_back();
       },
       "Labels are atom_labels v0\nTopology version is incorrect\n"},
      // topology stage 2: per-atom lists
      {"geometry not a multiple of 3", [](Conformer& c) { c.topology.geometry.resize(5); },
       "Geometry length must be a multiple of 3 but is 5\n"},
      {"geometry too short", [](Conformer& c) { c.topology.geometry.resize(3); },
       "Geometry length must be 3 times the number of symbols (2) but is 3\n"},
      {"formal charges length",
       [](Conformer& c) {
         // The wrong charge length is reported ahead of the empty labels list. The message says
         // atom charges whichever name holds them, and the same goes for partial_charges.
         c.topology.formal_charges = {{0}};
         c.topology.labels.emplace();
       },
       "Atom charges length must be the same as the number of symbols (2) but is 1\n"},
      {"V0 atom charges read as formal charges",
       [](Conformer& c) { c.topology.atom_charges = {{0, 0, 0}}; },
       "Atom charges length must be the same as the number of symbols (2) but is 3\n"},
      {"partial charges length", [](Conformer& c) { c.topology.partial_charges.emplace(); },
       "Atom charges length must be the same as the number of symbols (2) but is 0\n"},
      {"labels length", [](Conformer& c) { c.topology.labels = {{"C"}}; },
       "Atom labels length must be the same as the number of symbols (2) but is 1\n"},
      {"V0 atom labels read as labels",
       [](Conformer& c) {
         // V0 atom_labels is length-checked under the same message as labels.
         c.topology.version = V::V0;
         c.topology.atom_labels = {{"C", "N", "O"}};
       },
       "Atom labels length must be the same as the number of symbols (2) but is 3\n"},
      {"atom lists before fragments",
       [](Conformer& c) {
         // The per-atom list error wins over the shared atom 1, so per-atom lengths come before
         // fragments.
         c.topology.labels = {{"C"}};
         c.topology.fragments = {{{0, 1}, {1}}};
       },
       "Atom labels length must be the same as the number of symbols (2) but is 1\n"},
      // topology stage 3: fragments
      {"fragment charges without fragments",
       [](Conformer& c) {
         // Charges are reported before multiplicities when there are no fragments.
         c.topology.fragment_formal_charges.emplace();
         c.topology.fragment_multiplicities.emplace();
       },
       "Fragment charges cannot be set without fragments\n"},
      {"V0 fragment charges without fragments",
       [](Conformer& c) { c.topology.fragment_charges = {{1}}; },
       "Fragment charges cannot be set without fragments\n"},
      {"multiplicities without fragments",
       [](Conformer& c) { c.topology.fragment_multiplicities = {{1}}; },
       "Fragment multiplicities cannot be set without fragments\n"},
      {"shared atom", [](Conformer& c) { c.topology.fragments = {{{0, 1}, {2, 1}}}; },
       "Atom 1 is in both fragments 0 and 1\n"},
      {"repeated atom", [](Conformer& c) { c.topology.fragments = {{{0}, {2, 3, 2}}}; },
       "Atom 2 is in fragment 1 multiple times\n"},
      {"empty fragments with empty charges",
       [](Conformer& c) {
         // Zero fragments with zero charges and zero multiplicities match in count and pass.
         c.topology.fragments.emplace();
         c.topology.fragment_formal_charges.emplace();
         c.topology.fragment_multiplicities.emplace();
       },
       ""},
      {"empty fragments with a charge",
       [](Conformer& c) {
         // Zero fragments against one charge.
         c.topology.fragments.emplace();
         c.topology.fragment_formal_charges = {{0}};
       },
       "Fragment charges length must be the same as the number of fragments (0) but is 1\n"},
      {"V0 fragment charges length",
       [](Conformer& c) {
         // The V0 fragment_charges gets the same length check.
         c.topology.fragments = {{{0}, {1}}};
         c.topology.fragment_charges = {{0, 0, 0}};
       },
       "Fragment charges length must be the same as the number of fragments (2) but is 3\n"},
      {"multiplicities length",
       [](Conformer& c) {
         // Charges match two fragments, but multiplicities are one short.
         c.topology.fragments = {{{0}, {1}}};
         c.topology.fragment_formal_charges = {{0, 0}};
         c.topology.fragment_multiplicities = {{1}};
       },
       "Fragment multiplicities length must be the same as the number of fragments (2) but is 1\n"},
      {"overlap before charge length",
       [](Conformer& c) {
         // Charges are an empty list against two fragments, yet the overlap is reported first.
         c.topology.fragments = {{{0}, {0}}};
         c.topology.fragment_formal_charges.emplace();
       },
       "Atom 0 is in both fragments 0 and 1\n"},
      {"fragments beyond the atoms pass",
       [](Conformer& c) { c.topology.fragments = {{{7, 9}, {4000000000u}}}; }, ""},
      {"fragments before bonds",
       [](Conformer& c) {
         // The repeated atom in fragment 0 wins over the self bond, so fragments are checked
         // before bonds.
         c.topology.fragments = {{{1, 1}}};
         c.topology.connectivity = {{{0, 0, 1}}};
       },
       "Atom 1 is in fragment 0 multiple times\n"},
      // topology stage 4: bonds
      {"bond to itself", [](Conformer& c) { c.topology.connectivity = {{{3, 3, 1}}}; },
       "Atom 3 is bonded to itself\n"},
      {"self bond with bad order", [](Conformer& c) { c.topology.connectivity = {{{5, 5, 9}}}; },
       "Atom 5 is bonded to itself\n"},
      {"bond order 4", [](Conformer& c) { c.topology.connectivity = {{{0, 1, 4}}}; },
       "Atom 0 has a bond of order 4\n"},
      {"bond order 253", [](Conformer& c) { c.topology.connectivity = {{{1, 0, 253}}}; },
       "Atom 1 has a bond of order 253\n"},
      {"first bad bond in order",
       [](Conformer& c) {
         // Bonds are examined in stored order and each bond completely before the next. The
         // order-7 bond is reported and the later self bond is not. The order message names the
         // bond's first atom.
         c.topology.connectivity = {{{0, 1, 1}, {1, 0, 7}, {1, 1, 1}}};
       },
       "Atom 1 has a bond of order 7\n"},
      {"accepted orders and far atoms",
       [](Conformer& c) {
         // The accepted orders are 0, 1, 2, 3, 254 and 255. Atoms 9 and 99 lie beyond the two
         // symbols and still pass.
         c.topology.connectivity = {
             {{0, 1, 0}, {0, 1, 1}, {0, 1, 2}, {0, 1, 3}, {0, 1, 254}, {0, 1, 255}, {9, 99, 1}}};
       },
       ""},
  };
}

TEST(Validity, FirstViolationOnly) {
  for (const ValidityCase& tc : validity_cases()) {
    Conformer c = small();
    tc.edit(c);
    // Copy used afterwards to compare the conformer after is_valid has run.
    Conformer before = c;
    Checked r = check(c);
    EXPECT_EQ(r.stderr_text, tc.expected) << tc.name;
    // Across the table, a case is valid exactly when nothing is written.
    EXPECT_EQ(r.valid, std::string(tc.expected).empty()) << tc.name;
    EXPECT_EQ(c, before) << tc.name;  // checking never changes the document
  }
}

// The topology check can run on its own and prints the same messages. Atom 2 lies beyond the
// single symbol, yet the self bond is what gets reported.
TEST(Validity, TopologyCheckAlone) {
  Topology t = topology_of({Element::O});
  t.connectivity = {{{2, 2, 1}}};
  CaptureStderr();
  EXPECT_FALSE(t.is_valid());
  EXPECT_EQ(GetCapturedStderr(), "Atom 2 is bonded to itself\n");
}

// The order that decides which overlap is reported first, stated as plainly as possible.
std::string first_overlap_by_pairs(const std::vector<IndexList>& fragments) {
  // For each ordered pair of distinct fragments, fragment i in the outer loop, it walks i's atoms
  // in stored order and looks for each one in j. The first match is returned. For
  // {{5,1,0},{9,0,1}}, atom 5 finds nothing and atom 1 matches, so 1 is reported, not 0.
  std::size_t k = fragments.size();
  for (std::size_t i = 0; i < k; ++i)
    for (std::size_t j = 0; j < k; ++j) {
      // Pairs with j before i can never report first. Any atom they share was already found when
      // the loop reached (j, i).
      if (j == i) continue;
      for (std::uint32_t a : fragments[i])
        for (std::uint32_t b : fragments[j])
          if (a == b)
            return "Atom " + std::to_string(a) + " is in both fragments " + std::to_string(i) +
                   " and " + std::to_string(j) + "\n";
    }
  // Runs only when no two fragments share an atom. The first position p whose atom occurs at any
  // other position wins. In {2,5,3,5,2}, p=0 matches q=4 before atom 5 is ever considered.
  for (std::size_t f = 0; f < k; ++f)
    for (std::size_t p = 0; p < fragments[f].size(); ++p)
      for (std::size_t q = 0; q < fragments[f].size(); ++q)
        if (q != p && fragments[f][q] == fragments[f][p])
          return "Atom " + std::to_string(fragments[f][p]) + " is in fragment " +
                 std::to_string(f) + " multiple times\n";
  // An empty result means no overlap.
  return "";
}

TEST(Validity, FragmentOverlapOrder) {
  struct Case {
    std::vector<IndexList> fragments;
    const char* expected;
  };
  // In {{0},{1,2},{3,2},{1}}, fragment 1 is paired with 2 before 3, so atom 2 is reported even
  // though atom 1 is shared with fragment 3.
  const Case cases[] = {
      // the first atom of fragment 0 in stored order, not the smallest shared atom
      {{{5, 1, 0}, {9, 0, 1}}, "Atom 1 is in both fragments 0 and 1\n"},
      // the lowest partner of the lowest fragment, whatever the atoms
      {{{0}, {1, 2}, {3, 2}, {1}}, "Atom 2 is in both fragments 1 and 2\n"},
      {{{6}, {9, 1}, {2, 3}, {3, 1}}, "Atom 1 is in both fragments 1 and 3\n"},
      // sharing wins over repetition, even in an earlier fragment
      {{{4, 4}, {7, 3}, {3, 7, 3}}, "Atom 7 is in both fragments 1 and 2\n"},
      {{{1, 1}, {1}}, "Atom 1 is in both fragments 0 and 1\n"},
      // the first position whose atom occurs again
      {{{0, 1}, {2, 5, 3, 5, 2}}, "Atom 2 is in fragment 1 multiple times\n"},
      {{{8}, {3, 5, 5, 3}, {0, 0}}, "Atom 3 is in fragment 1 multiple times\n"},
      {{{4000000000u, 1}, {2, 4000000000u}}, "Atom 4000000000 is in both fragments 0 and 1\n"},
  };
  for (const Case& tc : cases) {
    // The table is checked against the reference first, so a wrong row stops the test here instead
    // of being blamed on the checker.
    ASSERT_EQ(first_overlap_by_pairs(tc.fragments), tc.expected);  // the table itself is right
    Conformer c = small();
    c.topology.fragments = tc.fragments;
    EXPECT_EQ(check(c).stderr_text, tc.expected);
  }
}

TEST(Validity, FragmentOverlapMatchesPairwiseScan) {
  // A fixed seed makes every run draw the same fragments, so a failing iteration number can be
  // reproduced.
  std::mt19937 rng(12345);
  int shared = 0, repeated = 0, clean = 0;
  for (int iter = 0; iter < 3000; ++iter) {
    // Atom counts cycle from 2 to 41. Small counts make shared and repeated atoms likely, and
    // large ones leave clean inputs. Values past small()'s two symbols are allowed because
    // fragment atoms are not range-checked.
    std::uint32_t atoms = 2 + iter % 40;
    // Draws 0 to 6 fragments of 0 to 5 atoms each, so empty lists and empty fragments occur too.
    std::vector<IndexList> fragments(rng() % 7);
    for (IndexList& f : fragments) {
      f.resize(rng() % 6);
      for (std::uint32_t& a : f) a = rng() % atoms;
    }
    // Sorts each outcome by the text of the reference message so the coverage counts below can be
    // checked.
    std::string expected = first_overlap_by_pairs(fragments);
    if (expected.empty()) ++clean;
    else if (expected.find("both") != std::string::npos) ++shared;
    else ++repeated;
    Conformer c = small();
    c.topology.fragments = fragments;
    Checked r = check(c);
    // ASSERT stops at the first diverging iteration instead of reporting thousands.
    ASSERT_EQ(r.stderr_text, expected) << "iteration " << iter;
    ASSERT_EQ(r.valid, expected.empty());
  }
  // every outcome must have been exercised many times
  EXPECT_GT(shared, 300);
  EXPECT_GT(repeated, 100);
  EXPECT_GT(clean, 100);
}

// ---------------------------------------------------------------- descriptions

// Atoms 0 N, 1 CA, 2 C, 3 O of HIS 42A; atoms 4 N, 5 CA of LYS -3; atom 6 S outside any amino acid.
Conformer described() {
  // Atom 3 carries -128, which the description tests expect to be left out as unknown. The labels
  // sit around the four-character column: shorter ones, exactly four, and one longer.
  Conformer c;
  c.topology = topology_of(
      {Element::N, Element::C, Element::C, Element::O, Element::N, Element::C, Element::S});
  c.topology.labels = {{"N", "CA", "C", "OXT", "HD21", "HH11X", "SG"}};
  c.topology.formal_charges = {{1, 0, -2, -128, 0, 0, 0}};
  c.amino_acids = {{{0, 1, 2, 3}, {4, 5}}};
  c.amino_acid_seq = {{AminoAcid::HIS, AminoAcid::LYS}};
  c.amino_acid_seq_ids = {{42, -3}};
  c.amino_acid_insertion_codes = {{"A", ""}};
  return c;
}

TEST(Describe, Atom) {
  struct Case {
    const char* name;
    std::function<void(Conformer&)> edit;
    std::uint32_t atom;
    const char* expected;
  };
  // The expected text is the label padded to four characters, then " (symbol)", then ", charge: "
  // with an explicit sign, then " @ " with the seq id, insertion code and "(name)". Padding counts
  // characters, not bytes, so "Cα" gets the same padding as "CA". Without labels, the symbol alone
  // is padded to eight. An atom in no amino acid gives only its index.
  const Case cases[] = {
      {"full", [](Conformer&) {}, 1, "CA   (C), charge: +0 @ 42A (HIS)"},
      {"positive", [](Conformer&) {}, 0, "N    (N), charge: +1 @ 42A (HIS)"},
      {"negative", [](Conformer&) {}, 2, "C    (C), charge: -2 @ 42A (HIS)"},
      {"unknown charge left out", [](Conformer&) {}, 3, "OXT  (O) @ 42A (HIS)"},
      {"four characters", [](Conformer&) {}, 4, "HD21 (N), charge: +0 @ -3 (LYS)"},
      {"longer label whole", [](Conformer&) {}, 5, "HH11X (C), charge: +0 @ -3 (LYS)"},
      {"outside amino acids", [](Conformer&) {}, 6, "6"},
      {"index nowhere", [](Conformer&) {}, 4000000000u, "4000000000"},
      {"no amino acids", [](Conformer& c) { c.amino_acids.reset(); }, 1, "1"},
      {"no charges, no seq ids",
       [](Conformer& c) {
         c.topology.formal_charges.reset();
         c.amino_acid_seq_ids.reset();
       },
       1, "CA   (C) @ ???A (HIS)"},
      {"no seq, no insertion codes",
       [](Conformer& c) {
         c.amino_acid_seq.reset();
         c.amino_acid_insertion_codes.reset();
       },
       1, "CA   (C), charge: +0 @ 42 (?\?\?)"},
      {"no labels pads the symbol to eight",
       [](Conformer& c) { c.topology.labels.reset(); }, 4, "N       , charge: +0 @ -3 (LYS)"},
      {"width counts characters",
       [](Conformer& c) { (*c.topology.labels)[1] = "C\u03b1"; }, 1,
       "C\u03b1   (C), charge: +0 @ 42A (HIS)"},
      {"first amino acid that holds the atom",
       [](Conformer& c) { (*c.amino_acids)[0].push_back(5); }, 5,
       "HH11X (C), charge: +0 @ 42A (HIS)"},
      {"V0 names read as V1",
       [](Conformer& c) {
         // The labels and charges move to their V0 names with no version set, so the topology
         // resolves to V0 and the description still finds them.
         Topology& t = c.topology;
         t.atom_labels = std::move(t.labels);
         t.atom_charges = std::move(t.formal_charges);
         t.labels.reset();
         t.formal_charges.reset();
       },
       0, "N    (N), charge: +1 @ 42A (HIS)"},
      {"extreme values",
       [](Conformer& c) {
         (*c.topology.formal_charges)[0] = INT32_MIN;
         (*c.amino_acid_seq_ids)[0] = INT32_MAX;
       },
       0, "N    (N), charge: -2147483648 @ 2147483647A (HIS)"},
  };
  for (const Case& tc : cases) {
    Conformer c = described();
    tc.edit(c);
    EXPECT_EQ(c.describe_atom(tc.atom), tc.expected) << tc.name;
  }
}

// The expected text is "label (symbol) sign label (symbol) [name bond]" followed by " @ " and the
// first atom's amino acid, then " & " and the second one when its seq id differs. A bond with an
// atom outside any amino acid gets no location.
TEST(Describe, Bond) {
  struct Case {
    const char* name;
    std::function<void(Conformer&)> edit;
    Bond bond;
    const char* expected;
  };
  // Without labels only the symbols remain, which keeps the order cases focused on the sign and
  // the bond name.
  auto no_labels = [](Conformer& c) { c.topology.labels.reset(); };
  // When seq ids, the sequence or the groups are missing, the text falls back to the two indexes
  // around the sign with two spaces on each side. Two amino acids that share seq id 42 print a
  // single location, because the comparison is by seq id.
  const Case cases[] = {
      {"across amino acids", [](Conformer&) {}, {2, 4, 1},
       "C (C) - HD21 (N) [single bond] @ 42 (HIS) & -3 (LYS)"},
      {"inside one", [](Conformer&) {}, {0, 1, 2}, "N (N) = CA (C) [double bond] @ 42 (HIS)"},
      {"to a ligand", [](Conformer&) {}, {6, 1, 1}, "SG (S) - CA (C) [single bond]"},
      {"triple", no_labels, {1, 2, 3}, "C \u2261 C [triple bond] @ 42 (HIS)"},
      {"one and a half", no_labels, {1, 2, 254}, "C \u2239 C [1.5 bond] @ 42 (HIS)"},
      {"aromatic", no_labels, {1, 2, 255}, "C \u23e3 C [aromatic bond] @ 42 (HIS)"},
      {"order 0", no_labels, {1, 2, 0}, "C ? C [unknown bond] @ 42 (HIS)"},
      {"order 9", no_labels, {1, 2, 9}, "C ? C [unknown bond] @ 42 (HIS)"},
      {"shared number reads as one",
       [](Conformer& c) { (*c.amino_acid_seq_ids)[1] = 42; }, {1, 5, 1},
       "CA (C) - HH11X (C) [single bond] @ 42 (HIS)"},
      {"V0 labels",
       [](Conformer& c) {
         // The labels move to the V0 name atom_labels under an explicit V0 and are still read as
         // labels.
         c.topology.version = TopologyVersion::V0;
         c.topology.atom_labels = std::move(c.topology.labels);
         c.topology.labels.reset();
         c.topology.formal_charges.reset();
       },
       {1, 2, 1}, "CA (C) - C (C) [single bond] @ 42 (HIS)"},
      {"without seq ids", [](Conformer& c) { c.amino_acid_seq_ids.reset(); }, {4, 9, 2},
       "4  =  9"},
      {"without seq", [](Conformer& c) { c.amino_acid_seq.reset(); }, {0, 1, 1}, "0  -  1"},
      {"without groups, far atoms", [](Conformer& c) { c.amino_acids.reset(); },
       {70, 4000000000u, 255}, "70  \u23e3  4000000000"},
      {"without groups, unknown", [](Conformer& c) { c.amino_acids.reset(); }, {1, 0, 100},
       "1  ?  0"},
  };
  for (const Case& tc : cases) {
    Conformer c = described();
    tc.edit(c);
    EXPECT_EQ(c.describe_bond(tc.bond), tc.expected) << tc.name;
  }
}

// An index past a list raises Panic with a bounds message instead of returning text. An atom
// beyond the symbols only panics when it sits inside an amino acid. Otherwise, as in the index
// nowhere case, it is printed as a bare index.
TEST(Describe, OutOfRangeIsInternalFailure) {
  struct Case {
    const char* name;
    std::function<void(Conformer&)> edit;
    std::function<std::string(const Conformer&)> describe;
    const char* message;
  };
  // Wraps either call so every case can name which describe method it exercises.
  auto atom = [](std::uint32_t a) { return [a](const Conformer& c) { return c.describe_atom(a); }; };
  auto bond = [](Bond b) { return [b](const Conformer& c) { return c.describe_bond(b); }; };
  // Each edit places an atom inside an amino acid but past the symbols, or shortens a list below
  // an index that is used. Removing LYS from the sequence leaves length 1 against amino acid index
  // 1.
  const Case cases[] = {
      {"atom beyond symbols", [](Conformer& c) { (*c.amino_acids)[1].push_back(9); }, atom(9),
       "index out of bounds: the len is 7 but the index is 9"},
      {"atom beyond labels", [](Conformer& c) { c.topology.labels->resize(3); }, atom(4),
       "index out of bounds: the len is 3 but the index is 4"},
      {"atom beyond charges", [](Conformer& c) { c.topology.formal_charges->resize(5); }, atom(5),
       "index out of bounds: the len is 5 but the index is 5"},
      {"amino acid beyond seq", [](Conformer& c) { c.amino_acid_seq->pop_back(); }, atom(4),
       "index out of bounds: the len is 1 but the index is 1"},
      {"amino acid beyond seq ids", [](Conformer& c) { c.amino_acid_seq_ids->clear(); }, atom(0),
       "index out of bounds: the len is 0 but the index is 0"},
      {"amino acid beyond insertion codes",
       [](Conformer& c) { c.amino_acid_insertion_codes->pop_back(); }, atom(5),
       "index out of bounds: the len is 1 but the index is 1"},
      {"bond atom beyond symbols", [](Conformer& c) { (*c.amino_acids)[0].push_back(8); },
       bond({1, 8, 1}), "index out of bounds: the len is 7 but the index is 8"},
      {"bond atom beyond labels", [](Conformer& c) { c.topology.labels->resize(2); },
       bond({6, 0, 1}), "index out of bounds: the len is 2 but the index is 6"},
      {"bond amino acid beyond seq ids", [](Conformer& c) { c.amino_acid_seq_ids->pop_back(); },
       bond({0, 5, 1}), "index out of bounds: the len is 1 but the index is 1"},
  };
  for (const Case& tc : cases) {
    Conformer c = described();
    tc.edit(c);
    // ADD_FAILURE records a case that returned text without panicking. Exceptions other than Panic
    // are not caught here and would escape the test.
    try {
      std::string text = tc.describe(c);
      ADD_FAILURE() << tc.name << ": no failure, got " << text;
    } catch (const Panic& p) {
      EXPECT_EQ(p.message(), tc.message) << tc.name;
    }
  }
}

}  // namespace
}  // namespace vyr
