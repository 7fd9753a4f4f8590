/*
 * Checks write_pdb, which turns a Conformer into fixed-column PDB text: ATOM lines for amino-acid
 * atoms, then HETATM lines for residue atoms, then HETATM lines named UNL for atoms in no group,
 * then CONECT lines for bonds. Most tests start from fixture() and change one list, then compare
 * whole lines or column slices. Two kinds of failure are kept apart. refusal_of catches Error,
 * thrown when a value does not fit its columns or a bond names a missing atom. panic_of catches
 * Panic, thrown for lists that disagree, out-of-range indices or over-long names. Several tests
 * read the text back with parse_pdb to show that nothing is read wrong.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/panic.h"
#include "formats/pdb_reader.h"
#include "formats/pdb_writer.h"
#include "data_files.h"

namespace vyr {
namespace {

// std::getline drops each '\n' and yields no empty last entry for a trailing one, so "a\nb\n"
// gives two lines; the tests rely on this to count atom and CONECT lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// Atoms 0-2: glycine 5 (N, CA, C); atom 3: water; atoms 4-5: ligand; atom 6: in no group.
Conformer fixture() {
  Conformer c;
  Topology& t = c.topology;
  t.symbols = {Element::N, Element::C, Element::C, Element::O, Element::C, Element::Cl, Element::H};
  // Atom i sits at x = 1.5 * i, so atom 6 has x 9.000 in the expected lines; z 100 prints as
  // 100.000 in its eight columns.
  for (int i = 0; i < 7; ++i) t.geometry.insert(t.geometry.end(), {i * 1.5f, -0.25f, 100.0f});
  t.labels = std::vector<std::string>{"N", "CA", "C", "O", "C1", "CL1", "H"};
  t.formal_charges = std::vector<std::int32_t>{1, 0, 0, 0, 0, -1, 0};
  // Each bond is first atom, second atom, type. Bonds 0-1 and 1-2 join amino-acid atoms and give
  // no CONECT line. The other three are written in this list order, so the expected output ends
  // with 3-4, 4-5, 2-6.
  t.connectivity = std::vector<Bond>{{0, 1, 1}, {3, 4, 2}, {1, 2, 1}, {4, 5, 1}, {2, 6, 1}};
  c.amino_acids = std::vector<IndexList>{{0, 1, 2}};
  c.amino_acid_seq = std::vector<AminoAcid>{AminoAcid::GLY};
  c.amino_acid_seq_ids = std::vector<std::int32_t>{5};
  c.amino_acid_insertion_codes = std::vector<std::string>{"A"};
  // ATOM lines take their number from amino_acid_seq_ids and their column 27 from the insertion
  // codes. FieldSources shows that dropping these labels alone turns the glycine atoms into UNL
  // lines.
  c.amino_acid_labels = std::vector<Label>{{0, "5A"}};
  c.residues = std::vector<IndexList>{{3}, {4, 5}};
  c.residue_seq = std::vector<std::string>{"HOH", "LIG"};
  // -7 is written right-aligned as "  -7" and 1000 fills all four number columns, the two ends
  // that FieldSources and the refusal cases probe.
  c.residue_seq_ids = std::vector<std::int32_t>{-7, 1000};
  c.residue_labels = std::vector<Label>{{0, "-7"}, {1, "1000"}};
  // Subunit 0 gives chain A and subunit 1 chain B; atom 6 is in no subunit and still gets A.
  c.subunits = std::vector<IndexList>{{0, 1, 2}, {3, 4, 5}};
  return c;
}

// Returns the Panic message, or "(written)" when write_pdb returns normally; an Error is not
// caught here and would fail the test.
std::string panic_of(const Conformer& c) {
  try {
    write_pdb(c);
  } catch (const Panic& p) {
    return p.message();
  }
  return "(written)";
}

// The error text of a refused document, "(written)" when it is written.
std::string refusal_of(const Conformer& c) {
  try {
    write_pdb(c);
  } catch (const Error& e) {
    return e.message();
  }
  return "(written)";
}

TEST(PdbWriter, ExactLines) {
  // Serials are the 0-based atom indices. The last two columns hold the charge as digit then sign,
  // so formal charge 1 becomes "1+" and -1 becomes "1-", while a two-letter element such as Cl
  // takes both element columns.
  EXPECT_EQ(write_pdb(fixture()),
            "ATOM      0  N   GLY A   5A      0.000  -0.250 100.000  1.00  0.00           N1+\n"
            "ATOM      1  CA  GLY A   5A      1.500  -0.250 100.000  1.00  0.00           C  \n"
            "ATOM      2  C   GLY A   5A      3.000  -0.250 100.000  1.00  0.00           C  \n"
            "HETATM    3  O   HOH B  -7       4.500  -0.250 100.000  1.00  0.00           O  \n"
            "HETATM    4  C1  LIG B1000       6.000  -0.250 100.000  1.00  0.00           C  \n"
            "HETATM    5  CL1 LIG B1000       7.500  -0.250 100.000  1.00  0.00          Cl1-\n"
            "HETATM    6  H   UNL A   0       9.000  -0.250 100.000  1.00  0.00           H  \n"
            "CONECT    3    4\n"
            "CONECT    4    5\n"
            "CONECT    2    6\n");
  // An empty conformer yields empty text, with no END line.
  EXPECT_EQ(write_pdb(Conformer{}), "");
}

TEST(PdbWriter, FieldSources) {
  // Without amino-acid labels no ATOM line: the amino-acid atoms follow the residues as atoms of
  // no group, in atom order, and the bonds between them are CONECT lines like any other.
  Conformer c = fixture();
  // reset makes the optional absent, which differs from setting an empty list.
  c.amino_acid_labels.reset();
  auto lines = lines_of(write_pdb(c));
  // Seven atom lines and five CONECT lines. With no ATOM lines, no bond counts as joining
  // amino-acid atoms, so the 0-1 and 1-2 bonds are written too, in list order.
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0].substr(0, 27), "HETATM    3  O   HOH B  -7 ");
  EXPECT_EQ(lines[3].substr(0, 27), "HETATM    0  N   UNL A   0 ");
  EXPECT_EQ(lines[5].substr(0, 27), "HETATM    2  C   UNL A   0 ");
  EXPECT_EQ(lines[6].substr(0, 27), "HETATM    6  H   UNL A   0 ");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 7, lines.end()),
            (std::vector<std::string>{"CONECT    0    1", "CONECT    3    4", "CONECT    1    2",
                                      "CONECT    4    5", "CONECT    2    6"}));
  // Insertion codes: a missing list or entry is a blank column.
  c = fixture();
  // An empty amino-acid code list leaves column 27 blank for glycine. The single residue code "Z"
  // covers residue 0 only, so HOH gets Z and LIG, past the end of the list, gets a blank.
  c.amino_acid_insertion_codes = std::vector<std::string>{};
  c.residue_insertion_codes = std::vector<std::string>{"Z"};
  lines = lines_of(write_pdb(c));
  EXPECT_EQ(lines[0].substr(17, 10), "GLY A   5 ");
  EXPECT_EQ(lines[3].substr(17, 10), "HOH B  -7Z");
  EXPECT_EQ(lines[4].substr(17, 10), "LIG B1000 ");

  // No labels: element symbols; no charges: blank.
  c = fixture();
  c.topology.labels.reset();
  c.topology.formal_charges.reset();
  // With neither labels nor charges, the name columns hold the element symbol and the charge
  // columns are blank; for Cl the last four bytes are "Cl" and two spaces.
  c.topology.version = TopologyVersion::V1;
  lines = lines_of(write_pdb(c));
  EXPECT_EQ(lines[0].substr(12, 4), " N  ");
  EXPECT_EQ(lines[5].substr(12, 4), " Cl ");
  EXPECT_EQ(lines[5].substr(76), "Cl  ");
  // Labels shorter than the atom list: the symbol for atoms past them.
  c = fixture();
  // One label for seven atoms: atom 0 is named NX and atoms 1 onward fall back to their symbols.
  // The empty charge list blanks columns 79 and 80 for every atom.
  c.topology.labels = std::vector<std::string>{"NX"};
  c.topology.formal_charges = std::vector<std::int32_t>{};
  lines = lines_of(write_pdb(c));
  EXPECT_EQ(lines[0].substr(12, 4), " NX ");
  EXPECT_EQ(lines[0].substr(78), "  ");
  EXPECT_EQ(lines[1].substr(12, 4), " C  ");

  // A V0 topology's names and charges serve.
  c = fixture();
  // Moving out of a std::optional leaves it holding a moved-from vector. The two resets below are
  // therefore what make the V1 lists absent, leaving only the V0-named lists to supply names and
  // charges.
  c.topology.atom_labels = std::move(c.topology.labels);
  c.topology.atom_charges = std::move(c.topology.formal_charges);
  c.topology.labels.reset();
  c.topology.formal_charges.reset();
  EXPECT_EQ(write_pdb(c), write_pdb(fixture()));
  // An explicit V0 ignores V1-named lists.
  c.topology.version = TopologyVersion::V0;
  // These names would change every atom line if they were read, so equal output shows that the V0
  // version selects atom_labels.
  c.topology.labels = std::vector<std::string>{"XX", "XX", "XX", "XX", "XX", "XX", "XX"};
  EXPECT_EQ(write_pdb(c), write_pdb(fixture()));
}

TEST(PdbWriter, Chains) {
  Conformer c = fixture();
  // Without bonds there are no CONECT lines, so every output line is an atom line. Byte 21, the
  // chain column, can then be collected for all seven atoms, in atom order since they form one
  // amino acid.
  c.topology.connectivity.reset();
  c.amino_acids = std::vector<IndexList>{{0, 1, 2, 3, 4, 5, 6}};
  c.residues.reset();
  auto chains = [&] {
    std::string out;
    for (const std::string& line : lines_of(write_pdb(c))) out += line[21];
    return out;
  };
  // Atoms 0 and 1 are in subunit 0 (A) and atom 2 is in subunit 1 (B); atoms 3 to 6 are in none
  // and get A.
  c.subunits = std::vector<IndexList>{{0, 1}, {2}};
  EXPECT_EQ(chains(), "AABAAAA");
  // Atom 1 is listed in subunits 1 and 2 and gets C, from the later one; atom 0 gets A from
  // subunit 0.
  c.subunits = std::vector<IndexList>{{0}, {1}, {1}};
  EXPECT_EQ(chains(), "ACAAAAA");
  c.subunits.reset();
  EXPECT_EQ(chains(), "AAAAAAA");
  // The 27th subunit is "[", the 33rd "a", the 62nd "~"; then "A" again, one byte each.
  std::vector<IndexList> many(70);
  // The chain byte is 'A' plus the subunit index: 65 + 26 = 91 is '[', 65 + 32 = 97 is 'a', 65 +
  // 61 = 126 is '~'. Index 62 starts over at 'A', so the cycle is 62 long.
  many[26] = {0};
  many[32] = {1};
  many[61] = {2};
  many[62] = {3};
  c.subunits = many;
  EXPECT_EQ(chains(), "[a~AAAA");
  // Every line stays 80 bytes, so a wrapped chain still takes a single column.
  for (const std::string& line : lines_of(write_pdb(c))) EXPECT_EQ(line.size(), 80u);
}

TEST(PdbWriter, Bonds) {
  Conformer c = fixture();
  // A peptide-style bond between two amino-acid atoms is left out, any other is written.
  c.topology.connectivity = std::vector<Bond>{{2, 0, 1}, {0, 3, 2}, {5, 4, 1}, {6, 1, 1}};
  auto lines = lines_of(write_pdb(c));
  std::vector<std::string> conect(lines.begin() + 7, lines.end());
  EXPECT_EQ(conect, (std::vector<std::string>{"CONECT    0    3", "CONECT    5    4",
                                              "CONECT    6    1"}));
  // Without amino acids every bond is written.
  c.amino_acids = std::vector<IndexList>{};
  c.amino_acid_seq = std::vector<AminoAcid>{};
  c.amino_acid_seq_ids = std::vector<std::int32_t>{};
  c.amino_acid_labels = std::vector<Label>{};
  // The amino-acid lists are set empty rather than reset. The atoms become UNL lines and all four
  // bonds give CONECT lines, 7 + 4 lines in all.
  EXPECT_EQ(lines_of(write_pdb(c)).size(), 7u + 4u);
}

TEST(PdbWriter, LigandFromSdfShape) {
  // Mirrors what parse_sdf returns: one residue named LIG numbered 0, with no labels, charges or
  // subunits. Names are therefore element symbols, charge columns are blank and the chain is A.
  Conformer c;
  c.topology.symbols = {Element::C, Element::O};
  c.topology.geometry = {0, 0, 0, 1.2f, 0, 0};
  c.topology.connectivity = std::vector<Bond>{{0, 1, 2}};
  c.residues = std::vector<IndexList>{{0, 1}};
  c.residue_seq = std::vector<std::string>{"LIG"};
  c.residue_seq_ids = std::vector<std::int32_t>{0};
  c.residue_labels = std::vector<Label>{{0, "0"}};
  EXPECT_EQ(write_pdb(c),
            "HETATM    0  C   LIG A   0       0.000   0.000   0.000  1.00  0.00           C  \n"
            "HETATM    1  O   LIG A   0       1.200   0.000   0.000  1.00  0.00           O  \n"
            "CONECT    0    1\n");
}

TEST(PdbWriter, InternalFailures) {
  Conformer c = fixture();
  // A sequence-id list one longer than amino_acids is a mismatch between lists, reported as a
  // Panic, not an Error.
  c.amino_acid_seq_ids->push_back(6);
  EXPECT_NE(panic_of(c).find("assertion failed"), std::string::npos);
  c = fixture();
  c.residue_labels->pop_back();
  EXPECT_NE(panic_of(c).find("assertion failed"), std::string::npos);
  c = fixture();
  (*c.residues)[0].push_back(7);
  // Residue 0 gains atom 7 while there are only 7 atoms, so the lookup fails on the symbol list of
  // length 7.
  EXPECT_EQ(panic_of(c), "index out of bounds: the len is 7 but the index is 7");
  c = fixture();
  // Geometry drops from 21 to 20 floats. Atom 6's z is at 3 * 6 + 2 = 20, one past the end,
  // whichever line atom 6 is written on.
  c.topology.geometry.pop_back();
  (*c.residues)[0].push_back(6);
  EXPECT_EQ(panic_of(c), "index out of bounds: the len is 20 but the index is 20");
  // An atom of no group fails like any other atom line.
  c = fixture();
  // Atom 6 is not added to a residue here and still fails the same way on its UNL line.
  c.topology.geometry.pop_back();
  EXPECT_EQ(panic_of(c), "index out of bounds: the len is 20 but the index is 20");
  c = fixture();
  (*c.topology.labels)[6] = "HXYZW";
  // A five-byte name passes the ASCII check yet still fails as a Panic rather than a refusal, on a
  // UNL line here and on an ATOM line below.
  EXPECT_EQ(panic_of(c), "cannot format atom line: atom name \"HXYZW\" is longer than four bytes");
  c = fixture();
  (*c.topology.labels)[1] = "CAXYZ";
  EXPECT_EQ(panic_of(c), "cannot format atom line: atom name \"CAXYZ\" is longer than four bytes");
  // The residue lists are not needed when the amino-acid ones are broken the other way round.
  c = fixture();
  // Expected to be written: with residue_seq absent, the out-of-range 99 in residues causes no
  // failure.
  c.residue_seq.reset();
  (*c.residues)[0].push_back(99);
  EXPECT_EQ(panic_of(c), "(written)");
}

TEST(PdbWriter, RefusesWhatALineCannotHold) {
  using Edit = std::function<void(Conformer&)>;
  auto label = [](std::uint32_t i, std::string name) {
    // The returned edit copies i and name, so it can run long after the factory call has returned.
    return [=](Conformer& c) { (*c.topology.labels)[i] = name; };
  };
  auto coordinate = [](std::uint32_t i, int axis, float v) {
    return [=](Conformer& c) { c.topology.geometry[3 * i + axis] = v; };
  };
  auto charge = [](std::uint32_t i, std::int32_t v) {
    return [=](Conformer& c) { (*c.topology.formal_charges)[i] = v; };
  };
  struct Case {
    const char* what;
    Edit edit;
    std::string expected;
  };
  // Each case gives what it probes, an edit for a fresh fixture and the expected refusal text or
  // "(written)". Residue numbers fit from -999 to 9999 in four columns. Coordinates print with
  // three decimals in eight columns, so -999.99951 rounds to -1000.000, nine bytes, and fails.
  // Charges take one digit plus a sign: 9 and -9 fit but 10 does not, and INT32_MIN prints its
  // magnitude 2147483648 without overflow. Insertion codes take one byte. Fields are checked in
  // line order and atoms in output order: ATOM, then HETATM, then UNL.
  const Case cases[] = {
      {"line end in a name", label(1, "C\nA"),
       "atom 1: atom name is not ASCII text without line ends"},
      {"non-ASCII name", label(4, "C\xce\xb1"),
       "atom 4: atom name is not ASCII text without line ends"},
      {"non-ASCII before the length", label(4, "C\xce\xb1\xce\xb2"),
       "atom 4: atom name is not ASCII text without line ends"},
      {"four-byte name", label(4, "HD11"), "(written)"},
      {"residue name with a line end", [](Conformer& c) { (*c.residue_seq)[1] = "L\n"; },
       "atom 4: residue name is not ASCII text without line ends"},
      {"long residue name", [](Conformer& c) { (*c.residue_seq)[0] = "WATR"; },
       "atom 3: residue name WATR does not fit in 3 columns"},
      {"residue number 10000", [](Conformer& c) { (*c.residue_seq_ids)[1] = 10000; },
       "atom 4: residue number 10000 does not fit in 4 columns"},
      {"residue number -1000", [](Conformer& c) { (*c.amino_acid_seq_ids)[0] = -1000; },
       "atom 0: residue number -1000 does not fit in 4 columns"},
      {"residue numbers -999 and 9999",
       [](Conformer& c) {
         (*c.amino_acid_seq_ids)[0] = -999;
         (*c.residue_seq_ids)[1] = 9999;
       },
       "(written)"},
      {"two-byte insertion code", [](Conformer& c) { (*c.amino_acid_insertion_codes)[0] = "AB"; },
       "atom 0: insertion code AB does not fit in 1 column"},
      {"non-ASCII insertion code",
       [](Conformer& c) { c.residue_insertion_codes = std::vector<std::string>{"\xc3\xa9"}; },
       "atom 3: insertion code is not ASCII text without line ends"},
      {"x -1000", coordinate(5, 0, -1000.0f), "atom 5: x -1000.000 does not fit in 8 columns"},
      {"y 12345.5", coordinate(2, 1, 12345.5f), "atom 2: y 12345.500 does not fit in 8 columns"},
      {"z rounds down to -1000", coordinate(6, 2, -999.99951f),
       "atom 6: z -1000.000 does not fit in 8 columns"},
      {"x rounds down to -1000", coordinate(0, 0, -999.9996f),
       "atom 0: x -1000.000 does not fit in 8 columns"},
      {"widest coordinates",
       [](Conformer& c) {
         c.topology.geometry[0] = -999.999f;
         c.topology.geometry[1] = 9999.999f;
         // Index 20 is atom 6's z. -999.9994 prints as -999.999, eight bytes, so it fits where
         // -999.99951 above does not.
         c.topology.geometry[20] = -999.9994f;
       },
       "(written)"},
      {"charge 10", charge(1, 10), "atom 1: charge 10+ does not fit in 2 columns"},
      {"charge -10", charge(6, -10), "atom 6: charge 10- does not fit in 2 columns"},
      {"most negative charge", charge(3, INT32_MIN),
       "atom 3: charge 2147483648- does not fit in 2 columns"},
      {"charges 9 and -9",
       [](Conformer& c) {
         (*c.topology.formal_charges)[0] = 9;
         (*c.topology.formal_charges)[5] = -9;
       },
       "(written)"},
      // The first failing field of a line, and the first failing line in output order.
      {"name before residue",
       [](Conformer& c) {
         (*c.topology.labels)[3] = "O\n";
         (*c.residue_seq)[0] = "WATR";
       },
       "atom 3: atom name is not ASCII text without line ends"},
      {"residue before coordinates",
       [](Conformer& c) {
         // Index 9 is atom 3's x. Its 1e6 would fail too, but the residue number comes earlier on
         // the line and is reported first.
         c.topology.geometry[9] = 1e6f;
         (*c.residue_seq_ids)[0] = 10000;
       },
       "atom 3: residue number 10000 does not fit in 4 columns"},
      {"z before charge",
       [](Conformer& c) {
         // Index 5 is atom 1's z, which comes before the charge on the line.
         c.topology.geometry[5] = 1e6f;
         (*c.topology.formal_charges)[1] = 11;
       },
       "atom 1: z 1000000.000 does not fit in 8 columns"},
      {"ATOM lines before HETATM lines",
       [](Conformer& c) {
         (*c.topology.formal_charges)[3] = 12;
         (*c.topology.formal_charges)[2] = 13;
       },
       "atom 2: charge 13+ does not fit in 2 columns"},
      {"UNL lines last",
       [](Conformer& c) {
         (*c.topology.formal_charges)[6] = 12;
         (*c.topology.formal_charges)[5] = 13;
       },
       "atom 5: charge 13+ does not fit in 2 columns"},
      // Bonds are checked after every atom line, before any CONECT line.
      {"first bond atom beyond the topology",
       [](Conformer& c) { c.topology.connectivity->push_back({7, 8, 1}); },
       "bond 5: atom 7 is not in the topology"},
      {"second bond atom beyond the topology",
       [](Conformer& c) { (*c.topology.connectivity)[1].second = 99; },
       "bond 1: atom 99 is not in the topology"},
      {"atom lines before bonds",
       [](Conformer& c) {
         (*c.topology.connectivity)[0].first = 99;
         (*c.topology.formal_charges)[6] = 10;
       },
       "atom 6: charge 10+ does not fit in 2 columns"},
  };
  for (const Case& k : cases) {
    // A fresh fixture per case keeps one case's edit from reaching the next.
    Conformer c = fixture();
    k.edit(c);
    EXPECT_EQ(refusal_of(c), k.expected) << k.what;
  }
  // A name over four bytes stays an internal failure, after the field checks before it.
  Conformer c = fixture();
  (*c.topology.labels)[0] = "NXYZW";
  (*c.amino_acid_seq_ids)[0] = 10000;
  // The residue number 10000 would be refused, but the name is the line's first field, so its
  // length Panic comes before the number is checked.
  EXPECT_EQ(panic_of(c), "cannot format atom line: atom name \"NXYZW\" is longer than four bytes");
}

TEST(PdbWriter, ChargeWithoutTemplateIsWrittenAsNone) {
  Conformer c = fixture();
  (*c.topology.formal_charges)[0] = -128;
  // Charge -128 is written as no charge: columns 79 and 80 are blank, as for a missing charge
  // list, and the round-trip test below reads it back as 0.
  const std::string line = lines_of(write_pdb(c))[0];
  EXPECT_EQ(line.size(), 80u);
  EXPECT_EQ(line.substr(76), " N  ");
}

TEST(PdbWriter, SerialsUpTo99999) {
  Conformer c;
  // The same conformer is reused for both sizes; assign replaces the symbol and geometry lists
  // each round. Serials are atom indices, so 100000 atoms end at serial 99999 (five columns),
  // while 100001 atoms need serial 100000 (six).
  for (std::uint32_t n : {100000u, 100001u}) {
    c.topology.symbols.assign(n, Element::O);
    c.topology.geometry.assign(3 * std::size_t{n}, 1.5f);
    // The bond to the last atom puts the largest serial on a CONECT line, which the read-back then
    // checks.
    c.topology.connectivity = std::vector<Bond>{{0, n - 1, 1}};
    if (n == 100000) {
      std::string text = write_pdb(c);
      auto back = parse_pdb(text, std::nullopt, std::nullopt);
      ASSERT_EQ(back.size(), 1u);
      EXPECT_EQ(back[0].topology.symbols.size(), n);
      EXPECT_EQ(*back[0].topology.connectivity, (std::vector<Bond>{{0, n - 1, 1}}));
    } else {
      EXPECT_EQ(refusal_of(c), "atom 100000: serial 100000 does not fit in 5 columns");
    }
  }
}

// Random one-residue documents at the limits of every field: the text reads back with the same
// atoms, or the call is refused.
TEST(PdbWriter, WrittenOrRefusedNeverReadWrong) {
  // A fixed seed makes every run draw the same 1000 documents, so any failure can be reproduced.
  std::mt19937 rng(12345);
  // Picks an entry by rng() modulo the option count.
  auto pick = [&](auto const& options) { return options[rng() % options.size()]; };
  // Values at and past the eight-column limits, some of which only cross the limit once rounded to
  // three decimals.
  const std::vector<float> coords = {0.0f, -999.999f, 9999.999f, -999.9996f, 9999.9995f,
                                     -1000.0f, 10000.0f, 12.3456f, -0.0004f, 1e7f};
  const std::vector<std::int32_t> charges = {0, 1, -1, 9, -9, 10, -10, -128, 99};
  const std::vector<std::int32_t> seq_ids = {0, -999, 9999, -1000, 10000, 42};
  const std::vector<std::string> names = {"CA", "HD11", "C\n", "O", "N\xc3\xa9", "X"};
  const std::vector<std::string> res_names = {"LIG", "HOH", "L", "LONG", "\xc3\xa9"};
  const std::vector<std::string> codes = {"", "A", "AB", "\n"};
  int written = 0, refused = 0;
  for (int round = 0; round < 1000; ++round) {
    Conformer c;
    Topology& t = c.topology;
    const std::uint32_t n = 1 + rng() % 6;
    t.labels.emplace();
    t.formal_charges.emplace();
    for (std::uint32_t i = 0; i < n; ++i) {
      t.symbols.push_back(pick(std::vector<Element>{Element::C, Element::O, Element::Fe}));
      // Eleven times in twelve a coordinate is 1.25 * axis; otherwise it is an edge value. Names,
      // charges and residue fields use similar odds, so most documents have only a few risky
      // fields.
      for (int a = 0; a < 3; ++a) t.geometry.push_back(rng() % 12 ? 1.25f * a : pick(coords));
      std::string name = "C";
      name += std::to_string(i);
      t.labels->push_back(rng() % 8 ? name : pick(names));
      t.formal_charges->push_back(rng() % 6 ? 0 : pick(charges));
    }
    t.connectivity.emplace();
    for (std::uint32_t i = 1; i < n; ++i) t.connectivity->push_back({i - 1, i, 1});
    // In one round out of eight, a bond to atom n or n + 1 is added. The atoms run from 0 to n -
    // 1, so this bond is always outside the topology and the call must be refused.
    if (rng() % 8 == 0) t.connectivity->push_back({0, n + static_cast<std::uint32_t>(rng() % 2), 1});
    c.residues = std::vector<IndexList>{{}};
    for (std::uint32_t i = 0; i < n; ++i) c.residues->front().push_back(i);
    c.residue_seq = std::vector<std::string>{rng() % 4 ? "LIG" : pick(res_names)};
    c.residue_seq_ids = std::vector<std::int32_t>{rng() % 4 ? 7 : pick(seq_ids)};
    c.residue_insertion_codes = std::vector<std::string>{rng() % 4 ? "" : pick(codes)};
    c.residue_labels = std::vector<Label>{{0, "7"}};

    // Either write_pdb refuses with one of the three known message kinds, or its text must parse
    // back to the same atoms.
    std::string text;
    try {
      text = write_pdb(c);
    } catch (const Error& e) {
      const std::string m = e.message();
      EXPECT_TRUE(m.find("does not fit in") != std::string::npos ||
                  m.find("is not ASCII text without line ends") != std::string::npos ||
                  m.find("is not in the topology") != std::string::npos)
          << m;
      ++refused;
      continue;
    }
    ++written;
    auto back = parse_pdb(text, std::nullopt, std::nullopt);
    ASSERT_EQ(back.size(), 1u) << text;
    const Topology& r = back[0].topology;
    EXPECT_EQ(r.symbols, t.symbols) << text;
    ASSERT_EQ(r.geometry.size(), t.geometry.size()) << text;
    for (std::size_t k = 0; k < t.geometry.size(); ++k) {
      // Coordinates are compared as three-decimal text because writing rounds them to three
      // decimals.
      EXPECT_EQ(fixed_text(r.geometry[k], 3), fixed_text(t.geometry[k], 3)) << text;
    }
    std::vector<std::int32_t> expected_charges = *t.formal_charges;
    // The writer leaves charge -128 blank, so it reads back as 0.
    std::replace(expected_charges.begin(), expected_charges.end(), -128, 0);
    EXPECT_EQ(r.formal_charges, expected_charges) << text;
    EXPECT_EQ(r.labels, t.labels) << text;
    EXPECT_EQ(*back[0].residue_seq, *c.residue_seq) << text;
    EXPECT_EQ(*back[0].residue_seq_ids, *c.residue_seq_ids) << text;
    EXPECT_EQ(back[0].residue_insertion_codes, c.residue_insertion_codes) << text;
    std::set<std::pair<std::uint32_t, std::uint32_t>> bonds, read;
    // Bonds are compared as sets of sorted pairs, without type. CONECT lines carry no type, and
    // the reader need not keep order or direction; ReadsBack shows 2-6 read first and 3-4 coming
    // back as type 1.
    for (const Bond& b : *t.connectivity) bonds.insert(std::minmax(b.first, b.second));
    for (const Bond& b : *r.connectivity) read.insert(std::minmax(b.first, b.second));
    EXPECT_EQ(read, bonds) << text;
  }
  // Over 200 of each outcome in 1000 rounds shows that the generator reaches both the writing path
  // and the refusing path.
  EXPECT_GT(written, 200);
  EXPECT_GT(refused, 200);
}

TEST(PdbWriter, ReadsBack) {
  auto crn = parse_pdb(read_data_file("1crn.pdb"), std::nullopt, std::nullopt);
  ASSERT_EQ(crn.size(), 1u);
  std::string text = write_pdb(crn[0]);
  auto lines = lines_of(text);
  // Disulfides join amino-acid atoms: no CONECT line.
  ASSERT_EQ(lines.size(), 327u);
  EXPECT_EQ(lines[0],
            "ATOM      0  N   THR A   1      17.047  14.099   3.625  1.00  0.00           N  ");
  auto back = parse_pdb(text, std::nullopt, std::nullopt);
  ASSERT_EQ(back.size(), 1u);
  // Exact equality holds because parsing the written three-decimal text gives back the same floats
  // the first parse produced.
  EXPECT_EQ(back[0].topology.geometry, crn[0].topology.geometry);
  EXPECT_EQ(back[0].topology.labels, crn[0].topology.labels);
  EXPECT_EQ(back[0].amino_acids, crn[0].amino_acids);
  EXPECT_EQ(back[0].amino_acid_labels, crn[0].amino_acid_labels);

  // The atom in no group has a line too, so its CONECT line resolves.
  Conformer f = fixture();
  auto again = parse_pdb(write_pdb(f), std::nullopt, std::nullopt);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].topology.symbols, f.topology.symbols);
  EXPECT_EQ(again[0].topology.geometry, f.topology.geometry);
  EXPECT_EQ(again[0].topology.labels, f.topology.labels);
  EXPECT_EQ(again[0].topology.formal_charges, f.topology.formal_charges);
  // Bonds come back in ascending first-atom order, and the 3-4 bond of type 2 returns as type 1,
  // since CONECT lines hold no type.
  EXPECT_EQ(*again[0].topology.connectivity, (std::vector<Bond>{{2, 6, 1}, {3, 4, 1}, {4, 5, 1}}));
  // Its chain "A" sorts before the ligand's "B".
  EXPECT_EQ(*again[0].residue_seq, (std::vector<std::string>{"UNL", "HOH", "LIG"}));
}

TEST(PdbWriter, AtomsOfNoGroup) {
  // A document made by hand, without any group: every atom still gets its line, chain and
  // charge by the rules of every other line.
  Conformer c;
  // Three atoms but two labels: Zn has no label and is named by its symbol, and its charge 2 gives
  // "2+" after the two-letter element.
  c.topology.symbols = {Element::C, Element::O, Element::Zn};
  c.topology.geometry = {0, 0, 0, 1.25f, 0, 0, -3, 2, 1};
  c.topology.labels = std::vector<std::string>{"C1", "O1"};
  c.topology.formal_charges = std::vector<std::int32_t>{0, -1, 2};
  c.topology.connectivity = std::vector<Bond>{{0, 1, 2}};
  // Atom 1 is in subunit 0 (A), atom 2 is in subunit 1 (B) and atom 0 is in none (A).
  c.subunits = std::vector<IndexList>{{1}, {2}};
  EXPECT_EQ(write_pdb(c),
            "HETATM    0  C1  UNL A   0       0.000   0.000   0.000  1.00  0.00           C  \n"
            "HETATM    1  O1  UNL A   0       1.250   0.000   0.000  1.00  0.00           O1-\n"
            "HETATM    2  Zn  UNL B   0      -3.000   2.000   1.000  1.00  0.00          Zn2+\n"
            "CONECT    0    1\n");
  // An atom listed in groups keeps the lines it has, and gets no other.
  c.residues = std::vector<IndexList>{{2, 2}};
  // Atom 2 is listed twice in one residue, so it gets two identical HETATM lines and no UNL line.
  // Two residue lines, two UNL lines and one CONECT line make 5.
  c.residue_seq = std::vector<std::string>{"ZN"};
  c.residue_seq_ids = std::vector<std::int32_t>{7};
  c.residue_labels = std::vector<Label>{{0, "7"}};
  auto lines = lines_of(write_pdb(c));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].substr(0, 26), "HETATM    2  Zn   ZN B   7");
  EXPECT_EQ(lines[1], lines[0]);
  EXPECT_EQ(lines[2].substr(0, 26), "HETATM    0  C1  UNL A   0");
  EXPECT_EQ(lines[3].substr(0, 26), "HETATM    1  O1  UNL A   0");
}

}  // namespace
}  // namespace vyr
