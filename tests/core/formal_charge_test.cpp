/*
 * Tests set_formal_charges on small proteins built atom by atom and on a real PDB model. Every
 * charge starts at a nonzero value, so atoms the step writes can be told apart from atoms it
 * leaves alone. set_charges captures standard output and error, where the step writes warnings and
 * reports. nonzero renders one amino acid's charges as "LABEL:charge" text. The cases cover
 * protonation states, chain ends, disulfides, oversized charges, input errors raised before any
 * change, and internal failures that leave earlier writes in place.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "chemistry/bond_perception.h"
#include "chemistry/formal_charge.h"
#include "chemistry_fixtures.h"
#include "model/amino_acid_error.h"

namespace vyr {
namespace {

using namespace testing_chemistry;
using AA = AminoAcid;
using S = MissingAtomStrictness;

// Every atom starts with charge 5, so that what the step stores and what it keeps can be told.
Conformer charged(ProteinBuilder& b) {
  // Every charge starts at 5 and the version is set. A connectivity list is created because
  // NothingToDo shows that without one the step changes nothing.
  Conformer c = b.build();
  for (auto& q : *c.topology.formal_charges) q = 5;
  c.topology.version = TopologyVersion::V1;
  if (!c.topology.connectivity) c.topology.connectivity.emplace();
  return c;
}

struct Output {
  std::string out;
  std::string err;
};

// Both captures are ended before rethrowing, so a later capture in the same test can start.
Output set_charges(Conformer& c) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  Output run;
  try {
    set_formal_charges(c);
  } catch (...) {
    run.out = ::testing::internal::GetCapturedStdout();
    run.err = ::testing::internal::GetCapturedStderr();
    throw;
  }
  run.out = ::testing::internal::GetCapturedStdout();
  run.err = ::testing::internal::GetCapturedStderr();
  return run;
}

// "LABEL:charge" for every atom of amino acid i whose charge is not 0.
std::string nonzero(const Conformer& c, std::size_t i) {
  std::string out;
  for (std::uint32_t a : c.amino_acids->at(i)) {
    const std::int32_t q = c.topology.formal_charges->at(a);
    if (q == 0) continue;
    if (!out.empty()) out += ' ';
    out += c.topology.labels->at(a);
    out += ':';
    out += std::to_string(q);
  }
  return out;
}

// An N-terminal lysine: H1, H2, H3 on N in place of H.
const std::string kLysNterm =
    "N CA C O CB CG CD CE NZ H1 HA HB2 HB3 HG2 HG3 HD2 HD3 HE2 HE3 HZ1 HZ2 HZ3 H2 H3";

// Each case expects every listed atom to be 0 except those named, and nothing printed.
TEST(FormalCharge, ChargesOfStatesAndChainEnds) {
  const struct {
    AA::Value aa;
    std::string labels;
    const char* want;
  } cases[] = {
      {AA::LYS, kLys, "NZ:1"},
      {AA::LYS, kLysNterm, "N:1 NZ:1"},
      {AA::LYN, "N CA C O CB CG CD CE NZ H HA HB2 HB3 HG2 HG3 HD2 HD3 HE2 HE3 HZ1 HZ2", ""},
      {AA::ASP, "N CA C O CB CG OD1 OD2 H HA HB2 HB3", "OD2:-1"},
      {AA::GLU, "N CA C O CB CG CD OE1 OE2 H HA HB2 HB3 HG2 HG3 HE2", ""},
      {AA::HIS, "N CA C O CB CG ND1 CD2 CE1 NE2 H HA HB2 HB3 HD1 HD2 HE1 HE2", "ND1:1"},
      {AA::HIS, "N CA C O CB CG ND1 CD2 CE1 NE2 H HA HB2 HB3 HD2 HE1", "ND1:-1"},
      {AA::ARG, "N CA C O CB CG CD NE CZ NH1 NH2 H HA HB2 HB3 HG2 HG3 HD2 HD3 HE HH11 HH12 HH21 "
                "HH22", "NH2:1"},
      {AA::TYR, "N CA C O CB CG CD1 CD2 CE1 CE2 CZ OH H HA HB2 HB3 HD1 HD2 HE1 HE2", "OH:-1"},
      {AA::GLY, "N CA C O H HA2 HA3 OXT", "OXT:-1"},
      {AA::GLY, "N CA C OC1 OC2 H HA2 HA3 HXT", ""},
      {AA::GLY, "N CA C O H H2 HA2 HA3", ""},
      {AA::GLY, "N CA C O H1 H2 H3 HA2 HA3 OXT", "N:1 OXT:-1"},
      {AA::PRO, std::string(kPro) + " H2 H3", "N:1"},
      {AA::PRO, std::string(kPro) + " H2", ""},
      {AA::HYP, "N CA C O CB CG CD OD HA HB2 HB3 HG HD2 HD3 HD H3", ""},
      {AA::NMA, "N CA H 1HA 2HA 3HA", ""},
      {AA::ACE, "CH3 C O 1H 2H 3H", ""},
  };
  for (const auto& c : cases) {
    ProteinBuilder b;
    b.amino_acid(c.aa, 1, labels_of(c.labels));
    Conformer doc = charged(b);
    const Output run = set_charges(doc);
    EXPECT_EQ(nonzero(doc, 0), c.want) << AA(c.aa).code() << " " << c.labels;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "");
  }
}

TEST(FormalCharge, OtherAtomsKeepTheirCharges) {
  ProteinBuilder b;
  b.amino_acid(AA::ALA, 1, labels_of(kAla));
  b.residue("NA", {"NA"}, {Element::Na});
  Conformer c = charged(b);
  set_charges(c);
  // The ten alanine atoms become 0; the sodium, outside any amino acid, keeps its 5.
  EXPECT_EQ(*c.topology.formal_charges, (std::vector<std::int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}));
}

TEST(FormalCharge, Disulfides) {
  ProteinBuilder b;
  b.amino_acid(AA::CYX, 1, labels_of(kCysNoHg));                    // SG 5
  b.amino_acid(AA::CYS, 2, labels_of(std::string(kCysNoHg) + " HG"));  // SG 15
  b.amino_acid(AA::CYD, 3, labels_of(kCysNoHg));                    // SG 26
  // The bond joins the CYX and CYS sulfurs. CYX stays neutral, the CYS with HG gets +1, and CYD
  // gets -1.
  b.bond(5, 15);
  Conformer c = charged(b);
  const Output run = set_charges(c);
  EXPECT_EQ(nonzero(c, 0), "");
  EXPECT_EQ(nonzero(c, 1), "SG:1");
  EXPECT_EQ(nonzero(c, 2), "SG:-1");
  EXPECT_EQ(run.err, "");
}

TEST(FormalCharge, CapWithOxtGetsThePlaceholder) {
  ProteinBuilder b;
  b.amino_acid(AA::ACE, 1, labels_of("CH3 C O H1 H2 H3 OXT"));
  Conformer c = charged(b);
  const Output run = set_charges(c);
  // The cap with OXT gets -128. The atom warning shows the charge list's value for that atom, here
  // the starting +5.
  EXPECT_EQ(nonzero(c, 0), "OXT:-128");
  EXPECT_EQ(run.err,
            "WARNING: atom OXT  (O), charge: +5 @ 1 (ACE) has unexpectedly large magnitude of "
            "charge: -128.\n"
            "WARNING: total charge of all amino acids has unexpectedly large magnitude: -128.\n");

  // Without a charge list nothing is stored, and the warnings are the same but for the charge.
  Conformer uncharged = b.build();
  uncharged.topology.formal_charges.reset();
  uncharged.topology.connectivity.emplace();
  const Output bare = set_charges(uncharged);
  EXPECT_FALSE(uncharged.topology.formal_charges.has_value());
  EXPECT_EQ(bare.err,
            "WARNING: atom OXT  (O) @ 1 (ACE) has unexpectedly large magnitude of charge: -128.\n"
            "WARNING: total charge of all amino acids has unexpectedly large magnitude: -128.\n");
}

TEST(FormalCharge, TotalWarning) {
  // Twenty lysines total +20 with no warning; 21 and 300 both warn, with the total in the text.
  for (int count : {20, 21, 300}) {
    ProteinBuilder b;
    for (int k = 0; k < count; ++k) b.amino_acid(AA::LYS, k + 1, labels_of(kLys));
    Conformer c = charged(b);
    const Output run = set_charges(c);
    if (count == 20) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(run.err, "WARNING: total charge of all amino acids has unexpectedly large "
                         "magnitude: " + std::to_string(count) + ".\n");
    }
  }
}

TEST(FormalCharge, NothingToDo) {
  ProteinBuilder b;
  b.amino_acid(AA::ACE, 1, labels_of("CH3 C O H1 H2 H3 OXT"));
  // With no amino acid list, empty lists or no bonds, the step changes nothing and is silent, even
  // for the OXT cap that warns above.
  std::vector<std::function<void(Conformer&)>> strip = {
      [](Conformer& c) { c.amino_acids.reset(); },
      [](Conformer& c) {
        c.amino_acids->clear();
        c.amino_acid_seq->clear();
      },
      [](Conformer& c) { c.topology.connectivity.reset(); },
  };
  for (auto& f : strip) {
    Conformer c = charged(b);
    f(c);
    const Conformer before = c;
    const Output run = set_charges(c);
    EXPECT_EQ(c, before);
    EXPECT_EQ(run.err, "");
  }
}

TEST(FormalCharge, CheckErrorsComeFirst) {
  ProteinBuilder b;
  b.amino_acid(AA::LYS, 1, labels_of(kLys));
  b.amino_acid(AA::GLY, 2, labels_of("N CA C O"));
  Conformer c = charged(b);
  const Conformer before = c;
  // The unprotonated GLY is reported before anything is written, so even the lysine keeps its
  // starting charges.
  EXPECT_EQ(error_of([&] { set_charges(c); }),
            "amino acid GLY @ 2 is unprotonated, but protonation is required for this task");
  EXPECT_EQ(c, before);

  ProteinBuilder lower;
  lower.amino_acid(AA::NMA, 1, {"N", "CA", "H", "1HA", "2HA", "h1"});
  Conformer d = charged(lower);
  // The lowercase "h1" label is rejected as a bad atom label.
  EXPECT_EQ(error_of([&] { set_charges(d); }), R"(bad atom label: "h1")");
}

TEST(FormalCharge, BadTerminusIsAnInternalFailure) {
  const struct {
    AA::Value aa;
    std::string labels;
    const char* message;
  } cases[] = {
      {AA::GLY, "N CA C O H H1 H2 H3 HA2 HA3",
       R"(BadTerminusError(["N", "CA", "C", "O", "H", "HA2", "HA3", "H1", "H2", "H3"]))"},
      {AA::PRO, std::string(kPro) + " H1 H2 H3",
       R"(BadTerminusError(["N", "CA", "C", "O", "CB", "CG", "CD", "HA", "HB2", "HB3", "HG2", )"
       R"("HG3", "HD2", "HD3", "H1", "H2", "H3"]))"},
  };
  for (const auto& c : cases) {
    ProteinBuilder b;
    b.amino_acid(AA::ALA, 1, labels_of(kAla));
    b.amino_acid(c.aa, 2, labels_of(c.labels));
    Conformer doc = charged(b);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const std::string message = panic_of([&] { set_formal_charges(doc); });
    // The test expects the text "4" on standard output and nothing on standard error.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "4");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(message, c.message);
    // Charges stored before the failure stay.
    EXPECT_EQ(doc.topology.formal_charges->at(0), 0);
  }
}

TEST(FormalCharge, SerineReportIsWrittenAgain) {
  ProteinBuilder b;
  // The serine has no HG. Its OG is placed at (1,0,0) and a water oxygen at (1,2,0).
  b.amino_acid(AA::SER, 3, labels_of("N CA C O CB OG H HA HB2 HB3"));
  b.place(b.atom(0, "OG"), 1.0f, 0.0f, 0.0f);
  const std::uint32_t w = b.residue("HOH", {"O"}, {Element::O});
  b.place(w, 1.0f, 2.0f, 0.0f);
  Conformer c = charged(b);
  const Output run = set_charges(c);
  // The same report line is expected twice, and the serine ends neutral.
  EXPECT_EQ(run.err,
            "[1.0, 0.0, 0.0] :: [1.0, 2.0, 0.0] :: 2\n"
            "[1.0, 0.0, 0.0] :: [1.0, 2.0, 0.0] :: 2\n");
  EXPECT_EQ(nonzero(c, 0), "");
}

TEST(FormalCharge, InconsistentInputIsAnInternalFailure) {
  ProteinBuilder b;
  b.amino_acid(AA::GLY, 1, labels_of(kGly));
  Conformer c = charged(b);
  // The charge list is cut to 2 entries for 7 atoms, so writing atom 2 fails.
  c.topology.formal_charges->resize(2);
  EXPECT_EQ(panic_of([&] { set_formal_charges(c); }),
            "index out of bounds: the len is 2 but the index is 2");
}

TEST(FormalCharge, Ubiquitin) {
  Conformer c = first_model("1d3z.pdb");
  // Charges start at 7, so any atom the step leaves alone shows up in got.
  c.topology.formal_charges = std::vector<std::int32_t>(c.topology.symbols.size(), 7);
  ::testing::internal::CaptureStderr();
  // Bonds are perceived first because the step needs a connectivity list.
  perceive_bonds(c, S::All);
  set_formal_charges(c);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  // Charged side chains, the N-terminal nitrogen and the C-terminal oxygen; nothing else.
  std::map<std::string, int> want;
  const std::size_t last = c.amino_acids->size() - 1;
  for (std::size_t i = 0; i < c.amino_acids->size(); ++i) {
    const AA aa = c.amino_acid_seq->at(i);
    const std::string seq = std::to_string(c.amino_acid_seq_ids->at(i));
    if (aa == AA::LYS) want[seq + " NZ"] = 1;
    if (aa == AA::ARG) want[seq + " NH2"] = 1;
    if (aa == AA::ASP) want[seq + " OD2"] = -1;
    if (aa == AA::GLU) want[seq + " OE2"] = -1;
    if (i == 0) want[seq + " N"] = 1;
    if (i == last) want[seq + " OXT"] = -1;
  }
  std::map<std::string, int> got;
  for (std::size_t i = 0; i < c.amino_acids->size(); ++i) {
    for (std::uint32_t a : c.amino_acids->at(i)) {
      const std::int32_t q = c.topology.formal_charges->at(a);
      if (q != 0) got[std::to_string(c.amino_acid_seq_ids->at(i)) + " " + c.topology.labels->at(a)] = q;
    }
  }
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace vyr
