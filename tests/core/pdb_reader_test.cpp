/*
 * Tests of the whole-file PDB reader and of the JSON conversions built on it. Atom lines are
 * produced by PdbRecord::to_line from a compact A description, joined into texts, and passed to
 * parse_pdb through parse or error_of. The tests cover line and error rules, how atoms group into
 * amino acids, residues, fragments and subunits, how MODEL and ENDMDL split a file into
 * conformers, alternate-location and residue-name filtering, and CONECT bond rules. Real data
 * files and api::pdb_to_conformer and api::conformer_to_pdb are checked last.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/functions.h"
#include "formats/pdb_reader.h"
#include "data_files.h"

namespace vyr {
namespace {

// Field order fixes brace initialization: {serial, name, res, chain, seq, icode, element, alt,
// charge}. Later fields default to chain "A", number 1, carbon, no insertion code, no alternate
// location and charge 0, so a case names only what it varies.
struct A {
  std::uint32_t serial;
  std::string name;
  std::string res;
  std::string chain = "A";
  std::int32_t seq = 1;
  std::string icode = "";
  Element element = Element::C;
  std::string alt = "";
  std::int32_t charge = 0;
};

// One atom line laid out by the record's own text form.
std::string atom(const A& a) {
  // x is set to the serial so a coordinate shows which line an atom came from. For example, the
  // atom with serial 1 at index 1 puts 1.0 at geometry[3].
  PdbAtom r;
  r.serial = a.serial;
  r.name = a.name;
  // An empty test string leaves the optional unset, so the record gets no code at all rather than
  // a stored empty one.
  if (!a.alt.empty()) r.alt_loc = a.alt;
  r.res_name = a.res;
  r.chain_id = a.chain;
  r.res_seq = a.seq;
  if (!a.icode.empty()) r.i_code = a.icode;
  r.x = static_cast<float>(a.serial);
  r.y = 0.5f;
  r.z = -1.25f;
  r.occupancy = 1.0f;
  r.element = a.element;
  r.charge = a.charge;
  // to_line returns an optional that every atom built here is expected to fill. The newline lets
  // callers concatenate lines directly.
  return *PdbRecord{r}.to_line() + "\n";
}

// A nullopt keep keeps every residue name and a nullopt skip removes none. An empty keep set keeps
// nothing.
std::vector<Conformer> parse(std::string_view text,
                             const std::optional<ResidueNameSet>& keep = std::nullopt,
                             const std::optional<ResidueNameSet>& skip = std::nullopt) {
  return parse_pdb(text, keep, skip);
}

// Returns "(read)" on success, so a case expecting an error fails by comparison instead of by an
// uncaught exception.
std::string error_of(std::string_view text,
                     const std::optional<ResidueNameSet>& keep = std::nullopt,
                     const std::optional<ResidueNameSet>& skip = std::nullopt) {
  try {
    parse_pdb(text, keep, skip);
  } catch (const PdbError& e) {
    return e.message();
  }
  return "(read)";
}

using L = IndexList;

// Covers line-level rules across whole texts: empty lines, stray spaces, line endings and which
// error is reported.
TEST(PdbReader, LinesAndErrors) {
  // Texts without atom lines yield no conformer at all, not one empty conformer.
  EXPECT_TRUE(parse("").empty());
  EXPECT_TRUE(parse("REMARK   1 ONLY\nREMARK   2 TEXT\n").empty());
  EXPECT_TRUE(parse("REMARK   1 NO LINE FEED").empty());
  // CONECT records without any model are never resolved.
  EXPECT_TRUE(parse("CONECT   99  100\n").empty());
  // Six spaces form a raw line, so this text has no atoms and no error.
  EXPECT_TRUE(parse("      \n").empty());
  std::string a1 = atom({1, "N", "ALA"});
  // a1 already ends in a newline, so the extra one makes an empty line, which is too short for any
  // record.
  EXPECT_EQ(error_of(a1 + "\n"), "invalid line length, expected '> 3', found '0'");
  EXPECT_EQ(error_of("\n" + a1), "invalid line length, expected '> 3', found '0'");
  // Three spaces form a three-character line, and the only three-character record allowed is END.
  EXPECT_EQ(error_of(a1 + "   \n"), "invalid line, expected 'END', found '   '");
  // A carriage return not followed by a line feed stays in the line, giving the four-character
  // "END\r", which no rule accepts.
  EXPECT_EQ(error_of(a1 + "END\r"), "invalid line length, expected '> 6', found '4'");
  EXPECT_EQ(parse(a1 + "END\r\n").size(), 1u);
  // A last line without a line feed is still read.
  EXPECT_EQ(parse(a1 + "END").size(), 1u);
  // Line numbers count from 1, carriage returns included in no column.
  std::string bad = atom({2, "CA", "ALA"});
  // Columns 30 to 37 hold x, so "x.000" makes x unreadable.
  bad.replace(30, 8, "   x.000");
  // Columns are reported zero-based and half-open, as [30,38).
  EXPECT_EQ(error_of("REMARK 1\r\n" + a1 + bad), "expected float at 3:30-38");
  // The first failure wins, whatever was read before; END does not stop reading.
  EXPECT_EQ(error_of(a1 + "END\n" + bad), "expected float at 3:30-38");

  // CRLF reads like LF.
  std::string crlf = a1.substr(0, a1.size() - 1) + "\r\n" + "CONECT    1    1\r\n";
  // The CR is stripped before columns are measured, so the atom line reads as in LF text.
  auto c = parse(crlf);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].topology.labels, std::vector<std::string>{"N"});
  // A CONECT naming the same serial twice gives a bond from index 0 to itself, order 1.
  EXPECT_EQ(*c[0].topology.connectivity, (std::vector<Bond>{{0, 0, 1}}));
}

// Atoms are indexed in file order: 0 HOH, 1 to 4 the ALA lines, 5 and 6 LIG, 7 ACE, 8 NMA, 9 CL,
// 10 UNK.
TEST(PdbReader, GroupsChainsAndFragments) {
  std::string text = "HEADER    TEST\n" +
                     atom({10, "O", "HOH", "B", 5, "", Element::O}) +
                     atom({1, "N", "ALA", "A", 52, "A", Element::N}) +
                     atom({2, "CA", "ALA", "A", 52, "", Element::C}) +
                     atom({3, "C", "ALA", "A", 52, "B", Element::C}) +
                     atom({4, "O", "ALA", "A", 52, "A", Element::O, "", -1}) +
                     atom({5, "C1", "LIG", "", -3, "", Element::C, "", 0}) +
                     atom({6, "N1", "LIG", "", -3, "", Element::N, "", 1}) +
                     atom({7, "CH3", "ACE", "B", 0}) +
                     atom({8, "N", "NMA", "B", 2, "", Element::N}) +
                     atom({9, "CL", "CL", "B", 9, "", Element::Cl, "", -1}) +
                     atom({11, "CA", "UNK", "A", 53}) + "TER\nEND\n";
  auto cs = parse(text);
  ASSERT_EQ(cs.size(), 1u);
  const Conformer& c = cs[0];
  const Topology& t = c.topology;
  EXPECT_EQ(t.version, TopologyVersion::V1);
  EXPECT_EQ(t.symbols.size(), 11u);
  EXPECT_EQ(t.symbols[0], Element::O);
  EXPECT_EQ(t.symbols[9], Element::Cl);
  // Three coordinates per atom: 11 atoms give 33 floats.
  ASSERT_EQ(t.geometry.size(), 33u);
  EXPECT_EQ(t.geometry[3], 1.0f);
  EXPECT_EQ(t.geometry[4], 0.5f);
  EXPECT_EQ(t.geometry[5], -1.25f);
  EXPECT_EQ(*t.labels, (std::vector<std::string>{"O", "N", "CA", "C", "O", "C1", "N1", "CH3", "N",
                                                 "CL", "CA"}));
  EXPECT_EQ(*t.formal_charges, (std::vector<std::int32_t>{0, 0, 0, 0, -1, 0, 1, 0, 0, -1, 0}));
  // Without CONECT lines the connectivity is present but empty.
  EXPECT_EQ(*t.connectivity, std::vector<Bond>{});

  // Key order: chain (blank first), number, insertion code ("~" for none, after letters).
  EXPECT_EQ(*c.amino_acids, (std::vector<L>{{1, 4}, {3}, {2}, {10}, {7}, {8}}));
  EXPECT_EQ(*c.amino_acid_seq,
            (std::vector<AminoAcid>{AminoAcid::ALA, AminoAcid::ALA, AminoAcid::ALA, AminoAcid::UNK,
                                    AminoAcid::ACE, AminoAcid::NMA}));
  EXPECT_EQ(*c.amino_acid_seq_ids, (std::vector<std::int32_t>{52, 52, 52, 53, 0, 2}));
  EXPECT_EQ(*c.amino_acid_insertion_codes,
            (std::vector<std::string>{"A", "B", "", "", "", ""}));
  EXPECT_EQ(*c.amino_acid_labels, (std::vector<Label>{{0, "52A"}, {1, "52B"}, {2, "52"},
                                                      {3, "53"}, {4, "0"}, {5, "2"}}));
  // Non-amino-acid groups follow the same key order: the blank chain's LIG first, then chain B's
  // HOH at 5 and CL at 9.
  EXPECT_EQ(*c.residues, (std::vector<L>{{5, 6}, {0}, {9}}));
  EXPECT_EQ(*c.residue_seq, (std::vector<std::string>{"LIG", "HOH", "CL"}));
  EXPECT_EQ(*c.residue_seq_ids, (std::vector<std::int32_t>{-3, 5, 9}));
  EXPECT_EQ(*c.residue_insertion_codes, (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(*c.residue_labels, (std::vector<Label>{{0, "-3"}, {1, "5"}, {2, "9"}}));
  // Fragments list the amino-acid groups first, then the residue groups, in the same order.
  EXPECT_EQ(*t.fragments,
            (std::vector<L>{{1, 4}, {3}, {2}, {10}, {7}, {8}, {5, 6}, {0}, {9}}));
  // Each entry sums the formal charges of its fragment. {1,4} gives 0 + -1 = -1 and {5,6} gives 0
  // + 1 = 1.
  EXPECT_EQ(*t.fragment_formal_charges,
            (std::vector<std::int32_t>{-1, 0, 0, 0, 0, 0, 1, 0, -1}));
  // One subunit per chain in key order (blank, A, B), with atom indices ascending inside each.
  EXPECT_EQ(*c.subunits, (std::vector<L>{{5, 6}, {1, 2, 3, 4, 10}, {0, 7, 8, 9}}));
  EXPECT_FALSE(c.binding_site_interactions);
  EXPECT_FALSE(c.pockets);
  EXPECT_FALSE(t.atom_labels || t.atom_charges || t.fragment_charges || t.partial_charges ||
               t.velocities || t.alts || t.fragment_multiplicities ||
               t.fragment_partial_charges);

  // Residue names compare with case: "ala" is a residue.
  auto lower = parse(atom({1, "CA", "ala"}));
  // A lower-case "ala" matches no amino acid, so it lands in the residue lists.
  EXPECT_EQ(lower[0].amino_acids->size(), 0u);
  EXPECT_EQ(*lower[0].residue_seq, std::vector<std::string>{"ala"});
  // Two-digit charges overflow nothing, and fragment sums wrap in 32 bits.
  auto neg = parse(atom({1, "N", "LIG", "A", 1, "", Element::N, "", 9}) +
                   atom({2, "N", "LIG", "A", 1, "", Element::N, "", 9}));
  // Two charges of 9 in one residue sum to 18.
  EXPECT_EQ(*neg[0].topology.fragment_formal_charges, std::vector<std::int32_t>{18});
  // A literal "~" shares its key with a blank code; the last atom's code stands.
  auto tilde = parse(atom({1, "N", "GLY", "A", 7, "~"}) + atom({2, "CA", "GLY", "A", 7}));
  EXPECT_EQ(*tilde[0].amino_acids, (std::vector<L>{{0, 1}}));
  EXPECT_EQ(*tilde[0].amino_acid_insertion_codes, std::vector<std::string>{""});
  EXPECT_EQ((*tilde[0].amino_acid_labels)[0].text, "7");
  // A NUL byte is no white space: it is an insertion code like any other.
  auto nul = parse(atom({1, "N", "GLY", "A", 7, std::string(1, '\0')}));
  EXPECT_EQ(*nul[0].amino_acid_insertion_codes, std::vector<std::string>{std::string(1, '\0')});
  EXPECT_EQ((*nul[0].amino_acid_labels)[0].text, std::string("7\0", 2));
}

// Covers how MODEL, ENDMDL and bare atom lines split a file into conformers.
TEST(PdbReader, Models) {
  std::string a1 = atom({1, "N", "ALA"}), a2 = atom({2, "CA", "ALA"});
  // Without MODEL records all atoms form one conformer.
  EXPECT_EQ(parse(a1 + a2).size(), 1u);
  auto two =
      parse("MODEL        1\n" + a1 + "ENDMDL\nMODEL        2\n" + a1 + a2 + "ENDMDL\nEND\n");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].topology.symbols.size(), 1u);
  EXPECT_EQ(two[1].topology.symbols.size(), 2u);

  // An empty model: every list present and empty.
  auto empty = parse("MODEL        1\nENDMDL\n");
  ASSERT_EQ(empty.size(), 1u);
  const Conformer& e = empty[0];
  EXPECT_TRUE(e.topology.symbols.empty());
  EXPECT_EQ(e.topology.connectivity, std::vector<Bond>{});
  EXPECT_EQ(e.topology.fragments, std::vector<L>{});
  EXPECT_EQ(e.topology.fragment_formal_charges, std::vector<std::int32_t>{});
  EXPECT_EQ(e.topology.labels, std::vector<std::string>{});
  EXPECT_EQ(e.amino_acid_labels, std::vector<Label>{});
  EXPECT_EQ(e.residue_insertion_codes, std::vector<std::string>{});
  EXPECT_EQ(e.subunits, std::vector<L>{});

  // MODEL inside an open model continues it; ENDMDL without a model does nothing; atoms after
  // ENDMDL open a model of their own.
  auto runs = parse(a1 + "MODEL        1\n" + a2 + "ENDMDL\nENDMDL\n" + a1);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].topology.symbols.size(), 2u);
  EXPECT_EQ(runs[1].topology.symbols.size(), 1u);
  // Alternate location "B" is left out, yet its line still opens the model that ENDMDL closes.
  auto alt_only = parse(atom({1, "N", "ALA", "A", 1, "", Element::N, "B"}) + "ENDMDL\n");
  ASSERT_EQ(alt_only.size(), 1u);
  EXPECT_TRUE(alt_only[0].topology.symbols.empty());
}

// An alanine whose serials 2 (location "B") and 4 (location "C") are left out, a water and a
// ligand.
std::string locations_text() {
  // Only serials 1, 3, 5 and 6 are kept, at indices 0 to 3. A blank location and location "A" are
  // kept.
  return atom({1, "N", "ALA", "A", 1, "", Element::N, "A"}) +
         atom({2, "N", "ALA", "A", 1, "", Element::N, "B"}) +
         atom({3, "CA", "ALA", "A", 1, "", Element::C}) +
         atom({4, "CB", "ALA", "A", 1, "", Element::C, "C"}) +
         atom({5, "O", "HOH", "A", 2, "", Element::O}) +
         atom({6, "C1", "LIG", "A", 3, "", Element::C});
}

// Covers which atoms survive the alternate-location rule and the keep and skip residue-name sets.
TEST(PdbReader, AltLocAndFilters) {
  std::string text = locations_text();
  auto all = parse(text);
  // Locations "B" and "C" drop serials 2 and 4, and the blank and "A" lines remain.
  EXPECT_EQ(*all[0].topology.labels, (std::vector<std::string>{"N", "CA", "O", "C1"}));

  // Parses text with the given filters and returns the surviving atom labels of the single
  // conformer.
  auto labels = [&](const std::optional<ResidueNameSet>& keep,
                    const std::optional<ResidueNameSet>& skip) {
    auto cs = parse(text, keep, skip);
    EXPECT_EQ(cs.size(), 1u);
    return *cs[0].topology.labels;
  };
  using S = std::vector<std::string>;
  // A keep set admits only the listed residue names.
  EXPECT_EQ(labels(ResidueNameSet{"HOH"}, std::nullopt), S{"O"});
  EXPECT_EQ(labels(ResidueNameSet{}, std::nullopt), S{});
  // A skip set removes the listed names. An empty skip set removes nothing.
  EXPECT_EQ(labels(std::nullopt, ResidueNameSet{"HOH"}), (S{"N", "CA", "C1"}));
  EXPECT_EQ(labels(std::nullopt, ResidueNameSet{}), (S{"N", "CA", "O", "C1"}));
  // A name in both sets is removed: skip wins over keep.
  EXPECT_EQ(labels(ResidueNameSet{"HOH", "LIG"}, ResidueNameSet{"LIG"}), S{"O"});
  // Names match with case, so "hoh" keeps no HOH atom.
  EXPECT_EQ(labels(ResidueNameSet{"hoh"}, std::nullopt), S{});

  auto disordered = parse(read_data_file("disordered.pdb"));
  ASSERT_EQ(disordered.size(), 1u);
  // 50 - 3 = 47 atoms remain after the location filter.
  EXPECT_EQ(disordered[0].topology.symbols.size(), 47u);  // 50 atoms, 3 at location "B"
}

// Six LIG atoms with serials 1 to 6 sit at indices 0 to 5. The cases show how CONECT listings
// become bonds.
TEST(PdbReader, ConectRules) {
  std::string atoms;
  for (std::uint32_t s = 1; s <= 6; ++s) {
    std::string name = "C";
    name += std::to_string(s);
    atoms += atom({s, name, "LIG"});
  }
  // Appends the CONECT text to the atoms and returns the single conformer's bonds.
  auto bonds = [&](const std::string& conect) {
    auto cs = parse(atoms + conect);
    EXPECT_EQ(cs.size(), 1u);
    return *cs[0].topology.connectivity;
  };
  using B = std::vector<Bond>;
  // The second record lists the pair from the other atom and adds nothing. The order stays at the
  // 2 from the first record's repeats.
  EXPECT_EQ(bonds("CONECT    1    2    2\nCONECT    2    1    1\n"), (B{{0, 1, 2}}));
  EXPECT_EQ(bonds("CONECT    1    2\n"), (B{{0, 1, 1}}));
  EXPECT_EQ(bonds("CONECT    1    2\nCONECT    2    1\n"), (B{{0, 1, 1}}));
  // The pair was first recorded as 2 to 1, so the later listings from atom 1 do not raise the
  // order.
  EXPECT_EQ(bonds("CONECT    2    1\nCONECT    1    2    2\n"), (B{{0, 1, 1}}));
  // Repeats in the first-recorded direction add one each: three listings give order 3.
  EXPECT_EQ(bonds("CONECT    1    2    2    2\n"), (B{{0, 1, 3}}));
  // A self-pair listed three times stays at order 1.
  EXPECT_EQ(bonds("CONECT    3    3    3    3\n"), (B{{2, 2, 1}}));
  // A CONECT with one serial or none produces no bond.
  EXPECT_EQ(bonds("CONECT    1\nCONECT\n"), B{});
  // Ordered by the pair as first recorded, (first, second).
  EXPECT_EQ(bonds("CONECT    4    2\nCONECT    3    6\n"), (B{{2, 5, 1}, {1, 3, 1}}));
  // One record listing partners 6, 2 and 3 gives bonds sorted by partner index.
  EXPECT_EQ(bonds("CONECT    1    6    2    3\n"), (B{{0, 1, 1}, {0, 2, 1}, {0, 5, 1}}));
  // The order is one byte: the 256th listing of a pair wraps to 0.
  std::string many;
  // 64 records × 4 listings = 256 listings, which wraps the one-byte order to 0. One more listing
  // gives 1.
  for (int i = 0; i < 64; ++i) many += "CONECT    1    2    2    2    2\n";
  EXPECT_EQ(bonds(many), (B{{0, 1, 0}}));
  many += "CONECT    1    2\n";
  EXPECT_EQ(bonds(many), (B{{0, 1, 1}}));

  // The message names the serial as written (99), not an atom index.
  EXPECT_EQ(error_of(atoms + "CONECT    1   99\n"),
            "invalid connection for atom index 99, references and atom that does not exist");
  // Listings resolve in order, first serial before second.
  EXPECT_EQ(error_of(atoms + "CONECT   77   99\nCONECT   88    1\n"),
            "invalid connection for atom index 77, references and atom that does not exist");

  // Two atoms with one serial: the first one counts, also when serials are out of order.
  std::string dup = atom({5, "A", "LIG"}) + atom({3, "B", "LIG"}) + atom({5, "C", "LIG"}) +
                    "CONECT    5    3\n";
  EXPECT_EQ(*parse(dup)[0].topology.connectivity, (B{{0, 1, 1}}));
}

// Bonds to atom lines that the filters or the alternate-location rule left out go with them;
// a serial that no atom line of the model carries still fails.
TEST(PdbReader, ConectToLeftOutAtoms) {
  // With serials 2 and 4 dropped, serials 1, 3, 5 and 6 map to indices 0 to 3. Each case lists a
  // CONECT text, the filters, and either the expected bonds or the expected error.
  std::string text = locations_text();
  using B = std::vector<Bond>;
  const std::string kInvalid9 =
      "invalid connection for atom index 9, references and atom that does not exist";
  struct Case {
    std::string conect;
    std::optional<ResidueNameSet> keep, skip;
    B bonds;
    std::string error;
  };
  // In the third case HOH is skipped, so 1, 3 and 6 map to 0, 1 and 2, and "6 3" gives {1,2}. In
  // the fourth, LIG is dropped, so 5 to 1 gives {0,2}.
  const Case cases[] = {
      {"CONECT    3    2    6\nCONECT    4    3\n", {}, {}, B{{1, 3, 1}}, ""},
      // Repeats still raise the order past a left-out partner.
      {"CONECT    3    6    2    6\n", {}, {}, B{{1, 3, 2}}, ""},
      {"CONECT    5    6    1\nCONECT    6    3\n", {}, ResidueNameSet{"HOH"}, B{{1, 2, 1}},
       ""},
      {"CONECT    5    6    1\n", ResidueNameSet{"HOH", "ALA"}, {}, B{{0, 2, 1}}, ""},
      {"CONECT    1    3    6\n", ResidueNameSet{}, {}, B{}, ""},
      // No atom line carries 9, whether the other atom was left out or not.
      {"CONECT    2    9\n", {}, {}, {}, kInvalid9},
      {"CONECT    9    2\n", {}, {}, {}, kInvalid9},
      {"CONECT    3    9\n", ResidueNameSet{"HOH"}, {}, {}, kInvalid9},
  };
  // Error cases go through error_of and stop there. The rest must parse to one conformer with
  // exactly the listed bonds.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.conect);
    if (!k.error.empty()) {
      EXPECT_EQ(error_of(text + k.conect, k.keep, k.skip), k.error);
      continue;
    }
    auto cs = parse(text + k.conect, k.keep, k.skip);
    ASSERT_EQ(cs.size(), 1u);
    EXPECT_EQ(*cs[0].topology.connectivity, k.bonds);
  }

  // File-level records: each model drops the bonds of its own left-out atoms.
  std::string m1 = "MODEL        1\n" + atom({1, "A", "LIG"}) + atom({2, "B", "LIG"}) +
                   atom({3, "C", "LIG"}) + "ENDMDL\n";
  // m2 drops serial 2, so serial 3 moves to index 1 and only the 1 to 3 bond survives, as {0,1}.
  std::string m2 = "MODEL        2\n" + atom({1, "A", "LIG"}) +
                   atom({2, "B", "LIG", "A", 1, "", Element::C, "B"}) + atom({3, "C", "LIG"}) +
                   "ENDMDL\n";
  auto models = parse(m1 + m2 + "CONECT    1    2    3\n");
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(*models[0].topology.connectivity, (B{{0, 1, 1}, {0, 2, 1}}));
  EXPECT_EQ(*models[1].topology.connectivity, (B{{0, 1, 1}}));
  // A serial that another model left out is no left-out atom of a model without that line.
  std::string m3 = "MODEL        3\n" + atom({1, "A", "LIG"}) + "ENDMDL\n";
  EXPECT_EQ(error_of(m2 + m3 + "CONECT    1    2\n"),
            "invalid connection for atom index 2, references and atom that does not exist");
}

// Shows that a model's own CONECT records and file-level ones combine, and that indices follow
// each model's atom order.
TEST(PdbReader, FileLevelConect) {
  // m1's own record 3 to 1 is the bond {0,2} and stays first in its list.
  std::string m1 = "MODEL        1\n" + atom({1, "A", "LIG"}) + atom({2, "B", "LIG"}) +
                   atom({3, "C", "LIG"}) + "CONECT    3    1\nENDMDL\n";
  // m2 lists serials in reverse, so serial 3 is index 0 and serial 1 is index 2.
  std::string m2 = "MODEL        2\n" + atom({3, "C", "LIG"}) + atom({2, "B", "LIG"}) +
                   atom({1, "A", "LIG"}) + "ENDMDL\n";
  // After the last model: every model gets them, after its own, ascending by atom pair.
  auto cs = parse(m1 + m2 + "CONECT    3    2\nCONECT    1    2\nCONECT    2    1\n");
  ASSERT_EQ(cs.size(), 2u);
  using B = std::vector<Bond>;
  // For m1 the file-level pairs 3 to 2 = (2,1) and 1 to 2 = (0,1) are sorted after the own bond.
  // The reverse listing 2 to 1 adds nothing.
  EXPECT_EQ(*cs[0].topology.connectivity, (B{{0, 2, 1}, {0, 1, 1}, {1, 2, 1}}));
  // m2 gets only the file-level bonds: 3 to 2 = (0,1) and 1 to 2 = (2,1), written as {1,2}. m1's
  // own record is not shared with it.
  EXPECT_EQ(*cs[1].topology.connectivity, (B{{0, 1, 1}, {1, 2, 1}}));
  // A file-level record naming an atom that one model lacks fails.
  std::string m3 = "MODEL        3\n" + atom({1, "A", "LIG"}) + "ENDMDL\n";
  // m3 lacks serial 3, so applying the file-level record to it fails.
  EXPECT_EQ(error_of(m1 + m3 + "CONECT    3    1\n"),
            "invalid connection for atom index 3, references and atom that does not exist");
  // A model's own failure ends the read at its ENDMDL, before later lines are read.
  EXPECT_EQ(error_of("MODEL        1\n" + atom({1, "A", "LIG"}) + "CONECT    1    9\nENDMDL\nX\n"),
            "invalid connection for atom index 9, references and atom that does not exist");
}

// Reads stored files and checks counts that follow from their contents.
TEST(PdbReader, RealFiles) {
  EXPECT_EQ(error_of(read_data_file("1a8o.pdb")),
            "invalid connection for atom index 1, references and atom that does not exist");

  // The file has no non-amino-acid groups, so the residue list is empty.
  auto crn = parse(read_data_file("1crn.pdb"));
  ASSERT_EQ(crn.size(), 1u);
  EXPECT_EQ(crn[0].topology.symbols.size(), 327u);
  EXPECT_EQ(crn[0].amino_acids->size(), 46u);
  EXPECT_EQ(crn[0].residues->size(), 0u);
  // Three disulfides, each listed from both atoms.
  EXPECT_EQ(*crn[0].topology.connectivity,
            (std::vector<Bond>{{19, 281, 1}, {25, 228, 1}, {115, 187, 1}}));
  EXPECT_EQ((*crn[0].topology.labels)[19], "SG");

  auto ubq = parse(read_data_file("1d3z.pdb"));
  ASSERT_EQ(ubq.size(), 10u);
  // All ten models hold the same atoms, but their coordinates differ.
  for (const Conformer& c : ubq) {
    EXPECT_EQ(c.topology.symbols.size(), 1231u);
    EXPECT_EQ(c.amino_acids->size(), 76u);
  }
  EXPECT_NE(ubq[0].topology.geometry, ubq[9].topology.geometry);

  auto fibril = parse(read_data_file("2beg.pdb"));
  ASSERT_EQ(fibril.size(), 1u);
  // Five subunits, one per chain key.
  EXPECT_EQ(fibril[0].subunits->size(), 5u);

  auto trna = parse(read_data_file("4tna.pdb"));
  ASSERT_EQ(trna.size(), 1u);
  // No residue name in this file matches an amino acid.
  EXPECT_EQ(trna[0].amino_acids->size(), 0u);
  EXPECT_EQ(trna[0].topology.symbols.size(), 1656u);
  EXPECT_GT(trna[0].topology.connectivity->size(), 100u);
  const auto& b = *trna[0].topology.connectivity;
  // Bonds come out sorted by first index.
  for (std::size_t i = 1; i < b.size(); ++i) EXPECT_LE(b[i - 1].first, b[i].first);
}

// Checks the JSON conversions that wrap the reader and the writer.
TEST(PdbRoads, PdbToConformerAndBack) {
  std::string pdb =
      "ATOM      1  N   GLY A   1       1.000   2.000   3.000  1.00  0.00           N1+\n"
      "HETATM    2  O   HOH B   2       0.500   0.000   0.000  1.00  0.00           O  \n"
      "CONECT    1    2\n";
  // Fields without values are left out of the JSON. The chain ids A and B give two subunits.
  std::string json = api::pdb_to_conformer(pdb, std::nullopt, std::nullopt);
  EXPECT_EQ(json,
            "[{\"topology\":{\"version\":\"V1\",\"symbols\":[\"N\",\"O\"],"
            "\"geometry\":[1.0,2.0,3.0,0.5,0.0,0.0],\"connectivity\":[[0,1,1]],"
            "\"formal_charges\":[1,0],\"labels\":[\"N\",\"O\"],\"fragments\":[[0],[1]],"
            "\"fragment_formal_charges\":[1,0]},\"amino_acids\":[[0]],\"amino_acid_seq\":[\"GLY\"],"
            "\"amino_acid_seq_ids\":[1],\"amino_acid_insertion_codes\":[\"\"],"
            "\"amino_acid_labels\":[[0,\"1\"]],\"residues\":[[1]],\"residue_seq\":[\"HOH\"],"
            "\"residue_seq_ids\":[2],\"residue_insertion_codes\":[\"\"],"
            "\"residue_labels\":[[0,\"2\"]],\"subunits\":[[0],[1]]}]");
  // Text with no conformers gives an empty JSON array.
  EXPECT_EQ(api::pdb_to_conformer("", std::nullopt, std::nullopt), "[]");
  std::string atoms_only = pdb.substr(0, pdb.find("CONECT"));
  // An empty keep set gives an empty symbols list. The key starts after the 29 characters of
  // [{"topology":{"version":"V1", so find returns 29.
  EXPECT_EQ(api::pdb_to_conformer(atoms_only, api::NameSet{}, std::nullopt).find("\"symbols\":[]"),
            29u);
  // A lone newline is an empty line, and the error surfaces as PdbError rather than as a JSON
  // result.
  EXPECT_THROW(api::pdb_to_conformer("\n", std::nullopt, std::nullopt), PdbError);

  json = api::pdb_to_conformer(pdb, std::nullopt, std::nullopt);
  // The writer takes a single conformer object, so the outer brackets are cut off. Serials are
  // written as zero-based indices, and CONECT uses them too.
  EXPECT_EQ(api::conformer_to_pdb(json.substr(1, json.size() - 2)),
            "ATOM      0  N   GLY A   1       1.000   2.000   3.000  1.00  0.00           N1+\n"
            "HETATM    1  O   HOH B   2       0.500   0.000   0.000  1.00  0.00           O  \n"
            "CONECT    0    1\n");
  // Malformed JSON throws the general Error type.
  EXPECT_THROW(api::conformer_to_pdb("{"), Error);
}

}  // namespace
}  // namespace vyr
