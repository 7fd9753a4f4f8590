/*
 * Checks parse_sdf, which reads V2000 SDF text into one Conformer per record. A record is a
 * three-line header whose first line becomes the residue label, a counts line, fixed-column atom
 * and bond blocks, property lines and data items, closed by "$$$$". Among property lines, CHG and
 * END are read while others, such as ISO, are rejected. The atom, bond and counts helpers print
 * fixed-column lines so a test can patch single byte ranges. Malformed input raises SdfError with
 * line number, parser state and block; lines too short for a field, and some codes, raise Panic
 * instead, which panic_of tells apart. read_independently re-reads the data files by tokens as a
 * cross-check.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "api/functions.h"
#include "base/panic.h"
#include "formats/sdf_reader.h"
#include "data_files.h"

namespace vyr {
namespace {

// A full 69-byte atom line.
std::string atom(const char* symbol = "C", int code = 0, double x = 0, double y = 0, double z = 0) {
  // The format puts three 10-column coordinates in bytes 0 to 29, the symbol left-aligned after a
  // space, and the charge code in bytes 36 to 38, the ranges the tests overwrite. The 128-byte
  // buffer holds the 69 bytes and newline for ordinary coordinates.
  char buf[128];
  std::snprintf(buf, sizeof buf, "%10.4f%10.4f%10.4f %-3s 0%3d  0  0  0  0  0  0  0  0  0  0\n", x,
                y, z, symbol, code);
  return buf;
}

std::string bond(int a, int b, int type) {
  char buf[64];
  // Three 3-column fields (first atom, second atom, type), then four zero fields; InternalFailures
  // shows that only the first 12 bytes are needed.
  std::snprintf(buf, sizeof buf, "%3d%3d%3d  0  0  0  0\n", a, b, type);
  return buf;
}

std::string counts(int atoms, int bonds) {
  char buf[64];
  // Atom and bond counts take three columns each; other tests show counts lines without the
  // version tag being read as well.
  std::snprintf(buf, sizeof buf, "%3d%3d  0  0  0  0  0  0  0  0999 V2000\n", atoms, bonds);
  return buf;
}

const std::string kHeader = "title\n     prog\n\n";

// Only SdfError is caught; a Panic escapes and fails the test.
std::string error_of(std::string_view text) {
  try {
    parse_sdf(text);
  } catch (const SdfError& e) {
    return e.message();
  }
  return "(read)";
}

std::string panic_of(std::string_view text) {
  try {
    parse_sdf(text);
  } catch (const Panic& p) {
    return p.message();
  } catch (const SdfError& e) {
    // The "(error) " prefix marks an SdfError thrown where a panic was being probed.
    return "(error) " + e.message();
  }
  return "(read)";
}

TEST(SdfReader, SmallRecord) {
  // Codes 5 and 3 stand for -1 and +1, and symbols "o" and "CL" are matched without regard to
  // case. Bond atom numbers are 1-based, so bond(1, 2, 2) becomes {0, 1, 2}.
  std::string text = "  methanol-ish  \n" + std::string("     prog\ncomment\n") + counts(3, 2) +
                     atom("C", 0, 1.5, -0.25, 0) + atom("o", 5, 0.1, 2, -3) + atom("CL", 3) +
                     bond(1, 2, 2) + bond(2, 3, 4) + "M  END\n$$$$\n";
  auto cs = parse_sdf(text);
  ASSERT_EQ(cs.size(), 1u);
  const Conformer& c = cs[0];
  const Topology& t = c.topology;
  EXPECT_EQ(t.version, TopologyVersion::V1);
  EXPECT_EQ(t.symbols, (std::vector<Element>{Element::C, Element::O, Element::Cl}));
  EXPECT_EQ(t.geometry,
            (std::vector<float>{1.5f, -0.25f, 0.0f, 0.1f, 2.0f, -3.0f, 0.0f, 0.0f, 0.0f}));
  // Bond type 4 is stored as 255.
  EXPECT_EQ(*t.connectivity, (std::vector<Bond>{{0, 1, 2}, {1, 2, 255}}));
  EXPECT_EQ(*t.formal_charges, (std::vector<std::int32_t>{0, -1, 1}));
  // All atoms form one fragment whose charge is the sum, -1 + 1 = 0, and one residue named LIG
  // numbered 0.
  EXPECT_EQ(*t.fragments, (std::vector<IndexList>{{0, 1, 2}}));
  EXPECT_EQ(*t.fragment_formal_charges, std::vector<std::int32_t>{0});
  EXPECT_EQ(*c.residues, (std::vector<IndexList>{{0, 1, 2}}));
  EXPECT_EQ(*c.residue_seq, std::vector<std::string>{"LIG"});
  EXPECT_EQ(*c.residue_seq_ids, std::vector<std::int32_t>{0});
  // The title is kept as read, white space included.
  EXPECT_EQ(*c.residue_labels, (std::vector<Label>{{0, "  methanol-ish  "}}));
  // Lists the SDF cannot supply stay absent rather than empty, and to_json below omits them.
  EXPECT_FALSE(t.labels || t.atom_charges || t.partial_charges || t.velocities || t.alts ||
               t.fragment_charges || t.fragment_multiplicities || t.fragment_partial_charges);
  EXPECT_FALSE(c.amino_acids || c.amino_acid_seq || c.residue_insertion_codes || c.subunits ||
               c.binding_site_interactions || c.pockets);
  EXPECT_EQ(c.to_json(),
            R"({"topology":{"version":"V1","symbols":["C","O","Cl"],)"
            R"("geometry":[1.5,-0.25,0.0,0.1,2.0,-3.0,0.0,0.0,0.0],)"
            R"("connectivity":[[0,1,2],[1,2,255]],"formal_charges":[0,-1,1],)"
            R"("fragments":[[0,1,2]],"fragment_formal_charges":[0]},"residues":[[0,1,2]],)"
            R"("residue_seq":["LIG"],"residue_seq_ids":[0],)"
            R"("residue_labels":[[0,"  methanol-ish  "]]})");
}

TEST(SdfReader, BlocksAndRecordEnds) {
  // Empty text has no records, and the API wrapper renders that as an empty JSON array.
  EXPECT_TRUE(parse_sdf("").empty());
  EXPECT_EQ(api::sdf_to_conformer(""), "[]");

  // No atoms and no bonds: an empty fragment summing to 0 and an empty residue.
  auto empty = parse_sdf(kHeader + counts(0, 0) + "M  END\n$$$$");
  // Zero counts still give a record, with one fragment and one residue, both empty.
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_TRUE(empty[0].topology.symbols.empty());
  EXPECT_EQ(*empty[0].topology.connectivity, std::vector<Bond>{});
  EXPECT_EQ(*empty[0].topology.fragments, std::vector<IndexList>{{}});
  EXPECT_EQ(*empty[0].topology.fragment_formal_charges, std::vector<std::int32_t>{0});
  EXPECT_EQ(*empty[0].residues, std::vector<IndexList>{{}});

  // Atoms without bonds go straight to the properties.
  auto no_bonds = parse_sdf(kHeader + counts(2, 0) + atom() + atom("N") + "M  END\n$$$$\n");
  ASSERT_EQ(no_bonds.size(), 1u);
  EXPECT_EQ(no_bonds[0].topology.symbols.size(), 2u);
  EXPECT_EQ(*no_bonds[0].topology.connectivity, std::vector<Bond>{});

  // The end of the text closes the last molecule wherever it stands.
  auto cut = parse_sdf(kHeader + counts(3, 2) + atom() + atom("N"));
  // The counts promise 3 atoms and 2 bonds, but the text stops after two atoms; the record keeps
  // the two it has.
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].topology.symbols.size(), 2u);
  // A promised bond that never comes leaves an empty bond list, not an absent one.
  auto after_atoms = parse_sdf(kHeader + counts(1, 1) + atom("S"));
  EXPECT_EQ(after_atoms.at(0).topology.symbols, std::vector<Element>{Element::S});
  EXPECT_EQ(*after_atoms.at(0).topology.connectivity, std::vector<Bond>{});
  EXPECT_EQ(parse_sdf(kHeader + counts(1, 0) + atom() + "M  END").size(), 1u);
  // A header alone is also a record.
  EXPECT_EQ(parse_sdf(kHeader).size(), 1u);

  // Blank lines are skipped everywhere but in the header, where they are the lines.
  auto blanks = parse_sdf("\n\n\n \t\n" + counts(1, 1) + "\n" + atom("P") + "   \n" +
                          bond(1, 1, 1) + "\n" + "M  END\n\n$$$$\n");
  // The first three empty lines are the header, so the title and label are empty. " \t" counts as
  // blank and is skipped before the counts line, and bond(1, 1, 1), which joins atom 1 to itself,
  // is read.
  ASSERT_EQ(blanks.size(), 1u);
  EXPECT_EQ(blanks[0].residue_labels->at(0).text, "");

  // Two records in order; data items leave no trace.
  std::string two = "first\n\n\n" + counts(1, 0) + atom("Fe") + "M  END\n" +
                    "> <NAME> (1)\nfirst\nmore\n\n>  <CAS_RN>\n\n$$$$\n" + "second\n\n\n" +
                    counts(1, 0) + atom("Cu", 2) + "M  END\n$$$$\n";
  // Keys may be followed by text, as in "(1)", or have extra spaces before "<". Values may span
  // lines or be empty, and none of it reaches the conformers.
  auto cs = parse_sdf(two);
  ASSERT_EQ(cs.size(), 2u);
  EXPECT_EQ(cs[0].residue_labels->at(0).text, "first");
  EXPECT_EQ(cs[0].topology.symbols, std::vector<Element>{Element::Fe});
  EXPECT_EQ(cs[1].residue_labels->at(0).text, "second");
  EXPECT_EQ(*cs[1].topology.formal_charges, std::vector<std::int32_t>{2});
  // The API wrapper returns the same JSON as serialising the parsed list.
  EXPECT_EQ(api::sdf_to_conformer(two), conformers_to_json(cs));

  // CRLF reads like LF.
  std::string crlf;
  // Inserts '\r' before each '\n' to make CRLF text holding the same records.
  for (char ch : two) {
    if (ch == '\n') crlf += '\r';
    crlf += ch;
  }
  EXPECT_EQ(parse_sdf(crlf), cs);
}

TEST(SdfReader, ChargeCodesAndChargeLines) {
  struct Case {
    int code;
    std::int32_t charge;
  };
  // Codes c from 1 to 3 and from 5 to 7 give charge 4 - c, so code 1 is +3 and code 7 is -3; code
  // 0 is no charge. The tables below show that code 4 panics and code 8 is an error.
  for (Case k : {Case{0, 0}, Case{1, 3}, Case{2, 2}, Case{3, 1}, Case{5, -1}, Case{6, -2},
                 Case{7, -3}}) {
    auto cs = parse_sdf(kHeader + counts(1, 0) + atom("N", k.code));
    EXPECT_EQ(cs.at(0).topology.formal_charges->at(0), k.charge) << k.code;
  }

  // Atoms 1 and 2 carry code 3 (+1), and atom 3 has no code.
  std::string atoms = counts(3, 0) + atom("N", 3) + atom("N", 3) + atom("N");
  // The first charge line replaces every code; entries later in a line or later lines win.
  auto cs = parse_sdf(kHeader + atoms + "M  CHG  2   1  -1   3   1\nM  END\n");
  // Atom 2's +1 code is gone after the CHG line, although no entry names atom 2.
  EXPECT_EQ(*cs.at(0).topology.formal_charges, (std::vector<std::int32_t>{-1, 0, 1}));
  EXPECT_EQ(*cs.at(0).topology.fragment_formal_charges, std::vector<std::int32_t>{0});
  cs = parse_sdf(kHeader + atoms + "M  CHG  2   1  -1   1  12\nM  CHG  1   2   5\nM  END\n");
  // Atom 1 is set to -1 and then to 12 on one line and keeps 12. The second line sets atom 2 to 5
  // without resetting atom 1 again.
  EXPECT_EQ(*cs.at(0).topology.formal_charges, (std::vector<std::int32_t>{12, 5, 0}));
  // A count of two bytes when byte 8 is blank: the entries start one byte earlier.
  cs = parse_sdf(kHeader + atoms + "M  CHG 1   2  -2\nM  END\n");
  EXPECT_EQ(*cs.at(0).topology.formal_charges, (std::vector<std::int32_t>{0, -2, 0}));
  // Charges take any 32-bit value the columns can hold; the sum is the fragment's charge.
  cs = parse_sdf(kHeader + atoms + "M  CHG  2   1 999   2-999\n");
  // Each entry's charge has four columns, so "-999" needs no space before it; with no M END, the
  // end of the text closes the record.
  EXPECT_EQ(*cs.at(0).topology.formal_charges, (std::vector<std::int32_t>{999, -999, 0}));
  // The charge lines of one record do not reset the next record's codes.
  cs = parse_sdf(kHeader + atoms + "M  CHG  1   1   1\nM  END\n$$$$\n" + kHeader + counts(1, 0) +
                 atom("O", 5) + "M  END\n$$$$\n");
  // The first record's CHG line resets only its own atoms, so code 5 in the second record still
  // gives -1.
  EXPECT_EQ(*cs.at(1).topology.formal_charges, std::vector<std::int32_t>{-1});
}

TEST(SdfReader, FieldForms) {
  // Replaces the ten x columns of a default atom line and returns the parsed x.
  auto x_of = [](std::string field) {
    std::string line = atom();
    line.replace(0, 10, field);
    auto cs = parse_sdf(kHeader + counts(1, 0) + line);
    return cs.at(0).topology.geometry.at(0);
  };
  EXPECT_EQ(x_of("    1.5000"), 1.5f);
  EXPECT_EQ(x_of("1.5       "), 1.5f);
  EXPECT_EQ(x_of("      +1e1"), 10.0f);
  EXPECT_EQ(x_of("        .5"), 0.5f);
  EXPECT_EQ(x_of("        5."), 5.0f);
  EXPECT_EQ(x_of("   -2.5E-1"), -0.25f);
  // -1e-400 underflows to zero and is accepted, unlike overflow, which
  // CoordinatesMustBeFiniteFloats rejects.
  EXPECT_EQ(x_of("  -1e-400 "), 0.0f);
  // "-0" keeps its sign bit. The result is negative zero, which equals 0.0f under == but is told
  // apart by signbit.
  EXPECT_TRUE(std::signbit(x_of("        -0")));
  // 0.1 as a double narrowed to the nearest float.
  EXPECT_EQ(x_of("       0.1"), 0.1f);
  // Non-ASCII white space pads like a space (U+00A0, U+3000).
  EXPECT_EQ(x_of("\xC2\xA0  1.5000"), 1.5f);
  EXPECT_EQ(x_of(" 2.25\xE3\x80\x80  "), 2.25f);

  // Rejected: a lone dot, a missing exponent, two dots, hex, text after nan, an inner space, a
  // doubled sign, an empty field and a doubled exponent sign. Each string is cut to ten bytes so
  // that only the x field changes.
  for (const char* bad : {"         .", "        1e", "     1.2.3", "      0x10", "      nan1",
                          "     1 000", "      ++1.", "          ", "    1e+-1 "}) {
    std::string line = atom();
    line.replace(0, 10, std::string(bad).substr(0, 10));
    EXPECT_EQ(error_of(kHeader + counts(1, 0) + line),
              "line 5 state AtomBlock: could not parse x coordinate")
        << bad;
  }

  // Counts and bond numbers: digits with an optional "+".
  auto cs = parse_sdf(kHeader + "+1 +1 \n" + atom() + " +1  1 +1  0\n");
  // The counts line "+1 +1 " has neither the usual width nor a version tag and still reads. The
  // bond " +1  1 +1" gives atoms 1 and 1 with type 1, stored as {0, 0, 1}.
  EXPECT_EQ(*cs.at(0).topology.connectivity, (std::vector<Bond>{{0, 0, 1}}));
  // Symbols in any letter case; the mapping field blank or zero.
  std::string line = atom("cL");
  EXPECT_EQ(parse_sdf(kHeader + counts(1, 0) + line).at(0).topology.symbols[0], Element::Cl);
  line = atom();
  // Bytes 56 to 58 become " +0", which reads as zero.
  line.replace(56, 3, " +0");
  EXPECT_EQ(parse_sdf(kHeader + counts(1, 0) + line).size(), 1u);
  // Short atom lines (no mapping columns) as many writers leave them.
  EXPECT_EQ(parse_sdf(kHeader + counts(1, 0) + atom().substr(0, 39)).size(), 1u);
  // Lines of 39 or 56 bytes read, while InternalFailures shows that 38, 57 and 58 bytes panic. A
  // line that goes past byte 56 must hold the mapping field up to byte 59.
  EXPECT_EQ(parse_sdf(kHeader + counts(1, 0) + atom().substr(0, 56)).size(), 1u);
}

TEST(SdfReader, ErrorMessages) {
  auto with_line = [](std::size_t at, std::size_t len, std::string text) {
    std::string l = atom();
    l.replace(at, len, text);
    return kHeader + counts(1, 0) + l;
  };
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"only a title", "line 2 state HeaderBlock: missing header line"},
      {"title\r\nprogram\r\n", "line 3 state HeaderBlock: missing header line"},
      {"\n", "line 2 state HeaderBlock: missing header line"},
      // A blank line after the last record opens another.
      {kHeader + counts(0, 0) + "M  END\n$$$$\n\n",
       "line 8 state HeaderBlock: missing header line"},
      {kHeader + " 3x  0\n", "line 4 state CountsLine: could not parse number of atoms"},
      {kHeader + "-1  0\n", "line 4 state CountsLine: could not parse number of atoms"},
      {kHeader + "  1 -1\n", "line 4 state CountsLine: could not parse number of bonds"},
      {kHeader + "  0  0  0  0  0  0            999 V3000\n",
       "line 4 state CountsLine: unsupported format, only V2000 is supported by this parser"},
      {kHeader + "V3000\n",
       "line 4 state CountsLine: unsupported format, only V2000 is supported by this parser"},
      {with_line(0, 10, "       1,5"), "line 5 state AtomBlock: could not parse x coordinate"},
      {with_line(10, 10, "         y"), "line 5 state AtomBlock: could not parse y coordinate"},
      {with_line(20, 10, "          "), "line 5 state AtomBlock: could not parse z coordinate"},
      {with_line(30, 3, " Q "), "line 5 state AtomBlock: could not parse symbol"},
      {with_line(30, 3, "   "), "line 5 state AtomBlock: could not parse symbol"},
      {with_line(30, 3, " C1"), "line 5 state AtomBlock: could not parse symbol"},
      {with_line(36, 3, " xx"), "line 5 state AtomBlock: could not parse charge"},
      {with_line(36, 3, "  8"), "line 5 state AtomBlock: could not parse charge"},
      {with_line(36, 3, " -3"), "line 5 state AtomBlock: could not parse charge"},
      {with_line(36, 3, "   "), "line 5 state AtomBlock: could not parse charge"},
      {with_line(56, 3, " -1"), "line 5 state AtomBlock: could not parse atom-atom mapping number"},
      // The first field that fails is reported.
      {with_line(0, 39, "         x         y         z Q    xx"),
       "line 5 state AtomBlock: could not parse x coordinate"},
      {kHeader + counts(2, 1) + atom() + atom() + "  1  2  x  0\n",
       "line 7 state BondBlock: could not parse bond type"},
      {kHeader + counts(2, 1) + atom() + atom() + "  1  2  8  0\n",
       "line 7 state BondBlock: bond type not part of SDF standard"},
      {kHeader + counts(2, 1) + atom() + atom() + "  1  2  0  0\n",
       "line 7 state BondBlock: bond type not part of SDF standard"},
      {kHeader + counts(2, 1) + atom() + atom() + "  x  2  1  0\n",
       "line 7 state BondBlock: could not parse first bond atom index"},
      {kHeader + counts(2, 1) + atom() + atom() + "  1 -2  1  0\n",
       "line 7 state BondBlock: could not parse second bond atom index"},
      // The bond type is read before the atom numbers.
      {kHeader + counts(2, 1) + atom() + atom() + "  x  y  9  0\n",
       "line 7 state BondBlock: bond type not part of SDF standard"},
      {kHeader + counts(1, 0) + atom() + "M  ISO  1   1  13\n",
       "line 6 state PropertiesBlock: could not parse property type"},
      {kHeader + counts(1, 0) + atom() + "A    1\n",
       "line 6 state PropertiesBlock: could not parse property type"},
      {kHeader + counts(1, 0) + atom() + "M  CHG  x   1   1\n",
       "line 6 state PropertiesBlock: could not parse CHG count"},
      {kHeader + counts(1, 0) + atom() + "M  CHG  9   1   1\n",
       "line 6 state PropertiesBlock: HG count out of range"},
      {kHeader + counts(1, 0) + atom() + "M  CHG  0\n",
       "line 6 state PropertiesBlock: HG count out of range"},
      {kHeader + counts(1, 0) + atom() + "M  CHG  1  x1   1\n",
       "line 6 state PropertiesBlock: could not parse CHG index"},
      {kHeader + counts(1, 0) + atom() + "M  CHG  1   1  +x\n",
       "line 6 state PropertiesBlock: could not parse CHG charge"},
      {kHeader + counts(1, 0) + atom() + "M  CHG  1   0   1\n",
       "line 6 state PropertiesBlock: CHG index out of range"},
      {kHeader + counts(1, 0) + atom() + "M  CHG  2   1   1   2   1\n",
       "line 6 state PropertiesBlock: CHG index out of range"},
      {kHeader + counts(1, 0) + atom() + "M  END\njunk\n",
       "line 7 state DataItems: could not parse data item key"},
      {kHeader + counts(1, 0) + atom() + "M  END\n> no key\n",
       "line 7 state DataItems: could not parse data item key"},
      {kHeader + counts(1, 0) + atom() + "M  END\n> >x<\n",
       "line 7 state DataItems: could not parse data item key"},
      {kHeader + counts(1, 0) + atom() + "M  END\n $$$$\n",
       "line 7 state DataItems: could not parse data item key"},
      // A final line keeps its "\r" when no "\n" follows it.
      {kHeader + counts(1, 0) + atom() + "M  END\r\n$$$$\r",
       "line 7 state DataItems: could not parse data item key"},
      // A "$$$$" right after a value is one more value; the next record's counts line is then
      // read as a data item.
      {kHeader + counts(1, 0) + atom() + "M  END\n> <a>\nvalue\n$$$$\n" + kHeader + counts(1, 0),
       "line 13 state DataItems: could not parse data item key"},
      // Line numbers count blank lines and data-item values.
      {kHeader + "\n\n" + counts(1, 0) + "\n" + atom() + "M  END\n> <a>\n1\n2\n\n\n" +
           "$$$$\nnext\n\n\n" + "  1  0\n" + atom("Xx"),
       "line 20 state AtomBlock: could not parse symbol"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;

  // The error carries its block with the counts of the counts line; nothing is returned.
  try {
    std::string bad = atom();
    bad.replace(0, 10, "         x");
    parse_sdf(kHeader + counts(0, 0) + "M  END\n$$$$\n" + kHeader + counts(2, 7) + atom() + bad);
    FAIL();
  } catch (const SdfError& e) {
    EXPECT_EQ(e.block, (SdfBlock{SdfBlock::AtomBlock, 2, 7}));
    EXPECT_EQ(e.line, 12u);
    EXPECT_EQ(e.kind, SdfErrorKind::ParseX);
  }
  try {
    // "M  XYZ" is an unknown property, and a PropertiesBlock error carries no counts.
    parse_sdf(kHeader + counts(1, 1) + atom() + bond(1, 1, 1) + "M  XYZ\n");
    FAIL();
  } catch (const SdfError& e) {
    EXPECT_EQ(e.block, SdfBlock{SdfBlock::PropertiesBlock});
  }
  // Through the API wrapper, the same failure surfaces as an Error.
  EXPECT_THROW(api::sdf_to_conformer(kHeader + "V3000\n"), Error);
}

TEST(SdfReader, BondAtomNumbersWithinTheAtomCount) {
  const std::string two = kHeader + counts(2, 1) + atom() + atom("N");
  const std::string first = "line 7 state BondBlock: first bond atom index out of range";
  const std::string second = "line 7 state BondBlock: second bond atom index out of range";
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {two + bond(0, 1, 1), first},
      {two + bond(3, 1, 1), first},
      {two + "999  1  1  0\n", first},
      {two + bond(1, 0, 1), second},
      {two + bond(1, 3, 1), second},
      // No atoms: every number is out of range.
      {kHeader + counts(0, 1) + bond(1, 1, 1),
       "line 5 state BondBlock: first bond atom index out of range"},
      // The count is the record's own, not that of an earlier, larger one.
      {kHeader + counts(3, 0) + atom() + atom() + atom() + "M  END\n$$$$\n" + kHeader +
           counts(2, 1) + atom() + atom() + bond(1, 3, 1),
       "line 16 state BondBlock: second bond atom index out of range"},
      // Order on the line: bond type, first number parsed then checked, then the second.
      {two + "  0  1  9  0\n", "line 7 state BondBlock: bond type not part of SDF standard"},
      {two + "  0  x  1  0\n", first},
      {two + "  x  0  1  0\n", "line 7 state BondBlock: could not parse first bond atom index"},
      {two + "  1  x  1  0\n", "line 7 state BondBlock: could not parse second bond atom index"},
      {two + "  3 -1  1  0\n", first},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;

  // The error names the second bond line of its record, with the counts.
  try {
    parse_sdf(kHeader + counts(3, 2) + atom() + atom() + atom() + bond(1, 2, 1) + bond(3, 4, 1));
    FAIL();
  } catch (const SdfError& e) {
    EXPECT_EQ(e.block, (SdfBlock{SdfBlock::BondBlock, 3, 2}));
    EXPECT_EQ(e.line, 9u);
    EXPECT_EQ(e.kind, SdfErrorKind::BondAtom2OutOfRange);
  }

  // 1 and the atom count are the bounds that read.
  auto cs = parse_sdf(kHeader + counts(3, 2) + atom() + atom() + atom() + bond(3, 1, 1) +
                      bond(1, 3, 2) + "M  END\n$$$$\n");
  // Both bounds, 1 and 3, read and become 0 and 2, and bonds keep their file order and direction.
  EXPECT_EQ(*cs.at(0).topology.connectivity, (std::vector<Bond>{{2, 0, 1}, {0, 2, 2}}));
  // The hand-written bond line stops after a fourth field and gives the same result, so fields
  // past byte 12 are not needed.
  EXPECT_EQ(api::sdf_to_conformer(kHeader + counts(1, 1) + atom() + bond(1, 1, 4)),
            conformers_to_json(parse_sdf(kHeader + counts(1, 1) + atom() + "  1  1  4  0\n")));
}

TEST(SdfReader, CoordinatesMustBeFiniteFloats) {
  // Coordinates that are no finite float, or that narrow to an infinity, in each column.
  const char* axes[] = {"x", "y", "z"};
  for (std::size_t column = 0; column < 3; ++column) {
    for (const char* bad : {"nan", "NaN", "inf", "-infinity", "1e39", "-1e39", "3.40283e38",
                            "1e400"}) {
      std::string line = atom();
      std::string text = bad;
      // Right-aligns the text in the ten columns of the chosen axis.
      line.replace(10 * column, 10, std::string(10 - text.size(), ' ') + text);
      EXPECT_EQ(error_of(kHeader + counts(2, 0) + atom() + line),
                "line 6 state AtomBlock: could not parse " + std::string(axes[column]) +
                    " coordinate")
          << bad << " in " << axes[column];
    }
  }
  // Each coordinate is checked before the next is parsed.
  std::string line = atom();
  // x is "inf" and y is "y"; x is the one reported, so each coordinate is checked before the next
  // is parsed.
  line.replace(0, 20, "       inf         y");
  EXPECT_EQ(error_of(kHeader + counts(1, 0) + line),
            "line 5 state AtomBlock: could not parse x coordinate");
  line = atom();
  line.replace(10, 20, "       nan         z");
  EXPECT_EQ(error_of(kHeader + counts(1, 0) + line),
            "line 5 state AtomBlock: could not parse y coordinate");

  // The largest values that fit ten columns and the float range still read.
  line = atom();
  // Three ten-byte fields with no space between them: fields are cut by column, not split on white
  // space.
  line.replace(0, 30, "3.40282e38-3.4028e38    3.4e38");
  auto cs = parse_sdf(kHeader + counts(1, 0) + line);
  EXPECT_EQ(cs.at(0).topology.geometry, (std::vector<float>{3.40282e38f, -3.4028e38f, 3.4e38f}));
}

TEST(SdfReader, InternalFailures) {
  // Builds the Panic text for reading up to byte end of a line of len bytes.
  auto oob = [](std::size_t end, std::size_t len) {
    return "byte index " + std::to_string(end) + " is out of bounds of a line of " +
           std::to_string(len) + " bytes";
  };
  struct Case {
    std::string text;
    std::string message;
  };
  // Each case shows the byte a field needs. The counts line needs 6 (bonds sit in bytes 3 to 5).
  // An atom line needs 39 for the charge code, 30 for z, and 59 once it runs past 56 bytes. A bond
  // line needs 12. "$$$$" right after the bonds is read as a 4-byte property line against the 6 of
  // "M  END". With count 2, the CHG line's second entry would end at byte 21, past the 17 given.
  // Charge code 4 and mapping number 5 reach paths that panic.
  const Case cases[] = {
      {kHeader + "  1\n", oob(6, 3)},
      {kHeader + counts(1, 0) + atom().substr(0, 38), oob(39, 38)},
      {kHeader + counts(1, 0) + atom().substr(0, 57), oob(59, 57)},
      {kHeader + counts(1, 0) + atom().substr(0, 58), oob(59, 58)},
      {kHeader + counts(1, 0) + "    1.0000    2.0000\n", oob(30, 20)},
      {kHeader + counts(2, 1) + atom() + atom() + "  1  2  1\n", oob(12, 9)},
      // Bonds followed straight by "$$$$": it is read as a properties line.
      {kHeader + counts(2, 1) + atom() + atom() + bond(1, 2, 1) + "$$$$\n", oob(6, 4)},
      {kHeader + counts(1, 0) + atom() + "M  CHG\n",
       "index out of bounds: the len is 6 but the index is 8"},
      {kHeader + counts(1, 0) + atom() + "M  CHG  2   1   1\n", oob(21, 17)},
      {kHeader + counts(1, 0) + atom("C", 4), "not implemented"},
      {kHeader + counts(1, 0) + atom().replace(56, 3, "  5"), "unimplemented"},
      // A cut inside a two-byte character.
      {kHeader + counts(1, 0) + "         \xC3\xA9" + atom().substr(10),
       "byte range 0..10 is not on character boundaries"},
  };
  for (const Case& c : cases) EXPECT_EQ(panic_of(c.text), c.message) << c.text;
  // Errors that come first still win over a later failure of the line.
  EXPECT_EQ(panic_of(kHeader + "x  \n"),
            "(error) line 4 state CountsLine: could not parse number of atoms");
  // "x  " is only 3 bytes, but the atom count fails before the missing bond-count bytes are read;
  // likewise "   bad    " fails as x before the absent y field is cut.
  EXPECT_EQ(panic_of(kHeader + counts(1, 0) + "   bad    "),
            "(error) line 5 state AtomBlock: could not parse x coordinate");
  // "       nan" is a full x field that is not finite, and it is rejected before the absent y
  // field is cut.
  EXPECT_EQ(panic_of(kHeader + counts(1, 0) + "       nan"),
            "(error) line 5 state AtomBlock: could not parse x coordinate");
  // Atom numbers are checked before the stereo field is cut.
  EXPECT_EQ(panic_of(kHeader + counts(2, 1) + atom() + atom() + "  1  3  1\n"),
            "(error) line 7 state BondBlock: second bond atom index out of range");
}

// Each record of a file read independently: tokens rather than columns.
struct Expected {
  // Title as given, symbols as text, charges from codes and CHG lines, bonds as 0-based atoms with
  // type, and geometry as read.
  std::string title;
  std::vector<std::string> symbols;
  std::vector<int> charges;
  std::vector<std::array<int, 3>> bonds;
  std::vector<float> geometry;
};

// A second reader, built on tokens instead of columns, for the data files only. It expects the
// counts line as the fourth line of each record, white-space-separated atom and bond fields, and a
// "$$$$" line closing every record, since the scan for "$$$$" has no other stop.
std::vector<Expected> read_independently(const std::string& text) {
  std::vector<Expected> out;
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::size_t i = 0;
  while (i < lines.size()) {
    Expected e;
    e.title = lines[i];
    // The two counts come from the first two three-byte columns of the fourth line.
    int na = std::stoi(lines[i + 3].substr(0, 3)), nb = std::stoi(lines[i + 3].substr(3, 3));
    i += 4;
    for (int k = 0; k < na; ++k, ++i) {
      std::istringstream a(lines[i]);
      float x, y, z;
      std::string sym;
      int mass, code;
      a >> x >> y >> z >> sym >> mass >> code;
      e.geometry.insert(e.geometry.end(), {x, y, z});
      e.symbols.push_back(sym);
      // Code 0 is no charge and any other code c gives 4 - c, so code 3 gives +1 and code 5 gives
      // -1.
      e.charges.push_back(code == 0 ? 0 : 4 - code);
    }
    for (int k = 0; k < nb; ++k, ++i) {
      std::istringstream b(lines[i]);
      int p, q, t;
      b >> p >> q >> t;
      // Atom numbers become 0-based, and type 4 becomes 255, as parse_sdf stores it.
      e.bonds.push_back({p - 1, q - 1, t == 4 ? 255 : t});
    }
    bool reset = false;
    for (; lines[i] != "$$$$"; ++i) {
      if (lines[i].rfind("M  CHG", 0) != 0) continue;
      // The first CHG line in a record zeroes all codes, matching parse_sdf; later lines only
      // overwrite their own entries.
      if (!reset) e.charges.assign(e.charges.size(), 0);
      reset = true;
      std::istringstream m(lines[i].substr(6));
      int n, atom_number, charge;
      m >> n;
      while (n-- > 0 && m >> atom_number >> charge) e.charges.at(atom_number - 1) = charge;
    }
    // Steps past the "$$$$" line to the next record's title.
    ++i;
    out.push_back(std::move(e));
  }
  return out;
}

void check_file(const std::string& name, std::size_t molecules) {
  std::string text = read_data_file(name);
  // Empty text would give zero records from both readers and hide a wrong path, so it is ruled out
  // first.
  ASSERT_FALSE(text.empty()) << name;
  auto expected = read_independently(text);
  ASSERT_EQ(expected.size(), molecules);
  auto cs = parse_sdf(text);
  ASSERT_EQ(cs.size(), molecules);
  for (std::size_t m = 0; m < molecules; ++m) {
    const Expected& e = expected[m];
    const Topology& t = cs[m].topology;
    ASSERT_EQ(t.symbols.size(), e.symbols.size()) << name << " " << m;
    for (std::size_t k = 0; k < e.symbols.size(); ++k) {
      // Each symbol text is mapped through Element::from_symbol and dereferenced, so every symbol
      // in the file must be a known element.
      EXPECT_EQ(t.symbols[k], *Element::from_symbol(e.symbols[k]));
    }
    EXPECT_EQ(t.geometry, e.geometry);
    std::vector<Bond> bonds;
    for (auto& b : e.bonds) {
      bonds.push_back({static_cast<std::uint32_t>(b[0]), static_cast<std::uint32_t>(b[1]),
                       static_cast<std::uint8_t>(b[2])});
    }
    EXPECT_EQ(*t.connectivity, bonds);
    EXPECT_EQ(*t.formal_charges, std::vector<std::int32_t>(e.charges.begin(), e.charges.end()));
    std::int32_t sum = 0;
    for (int c : e.charges) sum += c;
    // The fragment charge is checked as the plain sum of the atom charges.
    EXPECT_EQ(*t.fragment_formal_charges, std::vector<std::int32_t>{sum});
    EXPECT_EQ(cs[m].residue_labels->at(0).text, e.title);
  }
}

TEST(SdfReader, RealFiles) {
  // ASSERT_NO_FATAL_FAILURE stops the test when a fatal assertion fails inside check_file.
  ASSERT_NO_FATAL_FAILURE(check_file("nci_aids_few.sdf", 16));
  ASSERT_NO_FATAL_FAILURE(check_file("cdk2.sdf", 47));

  // Copper and charge lines are there, and charges from both kinds of record.
  auto nci = parse_sdf(read_data_file("nci_aids_few.sdf"));
  ASSERT_EQ(nci.size(), 16u);
  // Facts of the first records: atom 5 of the NCI file's first record is copper, and that record's
  // charges sum to 4.
  EXPECT_EQ(nci[0].topology.symbols[5], Element::Cu);
  EXPECT_EQ(*nci[0].topology.fragment_formal_charges, std::vector<std::int32_t>{4});
  auto cdk2 = parse_sdf(read_data_file("cdk2.sdf"));
  ASSERT_EQ(cdk2.size(), 47u);
  EXPECT_EQ(cdk2[0].residue_labels->at(0).text, "ZINC03814457");
  EXPECT_EQ(cdk2[0].topology.symbols.size(), 30u);
  EXPECT_EQ(cdk2[0].topology.connectivity->size(), 31u);
}

}  // namespace
}  // namespace vyr
