/*
 * Tests check_amino_acids, which checks each amino acid of a Conformer against its residue
 * template at a given MissingAtomStrictness and reports the first problem as error text. The tests
 * also cover the helpers the check relies on: float-to-text formatting, protonation-state
 * matching, and the distance search that prints each clash to stderr. A passing check is seen as
 * an empty message from error_of. Lists that disagree in length end in a Panic whose
 * index-out-of-bounds text panic_of returns. The topology version must come back the same way
 * whether the check passes or fails.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chemistry/template_check.h"
#include "chemistry_fixtures.h"
#include "model/amino_acid_error.h"

namespace vyr {
namespace {

using namespace testing_chemistry;
using AA = AminoAcid;
using S = MissingAtomStrictness;

// Takes the Conformer by value, so the check's edits never reach the caller's copy; an empty
// string means the check raised nothing.
std::string check_error(Conformer c, S level) {
  return error_of([&] { check_amino_acids(c, level); });
}

// The debug text always keeps a decimal point or an exponent, while the plain text never uses an
// exponent. The table pins where the debug form switches to exponents: 1e15 is still written out
// in full, 1.5e16 is not, and 0.0001 stays positional while 0.00009 becomes 9e-5.
TEST(TemplateCheck, FloatTexts) {
  const struct {
    float value;
    const char* debug;
    const char* plain;
  } cases[] = {
      {1.0f, "1.0", "1"},
      {-0.5f, "-0.5", "-0.5"},
      {0.0f, "0.0", "0"},
      {-0.0f, "-0.0", "-0"},
      {2.4999998f, "2.4999998", "2.4999998"},
      {1e-5f, "1e-5", "0.00001"},
      {0.0001f, "0.0001", "0.0001"},
      {0.00009f, "9e-5", "0.00009"},
      {1.5e16f, "1.5e16", "15000000000000000"},
      {1e15f, "1000000000000000.0", "1000000000000000"},
      {123.456f, "123.456", "123.456"},
      {-12.5e-7f, "-1.25e-6", "-0.00000125"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(debug_float_text(c.value), c.debug);
    EXPECT_EQ(plain_float_text(c.value), c.plain);
  }
}

// Even an unknown amino acid with bad labels passes at None, and the conformer is left equal field
// for field. That includes its version staying unset, unlike the All run in
// VersionIsRestoredOnEveryWayOut, which leaves V0 set.
TEST(TemplateCheck, NoneLevelChecksNothingAndKeepsTheVersion) {
  ProteinBuilder b;
  b.amino_acid(AA::UNK, 1, {"ca", "??"});
  Conformer c = b.build();
  c.topology.to_v0();
  c.topology.version.reset();
  const Conformer before = c;
  check_amino_acids(c, S::None);
  EXPECT_EQ(c, before);
}

// The built amino acid would fail on its own (UNK has no template and "ca" is a bad label). Each
// strip step removes one input the check needs, and the check must then succeed at both Heavy and
// All.
TEST(TemplateCheck, DocumentsWithoutAminoAcidDataPass) {
  ProteinBuilder b;
  b.amino_acid(AA::UNK, 1, {"ca"});
  std::vector<std::function<void(Conformer&)>> strip = {
      [](Conformer& c) { c.amino_acids.reset(); },
      [](Conformer& c) { c.amino_acid_seq.reset(); },
      [](Conformer& c) { c.topology.labels.reset(); },
      [](Conformer& c) {
        // Emptied lists, not just absent ones, also count as having no amino-acid data.
        c.amino_acids->clear();
        c.amino_acid_seq->clear();
      },
  };
  for (auto& f : strip) {
    for (S level : {S::Heavy, S::All}) {
      Conformer c = b.build();
      f(c);
      EXPECT_EQ(check_error(c, level), "");
    }
  }
}

// Each case builds a fresh protein and expects the exact first error; an empty want means the
// residue passes.
TEST(TemplateCheck, Errors) {
  struct Case {
    S level;
    std::function<void(ProteinBuilder&)> make;
    std::string want;
  };
  // The cases show the order of checks: a missing template is reported before any label, and
  // lowercase or space-padded labels are rejected before duplicates or missing atoms are looked
  // for. A bad-protonation message lists the hydrogens present in sorted order (HD2 before HG2,
  // although the input had HG2 first).
  const std::vector<Case> cases = {
      {S::Heavy, [](auto& b) { b.amino_acid(AA::UNK, 1, {"N"}); }, "missing template for UNK"},
      {S::All, [](auto& b) { b.amino_acid(AA::UNK, 1, {"N"}); }, "missing template for UNK"},
      {S::Heavy, [](auto& b) { b.amino_acid(AA::GLY, 1, {"N", "ca", "C", "O"}); },
       R"(bad atom label: "ca")"},
      {S::Heavy, [](auto& b) { b.amino_acid(AA::GLY, 1, {"N", "CA ", "C", "O"}); },
       R"(bad atom label: "CA ")"},
      {S::Heavy, [](auto& b) { b.amino_acid(AA::ALA, 7, {"N", "CA", "C", "O", "CB", "CA"}); },
       R"(duplicate atoms in ALA @ 7: ["CA"] appear more than once)"},
      // The first repeat is reported, before any later bad label.
      {S::Heavy,
       [](auto& b) { b.amino_acid(AA::ALA, 7, {"N", "O", "CA", "O", "CA", "x"}); },
       R"(duplicate atoms in ALA @ 7: ["O"] appear more than once)"},
      {S::Heavy, [](auto& b) { b.amino_acid(AA::LEU, 4, {"N", "CA", "C", "O", "CG", "CD2"}); },
       R"(missing heavy atoms in LEU @ 4: ["CB", "CD1"] are missing)"},
      // The first failing amino acid is reported.
      {S::Heavy,
       [](auto& b) {
         // A complete glycine comes first so that the reported failure is the CYS at 2, and the
         // later UNK, which would also fail, is never reached.
         b.amino_acid(AA::GLY, 1, labels_of(kGly));
         b.amino_acid(AA::CYS, 2, {"N", "CA", "C", "O"});
         b.amino_acid(AA::UNK, 3, {"N"});
       },
       R"(missing heavy atoms in CYS @ 2: ["CB", "SG"] are missing)"},
      {S::All, [](auto& b) { b.amino_acid(AA::GLY, 1, {"N", "CA", "C", "O"}); },
       "amino acid GLY @ 1 is unprotonated, but protonation is required for this task"},
      {S::All,
       [](auto& b) {
         // Hydrogen-wise this LYS has HZ3 alone on NZ, and no protonation state of the LYS
         // template accepts that set.
         b.amino_acid(AA::LYS, 9,
                      labels_of("N CA C O CB CG CD CE NZ H HA HB2 HB3 HG2 HG3 HD2 HD3 HE2 HE3 HZ3"));
       },
       R"(bad protonation state for LYS @ 9: ["H", "HA", "HB2", "HB3", "HD2", "HD3", "HE2", )"
       R"("HE3", "HG2", "HG3", "HZ3"] doesn't match a known state)"},
      // Names that begin with a digit are no hydrogens for the message.
      {S::All, [](auto& b) { b.amino_acid(AA::ACE, 2, {"CH3", "C", "O", "1H", "2H"}); },
       "amino acid ACE @ 2 is unprotonated, but protonation is required for this task"},
      {S::All, [](auto& b) { b.amino_acid(AA::NMA, 2, {"N", "CA", "H", "1HA", "2HA"}); },
       R"(bad protonation state for NMA @ 2: ["H"] doesn't match a known state)"},
      {S::All, [](auto& b) { b.amino_acid(AA::HIS, 3, labels_of("N CA C O CB CG ND1 CD2 CE1 NE2 H HA HB2 HB3 HD2 HE1")); },
       ""},  // HIN: both ring hydrogens absent.
  };
  // A new builder per case keeps atoms from earlier cases out of the next one.
  for (const Case& c : cases) {
    ProteinBuilder b;
    c.make(b);
    EXPECT_EQ(check_error(b.build(), c.level), c.want);
  }
}

TEST(TemplateCheck, SequenceNumberAbsent) {
  ProteinBuilder b;
  b.amino_acid(AA::ALA, 7, {"N", "CA", "C", "O", "CB", "CA"});
  Conformer c = b.build();
  c.amino_acid_seq_ids.reset();
  EXPECT_EQ(check_error(c, S::Heavy), R"(duplicate atoms in ALA @ ???: ["CA"] appear more than once)");
}

// The labels here are spelled differently from the template (CD and HD1..3 on ILE, OC1/OC2 and
// HA1/HA2 on GLY, HB1 on LEU) and include terminal H2, H3, OXT and HXT. All of them must pass the
// strictest level once normalised.
TEST(TemplateCheck, AlternativeNamesPassAfterNormalisation) {
  ProteinBuilder b;
  b.amino_acid(AA::ILE, 1,
               labels_of("N CA C O CB CG1 CG2 CD H HA HB HG12 HG11 HG21 HG22 HG23 HD1 HD2 HD3"));
  b.amino_acid(AA::GLY, 2, labels_of("N CA C OC1 OC2 H HA1 HA2"));
  b.amino_acid(AA::LEU, 3, labels_of("N CA C O CB CG CD1 CD2 H HA HB1 HB2 HG HD11 HD12 HD13 "
                                     "HD21 HD22 HD23 H2 H3 OXT HXT"));
  EXPECT_EQ(check_error(b.build(), S::All), "");
}

// Calls match_protonation_state directly on the shared histidine template, with the set of present
// atom names and an empty third set.
TEST(TemplateCheck, HistidineStates) {
  const AtomNameSet none;
  // Any histidine code returns the same template, so looking it up through HID gives the template
  // for all five states.
  const ResidueTemplate& his = *ResidueTemplate::for_amino_acid(AA::HID);
  // Builds the full histidine heavy-atom and non-ring hydrogen set, plus whatever ring or terminal
  // hydrogens are passed in.
  auto present = [](const std::string& hydrogens) {
    AtomNameSet set;
    for (const std::string& l : labels_of("N CA C O CB CG ND1 CD2 CE1 NE2 H HA HB2 HB3 HD2 HE1 " + hydrogens)) {
      set.insert(*AtomName::from_str(l));
    }
    return set;
  };
  const ProtonationState* hip = match_protonation_state(his, present("HD1 HE2"), none);
  ASSERT_NE(hip, nullptr);
  EXPECT_EQ(hip->name, "HIP");
  const ProtonationState* hie = match_protonation_state(his, present("HE2"), none);
  ASSERT_NE(hie, nullptr);
  // HIS and HIE both lack only HD1 and carry no charge, so either may match first; the charge
  // vector has one zero per heavy atom, ten in all.
  EXPECT_TRUE(hie->name == "HIS" || hie->name == "HIE");
  EXPECT_EQ(hie->charges, std::vector<std::int8_t>(10, 0));
  EXPECT_EQ(match_protonation_state(his, present("HD1"), none)->name, "HID");
  // Terminal hydrogens H2, H3 and HXT do not stop a state from matching.
  EXPECT_EQ(match_protonation_state(his, present("HD1 H2 H3 HXT"), none)->name, "HID");
  // A missing backbone hydrogen fits no state.
  AtomNameSet no_h = present("HD1 HE2").minus(AtomNameSet{AtomName::H});
  // With the backbone H removed from an otherwise HIP set, the call returns null rather than a
  // state.
  EXPECT_EQ(match_protonation_state(his, no_h, none), nullptr);
}

// A serine whose OG sits at the origin and a water placed near it.
Conformer serine_with_water(bool with_hg, Element::Value near_element, float distance) {
  // OG is placed at the origin, and the water's first atom, of element near_element, is placed at
  // distance along x. Every other atom keeps the builder's position.
  ProteinBuilder b;
  std::string labels = "N CA C O CB OG H HA HB2 HB3";
  if (with_hg) labels += " HG";
  b.amino_acid(AA::SER, 3, labels_of(labels));
  b.place(b.atom(0, "OG"), 0.0f, 0.0f, 0.0f);
  const std::uint32_t w = b.residue("HOH", {"W1", "W2", "W3"}, {near_element, Element::H, Element::O});
  b.place(w, distance, 0.0f, 0.0f);
  return b.build();
}

// The clash limit is inclusive: 2.5 is a hit and 2.5000002 is not. Each hit prints one stderr line
// of the form "first point :: second point :: distance".
TEST(TemplateCheck, SerineClash) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(check_error(serine_with_water(true, Element::O, 2.5f), S::Heavy),
            R"(on SER @ 3: the atom(s) ["HG"] clash with a covalent binder)");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[0.0, 0.0, 0.0] :: [2.5, 0.0, 0.0] :: 2.5\n");

  // Without HG the binder's HG counts as present: state SER.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(check_error(serine_with_water(false, Element::O, 2.5f), S::All), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[0.0, 0.0, 0.0] :: [2.5, 0.0, 0.0] :: 2.5\n");

  // Just beyond the limit: no hit, and HG is then required.
  ::testing::internal::CaptureStderr();
  // Nothing is in reach here, so HG on the serine is only an ordinary hydrogen and the residue
  // passes.
  EXPECT_EQ(check_error(serine_with_water(true, Element::O, 2.5000002f), S::All), "");
  EXPECT_EQ(check_error(serine_with_water(false, Element::O, 2.5000002f), S::All),
            R"(bad protonation state for SER @ 3: ["H", "HA", "HB2", "HB3"] doesn't match a )"
            "known state");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  // A water hydrogen at the limit only warns.
  ::testing::internal::CaptureStderr();
  // With a hydrogen as the near atom, the same 2.5 hit prints a warning after the hit line but
  // does not fail the check.
  EXPECT_EQ(check_error(serine_with_water(true, Element::H, 2.5f), S::All), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[0.0, 0.0, 0.0] :: [2.5, 0.0, 0.0] :: 2.5\n"
            "WARNING: hydrogen in non-protein residue (e.g. water) clashes with protein atom. "
            "Check the protonation of your ligands and waters.\n");
}

// atoms_within visits the listed indices in the order given and returns hits in that order. Atom
// 2, at about 1.5, and atom 0, at exactly 2.0, are hits; atom 1 is left out because it lies at
// sqrt(5), about 2.24, which is beyond the radius.
TEST(TemplateCheck, AtomsWithinReportsEachHit) {
  Topology t;
  t.symbols = {Element::O, Element::O, Element::O};
  t.geometry = {1.0f, 2.0f, 3.0f, 2.0f, 2.0f, 3.0f, 1.0f, 1e-5f, 4.5f};
  ::testing::internal::CaptureStderr();
  const IndexList hits = atoms_within(t, IndexList{2, 1, 0}, {1.0f, 0.0f, 3.0f}, 2.0f);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[1.0, 0.0, 3.0] :: [1.0, 1e-5, 4.5] :: 1.5\n"
            "[1.0, 0.0, 3.0] :: [1.0, 2.0, 3.0] :: 2\n");
  EXPECT_EQ(hits, (IndexList{2, 0}));
  // Index 3 reads geometry element 9 of a 9-long list, hence the panic text.
  EXPECT_EQ(panic_of([&] { atoms_within(t, IndexList{3}, {0, 0, 0}, 1.0f); }),
            "index out of bounds: the len is 9 but the index is 9");
}

// kGly passes while "N CA C O" fails as unprotonated at All. In both runs the conformer ends as V0
// with atom_labels set and labels absent, even though its version had been unset.
TEST(TemplateCheck, VersionIsRestoredOnEveryWayOut) {
  for (const char* labels : {kGly, "N CA C O"}) {
    ProteinBuilder b;
    b.amino_acid(AA::GLY, 1, labels_of(labels));
    Conformer c = b.build();
    c.topology.to_v0();
    c.topology.version.reset();
    Conformer checked = c;
    error_of([&] { check_amino_acids(checked, S::All); });
    EXPECT_EQ(checked.topology.version, TopologyVersion::V0);
    EXPECT_TRUE(checked.topology.atom_labels.has_value());
    EXPECT_FALSE(checked.topology.labels.has_value());
  }
}

// Two glycines give 14 atoms. Shortening the sequence or id list, or adding atom index 99, makes
// the check read past a list, and that surfaces as a Panic rather than an error message.
TEST(TemplateCheck, InconsistentListsAreInternalFailures) {
  ProteinBuilder b;
  b.amino_acid(AA::GLY, 1, labels_of(kGly));
  b.amino_acid(AA::GLY, 2, labels_of(kGly));
  Conformer short_seq = b.build();
  short_seq.amino_acid_seq->pop_back();
  EXPECT_EQ(panic_of([&] { check_amino_acids(short_seq, S::Heavy); }),
            "index out of bounds: the len is 1 but the index is 1");
  Conformer short_ids = b.build();
  short_ids.amino_acid_seq_ids->pop_back();
  EXPECT_EQ(panic_of([&] { check_amino_acids(short_ids, S::Heavy); }),
            "index out of bounds: the len is 1 but the index is 1");
  Conformer bad_atom = b.build();
  bad_atom.amino_acids->back().push_back(99);
  EXPECT_EQ(panic_of([&] { check_amino_acids(bad_atom, S::Heavy); }),
            "index out of bounds: the len is 14 but the index is 99");
}

// Loads the first model of each structure file through the fixtures.
TEST(TemplateCheck, RealProteins) {
  // Ubiquitin with every hydrogen passes the strictest level; crambin, without hydrogens,
  // passes "Heavy" and is unprotonated at "All".
  Conformer ubiquitin = first_model("1d3z.pdb");
  EXPECT_EQ(check_error(ubiquitin, S::All), "");
  Conformer crambin = first_model("1crn.pdb");
  EXPECT_EQ(check_error(crambin, S::Heavy), "");
  EXPECT_EQ(check_error(crambin, S::All),
            "amino acid THR @ 1 is unprotonated, but protonation is required for this task");
}

}  // namespace
}  // namespace vyr
