/*
 * Tests of single-line PDB record handling: PdbRecord::parse turns one line into a typed record or
 * a PdbError, and to_line writes a record back. Most cases edit the 80-column kAtom line with
 * with(), which right-aligns text into a column range, and then check either the error message
 * from error_of or the fields from atom_of. The tests cover error order and positions, record
 * kinds, atom fields, charges, float reading and rounding, CONECT and SEQRES fields, line writing,
 * and byte-exact round trips of real files.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/panic.h"
#include "formats/pdb_record.h"
#include "data_files.h"

namespace vyr {
namespace {

// A full 80-column atom line. Its fields define the half-open column ranges used below.
const std::string kAtom =
    "ATOM      1  N   THR A   1      17.047  14.099   3.625  1.00 13.79           N  ";

// kAtom with columns [start,end) replaced by text, right-aligned in them.
std::string with(std::string line, std::size_t start, std::size_t end, std::string_view text) {
  // Text is right-aligned in a blank field of the range's width. For example, with(kAtom, 6, 11,
  // "x") puts "    x" in columns 6 to 10.
  std::string field(end - start, ' ');
  field.replace(field.size() - text.size(), text.size(), text);
  line.replace(start, end - start, field);
  return line;
}

// The default line number 7 makes every expected message read "7:start-end".
std::string error_of(std::string_view line, std::size_t number = 7) {
  try {
    PdbRecord::parse(line, number);
  } catch (const PdbError& e) {
    return e.message();
  }
  return "(parsed)";
}

// Parses with line number 1, checks the kind is Atom, and returns the atom fields.
PdbAtom atom_of(std::string_view line) {
  PdbRecord r = PdbRecord::parse(line, 1);
  EXPECT_EQ(r.kind(), PdbRecordKind::Atom) << line;
  return std::get<PdbRecord::Atom>(r.value);
}

// Each case pairs a line with its exact message. Positions are zero-based half-open column ranges.
TEST(PdbRecordParse, Errors) {
  struct Case {
    std::string line;
    std::string message;
  };
  // Lines under 3 characters fail on length. A 3-character line must be "END". Lines of 4 or 5
  // characters fail with '> 6'.
  const std::vector<Case> cases = {
      {"", "invalid line length, expected '> 3', found '0'"},
      {"\t", "invalid line length, expected '> 3', found '1'"},
      {"EN", "invalid line length, expected '> 3', found '2'"},
      {"XYZ", "invalid line, expected 'END', found 'XYZ'"},
      {"   ", "invalid line, expected 'END', found '   '"},
      {"end", "invalid line, expected 'END', found 'end'"},
      {"ATOM", "invalid line length, expected '> 6', found '4'"},
      {"END  ", "invalid line length, expected '> 6', found '5'"},
      {"MODEL", "invalid line length, expected '> 6', found '5'"},
      {"END\r", "invalid line length, expected '> 6', found '4'"},
      // Atom fields, left to right.
      {with(kAtom, 6, 11, "x"), "expected int at 7:6-11"},
      {with(kAtom, 6, 11, "-1"), "expected int at 7:6-11"},
      {with(kAtom, 6, 11, ""), "expected int at 7:6-11"},
      {with(kAtom, 22, 26, "1.5"), "expected int at 7:22-26"},
      {with(kAtom, 22, 26, ""), "expected int at 7:22-26"},
      {with(kAtom, 30, 38, "."), "expected float at 7:30-38"},
      {with(kAtom, 38, 46, "1e"), "expected float at 7:38-46"},
      {with(kAtom, 46, 54, "1.2.3"), "expected float at 7:46-54"},
      {with(kAtom, 54, 60, "nan(1)"), "expected float at 7:54-60"},
      {with(kAtom, 60, 66, "0x10"), "expected float at 7:60-66"},
      {with(kAtom, 30, 38, "inff"), "expected float at 7:30-38"},
      {with(kAtom, 30, 38, "1 2"), "expected float at 7:30-38"},
      {with(kAtom, 30, 38, "e5"), "expected float at 7:30-38"},
      {with(with(kAtom, 6, 11, "x"), 30, 38, "x"), "expected int at 7:6-11"},
      {kAtom.substr(0, 54), "expected float at 7:54-60"},
      {with(kAtom, 76, 78, ""), "invalid symbol "},
      {with(kAtom, 76, 78, "XX"), "invalid symbol XX"},
      {with(kAtom, 76, 78, "C1"), "invalid symbol C1"},
      {with(kAtom, 78, 80, "+"), "expected int at 7:78-80"},
      {with(kAtom, 78, 80, "--"), "expected int at 7:78-80"},
      {with(kAtom, 78, 80, "a-"), "expected int at 7:78-80"},
      {"SEQRES  x A   46  THR THR CYS", "expected int at 7:7-10"},
      {"SEQRES  1 A   xx  THR THR CYS", "expected int at 7:13-17"},
      {"CONECT    5  abc", "expected int at 7:11-16"},
      {"CONECT   -5", "expected int at 7:6-11"},
      // Text outside ASCII in a column that is read cannot be cut into fields reliably.
      {with(kAtom, 12, 16, "C\xCE\xB1"), "expected ascii text at 7:12-16"},
      {"ATOM      1 \xCE\xB1N   THR A   1      17.047  14.099   3.625  1.00 13.79           N  ",
       "expected ascii text at 7:12-16"},
      {with(kAtom, 72, 76, "\xC3\xA9"), "expected ascii text at 7:72-76"},
      {"CONECT    1\xC3\xA9   2", "expected ascii text at 7:11-16"},
      {"SEQRES  1 A   46  TH\xC3\xA9", "expected ascii text at 7:19-22"},
      {"TER     \xC3\xA9", "expected ascii text at 7:6-11"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.line), c.message) << "line: " << c.line;

  // The error also carries structured data: the variant holds the line number passed in and the
  // field's column range.
  try {
    PdbRecord::parse(with(kAtom, 22, 26, "?"), 3);
    FAIL();
  } catch (const PdbError& e) {
    auto* v = std::get_if<PdbError::ExpectedInt>(&e.value);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->line, 3u);
    EXPECT_EQ(v->start, 22u);
    EXPECT_EQ(v->end, 26u);
  }
}

// Checks which record type each line prefix and length produces.
TEST(PdbRecordParse, RecordKinds) {
  EXPECT_EQ(PdbRecord::parse("END", 1).value, PdbRecord::Value(PdbRecord::End{}));
  EXPECT_EQ(PdbRecord::parse("END   ", 1).value, PdbRecord::Value(PdbRecord::End{}));
  EXPECT_EQ(PdbRecord::parse("ENDMDL", 1).value, PdbRecord::Value(PdbRecord::Endmdl{}));
  EXPECT_EQ(PdbRecord::parse("MODEL        1", 1).value, PdbRecord::Value(PdbRecord::Model{}));
  // A 3-character "TER" is raw, while a 6-character one is parsed as a TER record.
  EXPECT_EQ(PdbRecord::parse("TER", 1).value, PdbRecord::Value(PdbRecord::Raw{"TER"}));
  EXPECT_EQ(PdbRecord::parse("TER   ", 1).value, PdbRecord::Value(PdbTer{0, "", "", 0}));
  EXPECT_EQ(PdbRecord::parse("TER     328      ASN A  46", 1).value,
            PdbRecord::Value(PdbTer{328, "ASN", "A", 46}));
  // Unreadable TER numbers become 0 rather than an error, unlike atom fields.
  EXPECT_EQ(PdbRecord::parse("TER     abc      ASN A  x6", 1).value,
            PdbRecord::Value(PdbTer{0, "ASN", "A", 0}));
  // Raw lines are padded to 80 characters: 15 + 65 spaces.
  EXPECT_EQ(PdbRecord::parse("REMARK   1 TEXT", 1).value,
            PdbRecord::Value(PdbRecord::Raw{"REMARK   1 TEXT" + std::string(65, ' ')}));
  // Filling counts characters: "é" is two bytes but one of the 80.
  EXPECT_EQ(PdbRecord::parse("REMARK \xC3\xA9", 1).value,
            PdbRecord::Value(PdbRecord::Raw{"REMARK \xC3\xA9" + std::string(72, ' ')}));
  std::string lower = kAtom;
  lower.replace(0, 4, "atom");
  // Record names match with case, so "atom" is raw.
  EXPECT_EQ(PdbRecord::parse(lower, 1).kind(), PdbRecordKind::Raw);
  // A serial spilling into column 5 makes the record name unknown.
  EXPECT_EQ(PdbRecord::parse("ATOM 123456  N   THR A   1", 1).kind(), PdbRecordKind::Raw);
  // A raw line longer than 80 characters is kept whole, without padding.
  std::string long_raw = "REMARK" + std::string(90, 'x');
  EXPECT_EQ(PdbRecord::parse(long_raw, 1).value, PdbRecord::Value(PdbRecord::Raw{long_raw}));
  // Spaces only: six or more is a raw line.
  EXPECT_EQ(PdbRecord::parse("      ", 1).kind(), PdbRecordKind::Raw);
}

// Reads every field of kAtom, then of a line with all optional fields filled.
TEST(PdbRecordParse, AtomFields) {
  PdbAtom a = atom_of(kAtom);
  EXPECT_EQ(a.serial, 1u);
  EXPECT_EQ(a.name, "N");
  // Blank alternate location, insertion code and segment id read as absent.
  EXPECT_FALSE(a.alt_loc);
  EXPECT_EQ(a.res_name, "THR");
  EXPECT_EQ(a.chain_id, "A");
  EXPECT_EQ(a.res_seq, 1);
  EXPECT_FALSE(a.i_code);
  EXPECT_EQ(a.x, 17.047f);
  EXPECT_EQ(a.y, 14.099f);
  EXPECT_EQ(a.z, 3.625f);
  EXPECT_EQ(a.occupancy, 1.0f);
  EXPECT_EQ(a.temp_factor, 13.79f);
  EXPECT_FALSE(a.seg_id);
  EXPECT_EQ(a.element, Element::N);
  EXPECT_EQ(a.charge, 0);
  EXPECT_FALSE(a.hetatm);

  std::string full = kAtom;
  full.replace(0, 6, "HETATM");
  full = with(full, 6, 11, "99999");
  full = with(full, 12, 16, "HD11");
  full = with(full, 16, 17, "B");
  full = with(full, 17, 20, "LIG");
  full = with(full, 21, 22, "Z");
  full = with(full, 22, 26, "-999");
  full = with(full, 26, 27, "Q");
  // "-1.5e2" fills the 8 columns with trailing spaces, which are trimmed before reading.
  full = with(full, 30, 38, "-1.5e2  ");
  full = with(full, 38, 46, "+.5");
  full = with(full, 46, 54, "5.");
  full = with(full, 54, 60, "0.25");
  full = with(full, 60, 66, "-9.99");
  full = with(full, 72, 76, "SEGM");
  full = with(full, 76, 78, "Fe");
  full = with(full, 78, 80, "2+");
  PdbAtom h = atom_of(full);
  EXPECT_TRUE(h.hetatm);
  EXPECT_EQ(h.serial, 99999u);
  EXPECT_EQ(h.name, "HD11");
  EXPECT_EQ(h.alt_loc, "B");
  EXPECT_EQ(h.res_name, "LIG");
  EXPECT_EQ(h.chain_id, "Z");
  EXPECT_EQ(h.res_seq, -999);
  EXPECT_EQ(h.i_code, "Q");
  EXPECT_EQ(h.x, -150.0f);
  EXPECT_EQ(h.y, 0.5f);
  EXPECT_EQ(h.z, 5.0f);
  EXPECT_EQ(h.occupancy, 0.25f);
  EXPECT_EQ(h.temp_factor, -9.99f);
  EXPECT_EQ(h.seg_id, "SEGM");
  EXPECT_EQ(h.element, Element::Fe);
  EXPECT_EQ(h.charge, 2);

  // Blank one-column fields: absent, except the chain, which is empty text.
  PdbAtom blank = atom_of(with(kAtom, 21, 22, ""));
  // A blank chain becomes empty text rather than an absent value.
  EXPECT_EQ(blank.chain_id, "");
  // A short line reads as blank in its missing columns, but the element is required.
  EXPECT_EQ(error_of(kAtom.substr(0, 66)), "invalid symbol ");
  EXPECT_EQ(atom_of(kAtom.substr(0, 78)).charge, 0);
  // Element symbols are read case-insensitively.
  EXPECT_EQ(atom_of(with(kAtom, 76, 78, "FE")).element, Element::Fe);
  EXPECT_EQ(atom_of(with(kAtom, 76, 78, "cl")).element, Element::Cl);
  // Columns that are not read may hold anything.
  std::string junk = kAtom;
  junk[11] = junk[20] = 'x';
  junk.replace(27, 3, "xyz");
  junk.replace(66, 6, "\xC3\xA9\xC3\xA9xx");
  EXPECT_EQ(atom_of(junk), a);
  // Tabs and other ASCII white space are trimmed.
  EXPECT_EQ(atom_of(with(kAtom, 30, 38, "\t17.047\t")).x, 17.047f);
  // Integer limits.
  EXPECT_EQ(atom_of(with(kAtom, 6, 11, "+42")).serial, 42u);
  EXPECT_EQ(atom_of(with(kAtom, 22, 26, "-0")).res_seq, 0);
  EXPECT_EQ(atom_of(with(kAtom, 22, 26, "+7")).res_seq, 7);
}

TEST(PdbRecordParse, Charges) {
  // The sign may stand after or before the digit. A lone digit is positive, and "0-" is 0.
  const std::vector<std::pair<std::string, int>> cases = {
      {"2-", -2}, {"1+", 1}, {"-1", -1}, {"  ", 0}, {"+2", 2}, {"3", 3}, {"0-", 0}, {"9+", 9}};
  for (const auto& [text, charge] : cases) {
    EXPECT_EQ(atom_of(with(kAtom, 78, 80, text)).charge, charge) << text;
  }
}

// Covers float syntax, underflow, special values and correct rounding.
TEST(PdbRecordParse, Floats) {
  auto x_of = [](std::string_view text) { return atom_of(with(kAtom, 30, 38, text)).x; };
  EXPECT_EQ(x_of("1e3"), 1000.0f);
  EXPECT_EQ(x_of("1E+3"), 1000.0f);
  EXPECT_EQ(x_of("25e-1"), 2.5f);
  EXPECT_EQ(x_of(".5"), 0.5f);
  EXPECT_EQ(x_of("5."), 5.0f);
  EXPECT_EQ(x_of("+1.25"), 1.25f);
  EXPECT_EQ(x_of("1.e2"), 100.0f);
  EXPECT_EQ(x_of("-.5E-1"), -0.05f);
  EXPECT_EQ(x_of("0001.5"), 1.5f);
  EXPECT_EQ(x_of("  1.5000"), 1.5f);
  // Still within the float range, so it reads as the float nearest 3.4e38.
  EXPECT_EQ(x_of("3.4e38"), 3.4e38f);
  // Below the float range: zero, keeping the sign.
  EXPECT_EQ(x_of("1e-50"), 0.0f);
  EXPECT_TRUE(std::signbit(x_of("-1e-50")));
  EXPECT_TRUE(std::signbit(x_of("-0.000")));
  EXPECT_EQ(x_of("1e-45"), std::numeric_limits<float>::denorm_min());

  // Occupancy is not stored: the words and values beyond the float range are read there.
  auto occupancy_of = [](std::string_view text) {
    return atom_of(with(kAtom, 54, 60, text)).occupancy;
  };
  EXPECT_TRUE(std::isnan(occupancy_of("nan")));
  EXPECT_TRUE(std::isnan(occupancy_of("-NaN")));
  EXPECT_EQ(occupancy_of("INF"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(occupancy_of("-inf"), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(occupancy_of("+iNf"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(occupancy_of("1e39"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(occupancy_of("3.5e38"), std::numeric_limits<float>::infinity());

  // A coordinate that is no finite float is refused in its own columns.
  for (std::size_t start : {30u, 38u, 46u}) {
    for (std::string_view text :
         {"nan", "-NaN", "INF", "Infinity", "-inf", "1e39", "-1e99999", "3.5e38"}) {
      EXPECT_EQ(error_of(with(kAtom, start, start + 8, text)),
                "expected float at 7:" + std::to_string(start) + "-" +
                    std::to_string(start + 8))
          << text;
    }
  }
  // Fields are read left to right: x before a bad y, the serial before x.
  EXPECT_EQ(error_of(with(with(kAtom, 30, 38, "nan"), 38, 46, "y")), "expected float at 7:30-38");
  EXPECT_EQ(error_of(with(with(kAtom, 30, 38, "nan"), 6, 11, "x")), "expected int at 7:6-11");

  // Nearest float, ties to even: 16777217 lies halfway between two floats.
  EXPECT_EQ(x_of("16777217"), 16777216.0f);
  EXPECT_EQ(x_of("16777219"), 16777220.0f);

  // Every eight-column coordinate text reads as the correctly rounded float.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> digits(0, 9), point(0, 8), sign(0, 1);
  for (int i = 0; i < 20000; ++i) {
    std::string t;
    if (sign(rng)) t += '-';
    int len = 7 - static_cast<int>(t.size());
    int at = point(rng) % (len + 1);
    for (int k = 0; k < len; ++k) {
      if (k == at) t += '.';
      t += static_cast<char>('0' + digits(rng));
    }
    EXPECT_EQ(x_of(t), std::strtof(t.c_str(), nullptr)) << t;
  }
}

// CONECT serials are read in 5-column fields starting at column 6.
TEST(PdbRecordParse, ConectAndSeqres) {
  auto serials = [](std::string_view line) {
    return std::get<PdbRecord::Conect>(PdbRecord::parse(line, 1).value).serials;
  };
  using L = std::vector<std::uint32_t>;
  EXPECT_EQ(serials("CONECT    5"), L{5});
  EXPECT_EQ(serials("CONECT"), L{});
  // The blank third field ends the list, so the 3 after it is not read.
  EXPECT_EQ(serials("CONECT    1    2         3"), (L{1, 2}));
  EXPECT_EQ(serials("CONECT    1    2    3    4"), (L{1, 2, 3, 4}));
  // An 80-column line holds 14 fields; a longer one more.
  std::string line = "CONECT";
  // Builds 16 right-aligned 5-column fields, giving an 86-character line.
  for (int i = 1; i <= 16; ++i) line += with(std::string(5, ' '), 0, 5, std::to_string(i));
  L sixteen;
  for (std::uint32_t i = 1; i <= 16; ++i) sixteen.push_back(i);
  EXPECT_EQ(serials(line), sixteen);
  // (80 - 6) / 5 leaves room for 14 full fields.
  EXPECT_EQ(serials(line.substr(0, 80)), L(sixteen.begin(), sixteen.begin() + 14));
  // A field cut short by the end of a long line is not read.
  EXPECT_EQ(serials(line.substr(0, 84)), L(sixteen.begin(), sixteen.begin() + 15));

  // Residue names are read in 4-column slots after the header fields.
  std::string seqres =
      "SEQRES   1 A   46  THR THR CYS CYS PRO SER ILE VAL ALA ARG SER ASN PHE          ";
  auto s = std::get<PdbRecord::Seqres>(PdbRecord::parse(seqres, 1).value);
  EXPECT_EQ(s.ser_num, 1u);
  EXPECT_EQ(s.chain_id, "A");
  EXPECT_EQ(s.num_res, 46u);
  EXPECT_EQ(s.res_names[0], "THR");
  EXPECT_EQ(s.res_names[12], "PHE");
  // On a short line, name slots past the end read as empty text.
  auto short_s = std::get<PdbRecord::Seqres>(PdbRecord::parse("SEQRES   2 B    3  G", 1).value);
  EXPECT_EQ(short_s.res_names[0], "G");
  EXPECT_EQ(short_s.res_names[1], "");
}

// Checks the columns written for atom records.
TEST(PdbRecordLine, Atom) {
  PdbAtom a;
  a.serial = 1;
  a.name = "CA";
  a.res_name = "ALA";
  a.chain_id = "A";
  a.res_seq = 1;
  a.x = 1.0f;
  a.y = -2.5f;
  a.z = 10.25f;
  a.occupancy = 1.0f;
  a.temp_factor = 0.0f;
  a.element = Element::C;
  PdbRecord r{a};
  EXPECT_EQ(*r.to_line(),
            "ATOM      1  CA  ALA A   1       1.000  -2.500  10.250  1.00  0.00           C  ");

  PdbAtom h = a;
  h.hetatm = true;
  h.charge = -2;
  h.name = "HD11";
  h.element = Element::Cl;
  h.i_code = "B";
  h.alt_loc = "Z";
  h.seg_id = "S1";
  // A four-character name starts at column 12, and a shorter name starts one column later. The
  // charge is written as digit then sign.
  EXPECT_EQ(*PdbRecord{h}.to_line(),
            "HETATM    1 HD11ZALA A   1B      1.000  -2.500  10.250  1.00  0.00      S1  Cl2-");
  h.serial = 123456;
  h.charge = 1;
  h.name = "C";
  // A six-digit serial pushes the rest of the line one column right.
  EXPECT_EQ(*PdbRecord{h}.to_line(),
            "HETATM123456  C  ZALA A   1B      1.000  -2.500  10.250  1.00  0.00      S1  Cl1+");
  h.serial = 1;
  h.name = "";
  // An empty name leaves columns 12 to 15 blank before the alternate location.
  EXPECT_EQ(PdbRecord{h}.to_line()->substr(11, 6), "     Z");
  h.name = "ABCDE";
  // A name longer than four characters cannot be written, so to_line returns no line.
  EXPECT_FALSE(PdbRecord{h}.to_line());

  // Rounding from the exact value, ties to even; signs kept on zero.
  PdbAtom f = a;
  // 0.0625 rounds to 0.062, and 0.125 and 0.375 give 0.12 and 0.38.
  f.x = 0.0625f;    // exactly 0.0625: tie, even digit kept
  f.y = -0.0004f;   // rounds to zero
  // "1234.568" fills all 8 columns, so it joins "-0.000" with no space between them.
  f.z = 1234.5677f;
  f.occupancy = 0.125f;  // tie at two decimals
  f.temp_factor = 0.375f;
  EXPECT_EQ(PdbRecord{f}.to_line()->substr(30, 36),
            "   0.062  -0.0001234.568  0.12  0.38");
  // Values too wide for the field widen it: -123456.8f prints its exact float digits, infinity
  // prints "inf", and 3e38 prints its full decimal expansion.
  f.x = -123456.8f;
  f.y = std::numeric_limits<float>::infinity();
  f.z = 3e38f;
  std::string wide = *PdbRecord{f}.to_line();
  EXPECT_NE(wide.find("-123456.797     inf300000000549775575777803994281145270272.000"),
            std::string::npos)
      << wide;
}

// Wraps serials in a CONECT record for the writing tests.
PdbRecord conect(std::vector<std::uint32_t> serials) {
  return PdbRecord{PdbRecord::Conect{std::move(serials)}};
}

// CONECT writes 2 to 4 serials in 5-column fields. A wider serial widens its field, and other
// counts raise a Panic.
TEST(PdbRecordLine, OtherRecords) {
  EXPECT_EQ(*conect({3, 7}).to_line(), "CONECT    3    7");
  EXPECT_EQ(*conect({3, 7, 9}).to_line(), "CONECT    3    7    9");
  EXPECT_EQ(*conect({3, 7, 9, 123456}).to_line(), "CONECT    3    7    9123456");
  try {
    (void)conect({5}).to_line();
    FAIL();
  } catch (const Panic& p) {
    EXPECT_EQ(p.message(), "CONECT with less than 2 atoms not supported");
  }
  try {
    (void)conect({1, 2, 3, 4, 5}).to_line();
    FAIL();
  } catch (const Panic& p) {
    EXPECT_EQ(p.message(), "CONECT with more than 4 atoms not supported");
  }
  // MODEL is written without its serial, and END without trailing spaces.
  EXPECT_EQ(*PdbRecord::parse("MODEL        1", 1).to_line(), "MODEL ");
  EXPECT_EQ(*PdbRecord::parse("ENDMDL", 1).to_line(), "ENDMDL");
  EXPECT_EQ(*PdbRecord::parse("END   ", 1).to_line(), "END");
  EXPECT_EQ(*PdbRecord::parse("TER", 1).to_line(), "TER");
  // The TER insertion code "B" is not written back.
  EXPECT_EQ(*PdbRecord::parse("TER     328      ASN A  46B", 1).to_line(),
            "TER     328      ASN A  46");
  // Raw lines are written padded to 80 characters, as parsed.
  EXPECT_EQ(*PdbRecord::parse("REMARK 2", 1).to_line(), "REMARK 2" + std::string(72, ' '));
  std::string seqres =
      "SEQRES   1 A   46  THR THR CYS CYS PRO SER ILE VAL ALA ARG SER ASN PHE          ";
  // A full SEQRES line writes back unchanged.
  EXPECT_EQ(*PdbRecord::parse(seqres, 1).to_line(), seqres);
  EXPECT_EQ(*PdbRecord::parse("SEQRES   2 B    3  G", 1).to_line(),
            "SEQRES   2 B    3  G" + std::string(12, ' ') + std::string(10, ' '));
}

// Every atom line of real files reads and writes back byte for byte.
TEST(PdbRecordLine, RealFilesRoundTrip) {
  // Only atom records are compared. Other lines only need to parse, and each file must contain
  // more than 300 atom lines.
  for (const char* name : {"1crn.pdb", "1d3z.pdb", "2beg.pdb"}) {
    std::string text = read_data_file(name);
    ASSERT_FALSE(text.empty()) << name;
    std::istringstream in(text);
    std::string line;
    std::size_t number = 0, atoms = 0;
    while (std::getline(in, line)) {
      ++number;
      PdbRecord r = PdbRecord::parse(line, number);
      if (r.kind() != PdbRecordKind::Atom) continue;
      ++atoms;
      EXPECT_EQ(*r.to_line(), line) << name << ":" << number;
    }
    EXPECT_GT(atoms, 300u) << name;
  }
}

}  // namespace
}  // namespace vyr
