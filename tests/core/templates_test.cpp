/*
 * Tests the residue templates returned by ResidueTemplate::for_amino_acid: their heavy atoms,
 * hydrogens, bonds and protonation states. It also checks that codes for protonation variants of
 * one residue share a single template object. The helpers turn a template's contents into
 * space-separated text, so whole lists can be compared as strings. The checks cover lookup from
 * many threads, selected template contents, and consistency rules that every template must meet.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "chemistry/templates.h"

namespace vyr {
namespace {

using A = AtomName;
using AA = AminoAcid;

// Keeps the vector's order, so heavy atoms are compared in template order.
std::string join(const std::vector<AtomName>& names) {
  std::string out;
  for (AtomName n : names) {
    if (!out.empty()) out += ' ';
    out += n.as_str();
  }
  return out;
}

// Follows AtomNameSet::for_each order, which is the order the expected hydrogen strings are
// written in.
std::string join(const AtomNameSet& names) {
  std::string out;
  names.for_each([&](AtomName n) {
    if (!out.empty()) out += ' ';
    out += n.as_str();
  });
  return out;
}

// Writes each bond as first-second and appends :order only when the order is not 1, so "C-O:2" is
// a bond of order 2.
std::string bonds_text(const ResidueTemplate& t) {
  std::string out;
  for (const TemplateBond& b : t.bonds) {
    if (!out.empty()) out += ' ';
    out += b.first.as_str();
    out += '-';
    out += b.second.as_str();
    if (b.order != 1) {
      out += ':';
      out += std::to_string(b.order);
    }
  }
  return out;
}

// Records a test failure naming the code when no template exists, before dereferencing.
const ResidueTemplate& get(AA aa) {
  const ResidueTemplate* t = ResidueTemplate::for_amino_acid(aa);
  EXPECT_NE(t, nullptr) << aa.code();
  return *t;
}

// Every code in a group must return the very same object as its first code, and that object's
// amino_acid is the first code. All codes below UNK have a template, and ungrouped codes carry
// their own code. The group sizes are 3+2+2+2+5+3+2, giving 19 grouped codes, and all lookups
// together yield 24 distinct objects.
TEST(ResidueTemplate, GroupsShareOneTemplateAndUnkHasNone) {
  EXPECT_EQ(ResidueTemplate::for_amino_acid(AA::UNK), nullptr);
  const struct {
    AA::Value first;
    std::vector<AA::Value> codes;
  } groups[] = {
      {AA::CYS, {AA::CYS, AA::CYD, AA::CYX}}, {AA::TYR, {AA::TYR, AA::TYD}},
      {AA::ASP, {AA::ASP, AA::ASH}},          {AA::GLU, {AA::GLU, AA::GLH}},
      {AA::HIS, {AA::HIS, AA::HIN, AA::HID, AA::HIE, AA::HIP}},
      {AA::LYS, {AA::LYS, AA::LYD, AA::LYN}}, {AA::ARG, {AA::ARG, AA::ARN}},
  };
  int grouped = 0;
  for (const auto& g : groups) {
    for (AA::Value code : g.codes) {
      EXPECT_EQ(&get(code), &get(g.first)) << AA(code).code();
      EXPECT_EQ(get(code).amino_acid, g.first);
      ++grouped;
    }
  }
  std::vector<const ResidueTemplate*> distinct;
  for (int aa = 0; aa < AA::UNK; ++aa) {
    const ResidueTemplate* t = ResidueTemplate::for_amino_acid(static_cast<AA::Value>(aa));
    ASSERT_NE(t, nullptr);
    bool in_group = false;
    for (const auto& g : groups) {
      for (AA::Value code : g.codes) in_group |= code == aa;
    }
    if (!in_group) {
      EXPECT_EQ(t->amino_acid, aa);
    }
    // Distinct objects are found by comparing pointers in a linear scan.
    bool seen = false;
    for (const ResidueTemplate* d : distinct) seen |= d == t;
    if (!seen) distinct.push_back(t);
  }
  EXPECT_EQ(distinct.size(), 24u);
  EXPECT_EQ(grouped, 19);
}

// Eight threads call the lookup at once and must all see the same pointer.
TEST(ResidueTemplate, FirstUseFromManyThreadsGivesOneObject) {
  std::vector<const ResidueTemplate*> seen(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&seen, i] { seen[i] = ResidueTemplate::for_amino_acid(AA::NMA); });
  }
  for (auto& t : threads) t.join();
  for (const ResidueTemplate* t : seen) EXPECT_EQ(t, seen[0]);
}

// Pins the exact order of heavy atoms, hydrogens and bonds for a few templates. PRO has no
// backbone H, and VAL lists its N-H bond last.
TEST(ResidueTemplate, SelectedData) {
  const struct {
    AA::Value aa;
    const char* heavy;
    const char* hydrogens;
    const char* bonds;
  } cases[] = {
      {AA::GLY, "N CA C O", "H HA2 HA3", "N-CA C-O:2 CA-C N-H CA-HA2 CA-HA3"},
      {AA::PRO, "N CA C O CB CG CD", "HA HB2 HB3 HG2 HG3 HD2 HD3",
       "N-CA C-O:2 CA-C CB-CA CG-CB CD-CG CD-N CA-HA CB-HB2 CB-HB3 CG-HG2 CG-HG3 CD-HD2 "
       "CD-HD3"},
      {AA::TRP, "N CA C O CB CG CD1 CD2 NE1 CE2 CE3 CZ2 CZ3 CH2",
       "H HA HB2 HB3 HD1 HE1 HE3 HZ2 HZ3 HH2",
       "N-CA C-O:2 CA-C CB-CA CG-CB CD1-CG:255 CD2-CG:255 NE1-CD1:255 CE2-CD2:255 CE2-NE1:255 "
       "CE3-CD2:255 CZ2-CE2:255 CZ3-CE3:255 CH2-CZ2:255 CH2-CZ3:255 N-H CA-HA CB-HB2 CB-HB3 "
       "CD1-HD1 NE1-HE1 CE3-HE3 CZ2-HZ2 CZ3-HZ3 CH2-HH2"},
      {AA::ARG, "N CA C O CB CG CD NE CZ NH1 NH2",
       "H HA HB2 HB3 HG2 HG3 HD2 HD3 HE HH11 HH12 HH21 HH22",
       "N-CA C-O:2 CA-C CB-CA CG-CB CD-CG NE-CD CZ-NE NH1-CZ:254 NH2-CZ:254 N-H CA-HA CB-HB2 "
       "CB-HB3 CG-HG2 CG-HG3 CD-HD2 CD-HD3 NE-HE NH1-HH11 NH1-HH12 NH2-HH21 NH2-HH22"},
      {AA::VAL, "N CA C O CB CG1 CG2", "H HA HB HG11 HG12 HG13 HG21 HG22 HG23",
       "N-CA C-O:2 CA-C CB-CA CG1-CB CG2-CB CA-HA CB-HB CG1-HG11 CG1-HG12 CG1-HG13 CG2-HG21 "
       "CG2-HG22 CG2-HG23 N-H"},
      {AA::ACE, "CH3 C O", "H1 H2 H3", "C-CH3 C-O:2 CH3-H1 CH3-H2 CH3-H3"},
      {AA::NME, "N C", "H H1 H2 H3", "N-C N-H C-H1 C-H2 C-H3"},
      {AA::NMA, "N CA", "H 1HA 2HA 3HA", "N-CA N-H CA-1HA CA-2HA CA-3HA"},
  };
  for (const auto& c : cases) {
    const ResidueTemplate& t = get(c.aa);
    EXPECT_EQ(join(t.heavy_atoms), c.heavy);
    EXPECT_EQ(join(t.hydrogens), c.hydrogens);
    EXPECT_EQ(bonds_text(t), c.bonds);
  }
}

// For every template: at least one protonation state exists, and each state has one charge per
// heavy atom. Each state's absent hydrogens are template hydrogens, and each state name is a code
// that maps back to this very template. Every bond end is a heavy atom (non-negative
// heavy_position) or a template hydrogen.
TEST(ResidueTemplate, EveryTemplateIsConsistent) {
  for (int aa = 0; aa < AA::UNK; ++aa) {
    const ResidueTemplate& t = get(static_cast<AA::Value>(aa));
    const std::string code(AA(static_cast<AA::Value>(aa)).code());
    ASSERT_FALSE(t.protonation_states.empty()) << code;
    for (const ProtonationState& s : t.protonation_states) {
      EXPECT_EQ(s.charges.size(), t.heavy_atoms.size()) << code << " " << s.name;
      EXPECT_TRUE(s.absent_hydrogens.minus(t.hydrogens).empty()) << code << " " << s.name;
      EXPECT_EQ(AA::from_code(s.name).has_value(), true);
      EXPECT_EQ(ResidueTemplate::for_amino_acid(*AA::from_code(s.name)), &t) << s.name;
    }
    for (const TemplateBond& b : t.bonds) {
      for (AtomName n : {b.first, b.second}) {
        EXPECT_TRUE(t.heavy_position(n) >= 0 || t.hydrogens.contains(n)) << code;
      }
    }
    // Template names are already normalised for every code that the template serves.
    for (AtomName n : t.heavy_atoms) EXPECT_EQ(n.normalize(t.amino_acid), n) << code;
    // Normalising any template name for the template's own amino acid returns it unchanged.
    t.hydrogens.for_each([&](AtomName n) { EXPECT_EQ(n.normalize(t.amino_acid), n) << code; });
  }
  // Proline and HYP have no backbone H atom and no bond to one.
  for (AA::Value aa : {AA::PRO, AA::HYP}) {
    EXPECT_FALSE(get(aa).hydrogens.contains(A::H));
    for (const TemplateBond& b : get(aa).bonds) EXPECT_TRUE(b.first != A::H && b.second != A::H);
  }
  // A negative heavy_position means the name is not a heavy atom of that template, so these caps
  // lack the named backbone atom.
  EXPECT_LT(get(AA::NME).heavy_position(A::CA), 0);
  EXPECT_LT(get(AA::NMA).heavy_position(A::C), 0);
  EXPECT_LT(get(AA::ACE).heavy_position(A::N), 0);
}

// Renders each state as name[atom:charge for each nonzero charge, then / and the absent
// hydrogens]. For example, a state with SG at -1 and HG absent reads "CYD[SG:-1 /HG] ".
std::string states_text(const ResidueTemplate& t) {
  std::string out;
  for (const ProtonationState& s : t.protonation_states) {
    out += s.name;
    out += '[';
    for (std::size_t i = 0; i < s.charges.size(); ++i) {
      if (s.charges[i] != 0) {
        out += t.heavy_atoms[i].as_str();
        out += ':';
        out += std::to_string(s.charges[i]);
        out += ' ';
      }
    }
    out += '/';
    out += join(s.absent_hydrogens);
    out += "] ";
  }
  return out;
}

TEST(ResidueTemplate, ProtonationStates) {
  const struct {
    AA::Value aa;
    const char* states;
  } cases[] = {
      {AA::CYS, "CYS[/] CYD[SG:-1 /HG] CYX[SG:-1 /HG] "},
      {AA::TYR, "TYR[/] TYD[OH:-1 /HH] "},
      {AA::ASP, "ASP[OD2:-1 /HD2] ASH[/] "},
      {AA::GLU, "GLU[OE2:-1 /HE2] GLH[/] "},
      {AA::HIS, "HIS[/HD1] HIN[ND1:-1 /HD1 HE2] HID[/HE2] HIE[/HD1] HIP[ND1:1 /] "},
      {AA::LYS, "LYS[NZ:1 /] LYD[/HZ3] LYN[/HZ3] "},
      {AA::ARG, "ARG[NH2:1 /] ARN[/HH12] "},
      {AA::GLY, "GLY[/] "},
      {AA::HYP, "HYP[/] "},
      {AA::NMA, "NMA[/] "},
  };
  for (const auto& c : cases) EXPECT_EQ(states_text(get(c.aa)), c.states);
  // Index 6 of HIN's charges is the ND1 position, matching the ND1:-1 in the text above.
  const ProtonationState& hin = get(AA::HIS).protonation_states[1];
  EXPECT_EQ(hin.charges, (std::vector<std::int8_t>{0, 0, 0, 0, 0, 0, -1, 0, 0, 0}));
}

}  // namespace
}  // namespace vyr
