#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chemistry/bond_perception.h"
#include "chemistry_fixtures.h"
#include "model/amino_acid_error.h"

namespace vyr {
namespace {

using namespace testing_chemistry;
using AA = AminoAcid;
using S = MissingAtomStrictness;

// "a-b" with ":order" when the order is not single, bonds separated by blanks.
std::string bonds_text(const std::vector<Bond>& bonds, std::size_t from = 0,
                       std::size_t to = std::string::npos) {
  std::string out;
  for (std::size_t k = from; k < std::min(to, bonds.size()); ++k) {
    if (!out.empty()) out += ' ';
    out += std::to_string(bonds[k].first);
    out += '-';
    out += std::to_string(bonds[k].second);
    if (bonds[k].order != 1) {
      out += ':';
      out += std::to_string(bonds[k].order);
    }
  }
  return out;
}

// Perceives bonds and returns what was written to standard error.
std::string perceive(Conformer& c, S level = S::Heavy) {
  ::testing::internal::CaptureStderr();
  try {
    perceive_bonds(c, level);
  } catch (...) {
    ::testing::internal::GetCapturedStderr();
    throw;
  }
  return ::testing::internal::GetCapturedStderr();
}

TEST(BondPerception, DipeptidePeptideBondByDistance) {
  for (float gap : {1.33f, 1.9999999f, 2.0f}) {
    ProteinBuilder b;
    b.amino_acid(AA::ALA, 1, labels_of(kAla));  // atoms 0 to 9
    b.amino_acid(AA::GLY, 2, labels_of(kGly));  // atoms 10 to 16
    b.place(2, 0.0f, 0.0f, 0.0f);
    b.place(10, 0.0f, gap, 0.0f);
    b.bond(10, 2);  // the previous C-N bond
    Conformer c = b.build();
    const std::string warnings = perceive(c, S::All);
    const std::string ala = "0-1 2-3:2 1-2 1-4 0-5 1-6 4-7 4-8 4-9";
    const std::string gly = "10-11 12-13:2 11-12 10-14 11-15 11-16";
    if (gap < 2.0f) {
      EXPECT_EQ(bonds_text(*c.topology.connectivity), ala + " 2-10 " + gly);
      EXPECT_EQ(warnings, "");
    } else {
      // No peptide bond at 2 Å; the old bond comes back as it was, with a warning.
      EXPECT_EQ(bonds_text(*c.topology.connectivity), ala + " " + gly + " 10-2");
      EXPECT_EQ(warnings,
                "WARNING: didn't add previously-existing bond during perception: N (N) - C (C) "
                "[single bond] @ 2 (GLY) & 1 (ALA). Adding it now.\n");
    }
  }
}

TEST(BondPerception, KeptBondsTemplateOrdersAndPutBackBonds) {
  ProteinBuilder b;
  b.amino_acid(AA::ALA, 1, labels_of(kAla));        // 0..9
  b.amino_acid(AA::CYS, 2, labels_of(kCysNoHg));    // 10..19, SG 15
  b.amino_acid(AA::CYX, 3, labels_of(kCysNoHg));    // 20..29, SG 25
  const std::uint32_t lig = b.residue("LIG", {"C1", "C2"}, {Element::C, Element::C});  // 30, 31
  b.bond(4, 1, 2);     // CB-CA as a double bond: perceived again as single, no warning
  b.bond(25, 15, 1);   // disulfide, kept in front
  b.bond(4, 20, 1);    // a link between two amino acids: put back
  b.bond(lig, 3, 2);   // ligand to protein: kept in front with its order
  b.bond(lig + 1, lig, 1);
  Conformer c = b.build();
  const std::string warnings = perceive(c, S::Heavy);
  const std::vector<Bond>& bonds = *c.topology.connectivity;
  EXPECT_EQ(bonds_text(bonds, 0, 3), "25-15 30-3:2 31-30");
  EXPECT_EQ(bonds_text(bonds, 3, 4), "0-1");
  EXPECT_EQ(bonds_text(bonds, bonds.size() - 1), "4-20");
  EXPECT_EQ(warnings,
            "WARNING: didn't add previously-existing bond during perception: CB (C) - N (N) "
            "[single bond] @ 1 (ALA) & 3 (CYX). Adding it now.\n");
  // CB-CA comes from the template, single.
  EXPECT_NE(bonds_text(bonds).find(" 1-4 "), std::string::npos);
  for (const Bond& bond : bonds) EXPECT_FALSE(bond.first == 4 && bond.second == 1);
}

TEST(BondPerception, ChainEnds) {
  ProteinBuilder b;
  b.amino_acid(AA::LYS, 1,
               labels_of("N CA C O CB CG CD CE NZ H1 HA HB2 HB3 HG2 HG3 HD2 HD3 HE2 HE3 HZ1 "
                         "HZ2 HZ3 H2 H3"));  // 0..21, 22, 23
  b.amino_acid(AA::PRO, 2, labels_of(std::string(kPro) + " H3 H1 H2"));  // 24..37, 38..40
  b.amino_acid(AA::GLY, 3, labels_of(std::string(kGly) + " OXT HXT"));  // 41..47, 48, 49
  Conformer c = b.build();
  EXPECT_EQ(perceive(c, S::All), "");
  const std::string text = bonds_text(*c.topology.connectivity);
  // LYS: the template's N-H, then N-H2 and N-H3; nothing follows the template for C.
  EXPECT_NE(text.find("0-9 1-10 4-11 4-12 5-13 5-14 6-15 6-16 7-17 7-18 8-19 8-20 8-21 0-22 0-23 "
                      "24-25"),
            std::string::npos)
      << text;
  // PRO: H3, H1 (normalised H) and H2 all bond to N, in the atom order.
  EXPECT_NE(text.find("30-37 24-38 24-39 24-40 41-42"), std::string::npos) << text;
  // GLY: C-OXT and OXT-HXT close the list.
  EXPECT_EQ(text.substr(text.size() - 23), "42-46 42-47 43-48 48-49");
}

TEST(BondPerception, CapsGetNoTerminalBonds) {
  ProteinBuilder b;
  b.amino_acid(AA::ACE, 1, labels_of("CH3 C O H1 H2 H3 OXT"));  // 0..6
  b.bond(1, 6);
  Conformer c = b.build();
  EXPECT_EQ(perceive(c, S::All),
            "WARNING: didn't add previously-existing bond during perception: C (C) - OXT (O) "
            "[single bond] @ 1 (ACE). Adding it now.\n");
  EXPECT_EQ(bonds_text(*c.topology.connectivity), "0-1 1-2:2 0-3 0-4 0-5 1-6");
}

TEST(BondPerception, Errors) {
  struct Case {
    S level;
    std::vector<std::string> labels;
    AA::Value aa;
    std::string want;
  };
  const std::vector<Case> cases = {
      // Passes the check at every level; only perception knows the atom is wrong.
      {S::All, labels_of(std::string(kAla) + " CE"), AA::ALA,
       R"(wrong atoms in ALA @ 4: ["CE"] should not be present)"},
      {S::None, labels_of(std::string(kAla) + " CE"), AA::ALA,
       R"(wrong atoms in ALA @ 4: ["CE"] should not be present)"},
      // In the atom order.
      {S::None, labels_of("N CZ CA C O CB SG HG1"), AA::ALA,
       R"(wrong atoms in ALA @ 4: ["CZ", "SG", "HG1"] should not be present)"},
      {S::None, labels_of("N CA C O"), AA::UNK, "missing template for UNK"},
      {S::None, labels_of("N CA c O"), AA::GLY, R"(bad atom label: "c")"},
      // HB1 of LEU normalises to HB3: not wrong.
      {S::All, labels_of("N CA C O CB CG CD1 CD2 H HA HB1 HB2 HG HD11 HD12 HD13 HD21 HD22 HD23"),
       AA::LEU, ""},
  };
  for (const Case& c : cases) {
    ProteinBuilder b;
    b.amino_acid(c.aa, 4, c.labels);
    Conformer doc = b.build();
    EXPECT_EQ(error_of([&] { perceive(doc, c.level); }), c.want);
  }
}

TEST(BondPerception, NoneLevelLaterDuplicateWins) {
  ProteinBuilder b;
  b.amino_acid(AA::ALA, 1, {"N", "CA", "C", "O", "CB", "CB"});
  Conformer c = b.build();
  perceive(c, S::None);
  EXPECT_EQ(bonds_text(*c.topology.connectivity), "0-1 2-3:2 1-2 1-5");
}

TEST(BondPerception, WithoutAminoAcids) {
  ProteinBuilder b;
  b.amino_acid(AA::CYS, 1, labels_of(kCysNoHg));  // SG 5
  b.amino_acid(AA::CYS, 2, labels_of(kCysNoHg));  // SG 15
  b.residue("HOH", {"O", "H1"}, {Element::O, Element::H});  // 20, 21
  b.bond(0, 1);
  b.bond(21, 20);
  b.bond(5, 15);
  Conformer c = b.build();
  c.amino_acids.reset();
  const std::string warnings = perceive(c, S::All);
  EXPECT_EQ(bonds_text(*c.topology.connectivity), "21-20 5-15 0-1");
  EXPECT_EQ(warnings,
            "WARNING: didn't add previously-existing bond during perception: 0  -  1. Adding it "
            "now.\n");
}

TEST(BondPerception, AbsentConnectivityBecomesPresent) {
  Conformer empty;
  perceive_bonds(empty, S::All);
  ASSERT_TRUE(empty.topology.connectivity.has_value());
  EXPECT_TRUE(empty.topology.connectivity->empty());
  EXPECT_EQ(empty.topology.version, TopologyVersion::V0);
}

TEST(BondPerception, V0TopologyStaysV0) {
  ProteinBuilder b;
  b.amino_acid(AA::GLY, 1, labels_of(kGly));
  Conformer c = b.build();
  c.topology.to_v0();
  perceive(c, S::All);
  EXPECT_EQ(c.topology.version, TopologyVersion::V0);
  EXPECT_EQ(bonds_text(*c.topology.connectivity), "0-1 2-3:2 1-2 0-4 1-5 1-6");
}

TEST(BondPerception, InconsistentInputIsAnInternalFailure) {
  ProteinBuilder b;
  b.amino_acid(AA::GLY, 1, labels_of(kGly));
  Conformer bond_beyond = b.build();
  bond_beyond.topology.connectivity = std::vector<Bond>{{7, 0, 1}};
  EXPECT_EQ(panic_of([&] { perceive_bonds(bond_beyond, S::None); }),
            "index out of bounds: the len is 7 but the index is 7");
  // A residue that lists the same out-of-range atom does not save the bond.
  bond_beyond.residues = std::vector<IndexList>{{7}};
  EXPECT_EQ(panic_of([&] { perceive_bonds(bond_beyond, S::None); }),
            "index out of bounds: the len is 7 but the index is 7");
  Conformer short_seq = b.build();
  short_seq.amino_acid_seq->clear();
  EXPECT_EQ(panic_of([&] { perceive_bonds(short_seq, S::None); }),
            "index out of bounds: the len is 0 but the index is 0");
  b.amino_acid(AA::GLY, 2, labels_of(kGly));
  Conformer no_geometry = b.build();
  no_geometry.topology.geometry.resize(3 * 7);
  EXPECT_EQ(panic_of([&] { perceive_bonds(no_geometry, S::None); }),
            "index out of bounds: the len is 21 but the index is 21");
}

int ring_count(const Conformer& c) {
  int rings = 0;
  for (AA aa : *c.amino_acid_seq) {
    if (aa == AA::TRP) rings += 2;
    if (aa == AA::PHE || aa == AA::TYR || aa == AA::TYD || aa == AA::HIS || aa == AA::HIP ||
        aa == AA::HID || aa == AA::HIE || aa == AA::HIN || aa == AA::PRO || aa == AA::HYP) {
      ++rings;
    }
  }
  return rings;
}

TEST(BondPerception, RealProteins) {
  // One connected chain: a spanning tree plus one bond per ring.
  Conformer ubiquitin = first_model("1d3z.pdb");
  ASSERT_EQ(ubiquitin.amino_acids->size(), 76u);
  EXPECT_EQ(perceive(ubiquitin, S::All), "");
  const std::vector<Bond>& bonds = *ubiquitin.topology.connectivity;
  EXPECT_EQ(bonds.size(), ubiquitin.topology.symbols.size() - 1 + ring_count(ubiquitin));
  for (const Bond& bond : bonds) EXPECT_LT(bond.first, bond.second);

  // Crambin's disulfides stay in front, and nothing is lost.
  Conformer crambin = first_model("1crn.pdb");
  const std::vector<Bond> conect = *crambin.topology.connectivity;
  ASSERT_FALSE(conect.empty());
  EXPECT_EQ(perceive(crambin, S::Heavy), "");
  const std::vector<Bond>& perceived = *crambin.topology.connectivity;
  ASSERT_GE(perceived.size(), conect.size());
  EXPECT_EQ(std::vector<Bond>(perceived.begin(), perceived.begin() + conect.size()), conect);
}

}  // namespace
}  // namespace vyr
