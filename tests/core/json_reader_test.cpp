/*
 * Checks that `Conformer::from_json` accepts exactly the documents it should and refuses the rest
 * with a fixed message ending in a line and column. The `read_error` and `strictness_error`
 * helpers turn each parse into its message, or "no error", so that cases can be compared as plain
 * strings. The tests cover syntax errors, object and array forms, the edges of the integer and
 * float ranges, string escapes, and duplicate fields where null counts as present. They also cover
 * skipping deeply nested unknown values, random write-read-write round trips, and a check that the
 * short and general roads for list elements give the same value or the same error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "json/json_error.h"
#include "model/conformer.h"

namespace vyr {
namespace {

// Only `JsonError` is caught, so any other exception escapes and fails the test; a successful
// parse yields the sentinel "no error", which cases that must be accepted compare against.
std::string read_error(std::string_view text) {
  try {
    Conformer::from_json(text);
  } catch (const JsonError& e) {
    return e.message();
  }
  return "no error";
}

// The argument is put between quotes without escaping. An argument holding a newline or a quote
// therefore makes broken JSON, which the error cases below depend on: "Heavy\"" closes the string
// early and leaves a quote at column 8.
std::string strictness_error(std::string_view argument) {
  try {
    std::string text = "\"";
    text += argument;
    text += '"';
    MissingAtomStrictness::from_json(text);
  } catch (const JsonError& e) {
    return e.message();
  }
  return "no error";
}

// The smallest accepted document, 41 characters long; appending " x" puts the x at column 43, and
// `std::string(kEmpty, 40)` drops only the final brace so more keys can follow.
constexpr const char* kEmpty = R"({"topology":{"symbols":[],"geometry":[]}})";

// Prefix for documents whose first list sits under an unknown or known key at the end.
std::string doc(const std::string& tail) {
  // The literal is `kEmpty` without its closing brace, so the tail starts at column 41. For
  // example, `doc(",\"x\":[")` places the six tail characters in columns 41 to 46 and the brace at
  // 47, which is where "expected value" is reported.
  return R"({"topology":{"symbols":[],"geometry":[]})" + tail + "}";
}

TEST(JsonReader, SyntaxAndContentErrorsWithPositions) {
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"{}", "missing field `topology` at line 1 column 2"},
      {"[]", "invalid length 0, expected struct Conformer with 14 elements at line 1 column 2"},
      {"null", "invalid type: null, expected struct Conformer at line 1 column 4"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"5", "invalid type: integer `5`, expected struct Conformer at line 1 column 1"},
      {"\"ab\"", "invalid type: string \"ab\", expected struct Conformer at line 1 column 4"},
      {"x", "expected value at line 1 column 1"},
      {"\xef\xbb\xbf{}", "expected value at line 1 column 1"},
      {"+1", "expected value at line 1 column 1"},
      {std::string(kEmpty) + " x", "trailing characters at line 1 column 43"},
      {R"({"topology":{"symbols":["C"],"geometry":[0,0,0],"connectivity":[[0,1]]}})",
       "invalid length 2, expected tuple struct Bond with 3 elements at line 1 column 69"},
      {R"({"topology":{"symbols":["C"],"geometry":[0,0,0]},"topology":1})",
       "duplicate field `topology` at line 1 column 59"},
      {R"({"topology":{"symbols":["C"],"geometry":[0,0,0]},"topology"  :1})",
       "duplicate field `topology` at line 1 column 61"},
      {R"({"topology":{"symbols":[],"geometry":[1,2,true]}})",
       "invalid type: boolean `true`, expected f32 at line 1 column 46"},
      {R"({"topology":{"symbols":[],"geometry":{}}})",
       "invalid type: map, expected a sequence at line 1 column 37"},
      {"{\"topology\":\n{\"symbols\":[],\"geometry\":\n{}}}",
       "invalid type: map, expected a sequence at line 3 column 0"},
      {doc(R"(,"amino_acid_seq_ids":[-0])"),
       "invalid type: floating point `-0.0`, expected i32 at line 1 column 65"},
      {doc(R"(,"residues":[[4294967296]])"),
       "invalid value: integer `4294967296`, expected u32 at line 1 column 64"},
      {doc(R"(,"residues":[[-1]])"), "invalid value: integer `-1`, expected u32 at line 1 column 56"},
      {doc(R"(,"residues":[[18446744073709551616]])"),
       "invalid type: floating point `1.8446744073709552e19`, expected u32 at line 1 column 74"},
      {doc(R"(,"amino_acid_seq_ids":[2147483648])"),
       "invalid value: integer `2147483648`, expected i32 at line 1 column 73"},
      {doc(R"(,"amino_acid_seq_ids":[1.0])"),
       "invalid type: floating point `1.0`, expected i32 at line 1 column 66"},
      {doc(R"(,"amino_acid_seq_ids":[1e2])"),
       "invalid type: floating point `100.0`, expected i32 at line 1 column 66"},
      {R"({"topology":{"symbols":[],"geometry":[1e309]}})", "number out of range at line 1 column 43"},
      {R"({"topology":{"symbols":[],"geometry":[1e99999999999]}})",
       "number out of range at line 1 column 50"},
      {R"({"topology":{"symbols":[],"geometry":[01]}})", "invalid number at line 1 column 40"},
      {R"({"topology":{"symbols":[],"geometry":[1.]}})", "invalid number at line 1 column 41"},
      {R"({"topology":{"symbols":[],"geometry":[-x]}})", "invalid number at line 1 column 40"},
      {R"({"topology":{"symbols":[],"geometry":[1e+]}})", "invalid number at line 1 column 42"},
      {R"({"topology":{"symbols":[],"geometry":[1.)", "EOF while parsing a value at line 1 column 40"},
      {R"({"topology":{"symbols":[],"geometry":[1,]}})", "trailing comma at line 1 column 41"},
      {R"({"topology":{"symbols":[],"geometry":[1 2]}})", "expected `,` or `]` at line 1 column 41"},
      {R"({"topology":{"symbols":[],"geometry":[1)", "EOF while parsing a list at line 1 column 39"},
      {R"({"topology":{"symbols":[],"geometry":[1,)", "EOF while parsing a value at line 1 column 40"},
      {R"({"topology":{"symbols":[],"geometry":[],}})", "trailing comma at line 1 column 41"},
      {R"({"topology":{"symbols":[],"geometry":[] "x":1}})",
       "expected `,` or `}` at line 1 column 41"},
      {R"({"topology":{"symbols":[],"geometry":[],1:2}})", "key must be a string at line 1 column 41"},
      {R"({,})", "key must be a string at line 1 column 2"},
      {R"({"topology")", "EOF while parsing an object at line 1 column 11"},
      {R"({"topology" 1})", "expected `:` at line 1 column 13"},
      {R"({"topology":{"symbols":[],"geometry":[]})", "EOF while parsing an object at line 1 column 40"},
      {R"({"topology":{"symbols":[],"geometry":[]},)", "EOF while parsing a value at line 1 column 41"},
      {R"({"topology":{"geometry":[]}})", "missing field `symbols` at line 1 column 27"},
      {R"({"topology":{}})", "missing field `symbols` at line 1 column 14"},
      {R"({"topology":{"symbols":[]}})", "missing field `geometry` at line 1 column 26"},
      {R"({"topology":{"symbols":["C","Xe","he","hE"],"geometry":[]}})",
       "unknown variant `hE`, expected one of "},
      {R"({"topology":{"symbols":[null],"geometry":[]}})", "expected value at line 1 column 25"},
      {R"({"topology":{"symbols":[{"Fe":1}],"geometry":[]}})",
       "invalid type: integer `1`, expected unit at line 1 column 31"},
      {R"({"topology":{"symbols":[{"Fe":null,"C":null}],"geometry":[]}})",
       "expected value at line 1 column 34"},
      {R"({"topology":{"symbols":[{}],"geometry":[]}})", "expected value at line 1 column 26"},
      {R"({"topology":{"symbols":[{1:null}],"geometry":[]}})",
       "invalid type: integer `1`, expected variant identifier at line 1 column 26"},
      {R"({"topology":{"version":"V2","symbols":[],"geometry":[]}})",
       "unknown variant `V2`, expected `V0` or `V1` at line 1 column 27"},
      {doc(R"(,"binding_site_interactions":[{"kind":null}])"), "expected value at line 1 column 79"},
      {doc(R"(,"subunits":[["a"]])"),
       "invalid type: string \"a\", expected u32 at line 1 column 57"},
      {doc(R"(,"residue_seq":[1])"), "invalid type: integer `1`, expected a string at line 1 column 57"},
      {doc(R"(,"residue_seq":["a)"), "EOF while parsing a string at line 1 column 59"},
      {doc("\n,\"residue_seq\":[\"a\nb\"]"),
       "control character (\\u0000-\\u001F) found while parsing a string at line 3 column 0"},
      {doc(R"(,"residue_seq":["\x"])"), "invalid escape at line 1 column 59"},
      {doc(R"(,"residue_seq":["\u12G4"])"), "invalid escape at line 1 column 63"},
      {doc(R"(,"residue_seq":["\u12)"), "EOF while parsing a string at line 1 column 62"},
      {doc(R"(,"residue_seq":["\udc00"])"),
       "lone leading surrogate in hex escape at line 1 column 63"},
      {doc(R"(,"residue_seq":["\ud800\u0041"])"),
       "lone leading surrogate in hex escape at line 1 column 69"},
      {doc(R"(,"residue_seq":["\ud800x"])"), "unexpected end of hex escape at line 1 column 64"},
      {doc(R"(,"residue_seq":["\ud800\n"])"), "unexpected end of hex escape at line 1 column 65"},
      {doc(R"(,"residue_labels":[{"a":1}])"),
       "invalid type: map, expected tuple struct Label at line 1 column 59"},
      {doc(R"(,"residue_labels":[[1,"a",2]])"), "trailing characters at line 1 column 67"},
      {doc(R"(,"residue_labels":[[1,"a",]])"), "trailing comma at line 1 column 67"},
      {doc(R"(,"pockets":[{"centroid":[],"score":null}])"),
       "invalid type: null, expected f32 at line 1 column 79"},
      {doc(R"(,"pockets":[[[],1,[],[]]])"),
       "invalid length 4, expected struct Pocket with 5 elements at line 1 column 64"},
      // Skipped values are checked for syntax only, at any depth.
      {doc(R"(,"x":[[[[{"a":[1,{"b":tru}]}]]]])"), "expected ident at line 1 column 66"},
      {doc(R"(,"x":[1,])"), "expected value at line 1 column 49"},
      {doc(R"(,"x":{"a":1,})"), "key must be a string at line 1 column 53"},
      {doc(R"(,"x":[1 2])"), "expected `,` or `]` at line 1 column 49"},
      {doc(R"(,"x":1e)"), "invalid number at line 1 column 48"},
      {doc(R"(,"x":1e99999999999999)"), "no error"},
      {doc(R"(,"x":"\ud800")"), "no error"},
      {doc("\n,\"x\":\"a\nb\""), "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 7"},
      {doc(R"(,"x":[)"), "expected value at line 1 column 47"},
      {std::string(kEmpty, 40) + R"(,"x":[)", "EOF while parsing a list at line 1 column 46"},
      {std::string(kEmpty, 40) + R"(,"x":[1)", "EOF while parsing a list at line 1 column 47"},
      {std::string(kEmpty, 40) + R"(,"x":{"a")", "EOF while parsing an object at line 1 column 49"},
  };
  // Each case is a whole document. The reader stops at its first error, so every case needs
  // exactly one fault that comes before any other problem in it.
  for (const Case& c : cases) {
    std::string got = read_error(c.text);
    // The unknown-element message lists every accepted spelling, so only its start is compared
    // here; the next test checks the full list.
    if (c.error.ends_with("expected one of ")) {
      EXPECT_TRUE(got.starts_with(c.error)) << c.text << "\n" << got;
    } else {
      EXPECT_EQ(got, c.error) << c.text;
    }
  }
}

TEST(JsonReader, UnknownElementListsEverySpelling) {
  // Column 42 is the closing quote of "hE", the last byte of the string that was refused.
  std::string got = read_error(R"({"topology":{"symbols":["C","Xe","he","hE"],"geometry":[]}})");
  std::string head = "unknown variant `hE`, expected one of `H`, `h`, `HE`, `He`, `he`, `LI`, `Li`, `li`, `BE`, "
                     "`Be`, `be`, `B`, `b`, `C`, `c`, ";
  // The head shows that one-letter symbols are accepted in two spellings and two-letter symbols in
  // three.
  EXPECT_TRUE(got.starts_with(head)) << got.substr(0, 200);
  EXPECT_TRUE(got.ends_with("`TS`, `Ts`, `ts`, `OG`, `Og`, `og` at line 1 column 42")) << got;
  std::size_t ticks = 0;
  for (char ch : got) ticks += ch == '`';
  // Two ticks come from `hE`, and each listed spelling adds two. The 340 spellings are 14
  // one-letter symbols times 2 plus 104 two-letter symbols times 3, which is 28 + 312.
  EXPECT_EQ(ticks, 2u + 340u * 2u);
}

// Both forms are fed through `from_json`, and the canonical `to_json` output is compared, so one
// expected string checks what was read and what was dropped.
TEST(JsonReader, AcceptedForms) {
  // Object and array forms, escaped keys, one-key enumerations, unknown keys, null for absent.
  Conformer a = Conformer::from_json(
      " {\"\\u0074opology\" : {\"symbols\":[\"C\",\"cl\",{\"Fe\":null}],\"geometry\":[1,-2.5,3e0,4,5,6,7,8,9],"
      "\"version\":{\"V1\":null},\"unknown\":[[{\"deep\":[1,2,{}]}],\"s\",null,true,-1.5e-3]},"
      "\"amino_acids\":null,\"residues\":[],\"pockets\":null} \r\n");
  // Writing normalises the input. It removes the escaped key, gives symbols their standard case,
  // writes whole floats with ".0", turns the object-form version into a string, and leaves out
  // nulls and unknown keys. An empty `residues` list is kept as `[]`.
  EXPECT_EQ(a.to_json(),
            R"({"topology":{"version":"V1","symbols":["C","Cl","Fe"],"geometry":[1.0,-2.5,3.0,4.0,5.0,)"
            R"(6.0,7.0,8.0,9.0]},"residues":[]})");
  // Array form: the topology here is a 16-element list whose fifth slot is connectivity, and the
  // conformer is a 14-element list whose first slot is the topology.
  Conformer b = Conformer::from_json(
      R"([[null,["C"],[0,0,0],null,[[0,0,4]],null,null,null,null,null,null,null,null,null,null,null],)"
      R"(null,null,null,null,null,null,null,null,null,null,null,null,null])");
  EXPECT_EQ(b.to_json(), R"({"topology":{"symbols":["C"],"geometry":[0.0,0.0,0.0],"connectivity":[[0,0,4]]}})");
  // A 29-character prefix followed by twelve 5-character slots, each overwritten with ",null",
  // gives 13 elements. The closing bracket at column 29 + 60 + 1 = 90 is where the short length is
  // reported.
  std::string thirteen = R"([{"symbols":[],"geometry":[]})" + std::string(12 * 5, ' ') + "]";
  for (int i = 0; i < 12; ++i) thirteen.replace(29 + 5 * i, 5, ",null");
  EXPECT_EQ(read_error(thirteen),
            "invalid length 13, expected struct Conformer with 14 elements at line 1 column 90");
  // Dropping the bracket and appending ",null,1]" gives 14 valid elements ending at column 94,
  // then a comma at 95; the 1 at column 96 is reported as a trailing character.
  std::string fifteen = thirteen.substr(0, thirteen.size() - 1) + ",null,1]";
  EXPECT_EQ(read_error(fifteen), "trailing characters at line 1 column 96");
}

TEST(JsonReader, NumbersFollowTheSignificandAlgorithm) {
  // Seventeen numbers chosen to sit on rounding and range edges: integer forms too long for 64
  // bits, values that underflow, and values just above the largest float that still round to it.
  Conformer c = Conformer::from_json(
      R"({"topology":{"symbols":[],"geometry":[3.4028235e38,1e-50,-0,-0.0,0.1,1e-400,)"
      R"(18446744073709551615.5,123456789012345678901234567890,4294967296,-9223372036854775808,)"
      R"(1.00000000000000000000000000001,2.5E+3,-3.4028235e38,3.402823567e38,)"
      R"(340282346638528859811704183484516925440,1e-45,-1e-50]}})");
  const auto& g = c.topology.geometry;
  ASSERT_EQ(g.size(), 17u);
  EXPECT_EQ(g[0], std::numeric_limits<float>::max());
  // Underflow is not an error: 1e-50 and 1e-400 become zero, while numbers too large for a float
  // are refused, as the next test shows.
  EXPECT_EQ(g[1], 0.0f);
  EXPECT_TRUE(std::signbit(g[2]) && g[2] == 0.0f);
  EXPECT_TRUE(std::signbit(g[3]));
  EXPECT_EQ(g[4], 0.1f);
  EXPECT_EQ(g[5], 0.0f);
  // 18446744073709551615.5 has no exact float and rounds to 2^64, which is the same float as the
  // integer literal it is compared with.
  EXPECT_EQ(g[6], 18446744073709551615.0f);
  EXPECT_EQ(g[7], 1.2345679e29f);
  EXPECT_EQ(g[8], 4294967296.0f);
  EXPECT_EQ(g[9], -9223372036854775808.0f);
  EXPECT_EQ(g[10], 1.0f);
  EXPECT_EQ(g[11], 2500.0f);
  // The edges of the float range: the largest float, what rounds to it, and what underflows.
  EXPECT_EQ(g[12], -std::numeric_limits<float>::max());
  // 3.402823567e38 is above the largest float but closer to it than to the overflow point, so it
  // is accepted and rounded down; 3.4028236e38 in the next test is refused.
  EXPECT_EQ(g[13], std::numeric_limits<float>::max());
  EXPECT_EQ(g[14], std::numeric_limits<float>::max());
  // 1e-45 rounds to the smallest subnormal float rather than to zero.
  EXPECT_EQ(g[15], std::numeric_limits<float>::denorm_min());
  EXPECT_TRUE(std::signbit(g[16]) && g[16] == 0.0f);
  // The first 38 characters are `{"topology":{"symbols":[],"geometry":[`. The next 28 are 13 + 4 +
  // 5 + 5 characters of numbers and commas, plus the "0" that starts "0.1", showing that zero is
  // written as 0.0 and negative zero as -0.0.
  EXPECT_EQ(c.to_json().substr(38, 28), "3.4028235e38,0.0,-0.0,-0.0,0");
}

// A number beyond the float range is refused where it is read, by every road and in every
// float field, as a number beyond the double range is: the message names its last byte.
TEST(JsonReader, FloatsBeyondTheFloatRange) {
  // The prefix is 38 characters long, so the first element starts at column 39 and "1e39" ends at
  // column 42.
  const std::string geometry = R"({"topology":{"symbols":[],"geometry":[)";
  std::string long_list;
  // 2100 copies of "0," add 4200 characters, so the refused "1e39" ends at 38 + 4200 + 4 = 4242.
  for (int i = 0; i < 2100; ++i) long_list += "0,";
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      // The first element takes the general road, later compact ones the short road first.
      {geometry + "1e39]}}", "number out of range at line 1 column 42"},
      {geometry + "-1e39]}}", "number out of range at line 1 column 43"},
      {geometry + "1e400]}}", "number out of range at line 1 column 43"},
      {geometry + "0,1e39]}}", "number out of range at line 1 column 44"},
      {geometry + "0,1000000000000000000000000000000000000000]}}",
       "number out of range at line 1 column 80"},
      {geometry + "3.4028236e38]}}", "number out of range at line 1 column 50"},
      {geometry + "0,-3.4028236e38]}}", "number out of range at line 1 column 53"},
      {geometry + long_list + "1e39]}}", "number out of range at line 1 column 4242"},
      {"{\"topology\":{\"symbols\":[],\n\"geometry\":[0,\n  1e39]}}",
       "number out of range at line 3 column 6"},
      {R"({"topology":{"symbols":[],"geometry":[],"velocities":[ 0 , -1e39 ]}})",
       "number out of range at line 1 column 64"},
      {R"({"topology":{"symbols":[],"geometry":[],"partial_charges":[0.5,1e39]}})",
       "number out of range at line 1 column 67"},
      {R"({"topology":{"symbols":[],"geometry":[],"fragment_partial_charges":[-1e39]}})",
       "number out of range at line 1 column 73"},
      {R"({"topology":[null,[],[0,0,1e39],null,null,null,null,null,null,null,null,null,null,)"
       R"(null,null,null]})",
       "number out of range at line 1 column 30"},
      {doc(R"(,"binding_site_interactions":[{"kind":"Unknown","ligand_residue_idx":0,)"
           R"("ligand_xyz":[1e39]}])"),
       "number out of range at line 1 column 129"},
      {doc(R"(,"binding_site_interactions":[["Unknown",0,null,null,0,null,[0,0,-1e39],)"
           R"(false,false,false,null]])"),
       "number out of range at line 1 column 110"},
      {doc(R"(,"pockets":[{"centroid":[1e39],"score":0}])"), "number out of range at line 1 column 69"},
      {doc(R"(,"pockets":[{"score":-1e39}])"), "number out of range at line 1 column 66"},
      {doc(R"(,"pockets":[[[],1e39,[],[],[]]])"), "number out of range at line 1 column 60"},
      {doc(R"(,"pockets":[{"alpha_cluster":[{"coord":[0,1e39]}]}])"),
       "number out of range at line 1 column 86"},
      {doc(R"(,"pockets":[{"alpha_cluster":[[[],false,1e39]]}])"),
       "number out of range at line 1 column 84"},
      {doc(R"(,"pockets":[{"beta_cluster":[{"score":-1e39}]}])"),
       "number out of range at line 1 column 83"},
      {doc(R"(,"pockets":[{"beta_cluster":[[[],true,1e39,null]]}])"),
       "number out of range at line 1 column 82"},
  };
  // The text is cut to 120 characters in failure output because one document holds the
  // 4200-character list.
  for (const Case& c : cases) EXPECT_EQ(read_error(c.text), c.error) << c.text.substr(0, 120);
}

TEST(JsonReader, IntegerRanges) {
  // These are the exact limits of u32 and i32. The unknown key "topology2" is skipped rather than
  // taken for a second topology, so no duplicate-field error is raised.
  Conformer c = Conformer::from_json(
      doc(R"(,"residues":[[4294967295,0]],"amino_acid_seq_ids":[-2147483648,2147483647],)"
          R"("topology2":1)"));
  EXPECT_EQ((*c.residues)[0][0], 4294967295u);
  EXPECT_EQ((*c.amino_acid_seq_ids)[0], INT32_MIN);
  // A present but empty list stays set and empty, not absent, which tells it apart from the null
  // case below.
  Conformer d = Conformer::from_json(doc(R"(,"residues":[],"x":0)"));
  EXPECT_TRUE(d.residues && d.residues->empty());
  // 256 is one past the u8 limit; column 70 is its last digit.
  EXPECT_EQ(read_error(R"({"topology":{"symbols":[],"geometry":[],"fragment_multiplicities":[256]}})"),
            "invalid value: integer `256`, expected u8 at line 1 column 70");
}

TEST(JsonReader, StringsDecodeEscapes) {
  Conformer c = Conformer::from_json(
      doc(R"(,"residue_seq":["a\"\\\/\b\f\n\r\t\u00e9\uD83D\uDE00\u0000z","plain é"])"));
  EXPECT_EQ((*c.residue_seq)[0], std::string("a\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80", 15) + std::string(1, '\0') + "z");
  EXPECT_EQ((*c.residue_seq)[1], "plain \xc3\xa9");
  // The first `residue_seq` has the wrong type, and parsing stops there, so neither the duplicate
  // key nor the raw control character after it is ever reported.
  EXPECT_EQ(read_error(doc(R"(,"residue_seq":1,"residue_seq":[]),"
                       R"("residue_seq":["\t\u0001é"])")),
            "invalid type: integer `1`, expected a sequence at line 1 column 56");
  EXPECT_EQ(read_error(doc(R"(,"residue_seq_ids":["a\t\"\\\u0001\u007fé\u0300"])")),
            "invalid type: string \"a\\t\\\"\\\\\\u{1}\\u{7f}é\\u{300}\", expected i32 at line 1 column 89");
}

// A field given as null still counts as seen, so repeating it is a duplicate error; a single null
// leaves the field absent.
TEST(JsonReader, NullCountsAsSeen) {
  EXPECT_EQ(read_error(doc(R"(,"residues":null,"residues":[])")),
            "duplicate field `residues` at line 1 column 67");
  Conformer c = Conformer::from_json(doc(R"(,"residues":null)"));
  EXPECT_FALSE(c.residues);
}

TEST(JsonReader, DeepUnknownValuesDoNotRecurse) {
  // 200000 nested lists under an unknown key; per the test name, skipping them must not recurse
  // once per level.
  std::string deep(200000, '[');
  deep += std::string(200000, ']');
  Conformer c = Conformer::from_json(doc(",\"deep\":" + deep));
  EXPECT_EQ(c.to_json(), kEmpty);
  std::string open(100000, '{');
  // An unclosed brace chain fails on its second brace, where a key is expected. Only the message
  // text is compared, not its position.
  EXPECT_EQ(read_error(doc(",\"deep\":" + open)).substr(0, 20), "key must be a string");
}

TEST(MissingAtomStrictness, ReadsTheQuotedArgument) {
  EXPECT_EQ(MissingAtomStrictness::from_json("\"Heavy\""), MissingAtomStrictness::Heavy);
  EXPECT_EQ(MissingAtomStrictness::from_json("\"\\u0041ll\""), MissingAtomStrictness::All);
  // The one-key object form with surrounding whitespace is accepted here too, as it is for other
  // enumerations.
  EXPECT_EQ(MissingAtomStrictness::from_json(" {\"None\" : null} "), MissingAtomStrictness::None);
  struct Case {
    const char* argument;
    const char* error;
  } cases[] = {
      {"heavy", "unknown variant `heavy`, expected one of `None`, `Heavy`, `All` at line 1 column 7"},
      {"Heavy ", "unknown variant `Heavy `, expected one of `None`, `Heavy`, `All` at line 1 column 8"},
      {"Heavy\n",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"Heavy\"", "trailing characters at line 1 column 8"},
      {"", "unknown variant ``, expected one of `None`, `Heavy`, `All` at line 1 column 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(strictness_error(c.argument), c.error) << c.argument;
}

// Documents built at random: write, read, write again gives the same text.
TEST(JsonRoundTrip, GeneratedDocuments) {
  // A fixed seed makes every run build the same 300 documents.
  std::mt19937 rng(12345);
  auto coin = [&] { return rng() % 2 == 0; };
  auto small = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  auto some_float = [&] {
    switch (small(6)) {
      // Each of the six branches covers a different kind of float: both zeros, short decimals,
      // random bit patterns, exact powers of two and large magnitudes.
      case 0: return 0.0f;
      case 1: return -0.0f;
      case 2: return static_cast<float>(static_cast<int>(rng()) % 100000) / 1000.0f;
      case 3: {
        std::uint32_t bits = static_cast<std::uint32_t>(rng());
        float f;
        // Random bits can form NaN or infinity, which JSON numbers cannot hold and which would
        // break the equality check; those are replaced by 1.0.
        std::memcpy(&f, &bits, 4);
        return std::isfinite(f) ? f : 1.0f;
      }
      // Powers of two from 2^-140 to 2^109, so some fall below the smallest normal float (2^-126)
      // and test subnormal output.
      case 4: return std::ldexp(1.0f, static_cast<int>(small(250)) - 140);
      default: return static_cast<float>(rng()) * 1e6f;
    }
  };
  auto text = [&] {
    std::string s;
    unsigned n = small(6);
    for (unsigned i = 0; i < n; ++i) {
      // The pieces include a quote, a backslash, a tab, a control byte, and two- and four-byte
      // UTF-8 sequences, so the writer must escape some and pass the others through for the text
      // to read back.
      const char* pieces[] = {"a", "Z", "\"", "\\", "\t", "\x01", "\xc3\xa9", "/", " ", "\xf0\x9f\x98\x80"};
      s += pieces[small(10)];
    }
    return s;
  };
  auto indices = [&] {
    IndexList l(small(4));
    for (auto& v : l) v = static_cast<std::uint32_t>(rng());
    return l;
  };
  for (int round = 0; round < 300; ++round) {
    Conformer c;
    Topology& t = c.topology;
    if (coin()) t.version = coin() ? TopologyVersion::V0 : TopologyVersion::V1;
    unsigned n = small(5);
    // Only atomic numbers 1 to 118 are drawn, and the optional from `from_atomic_number` is
    // dereferenced.
    for (unsigned i = 0; i < n; ++i) t.symbols.push_back(*Element::from_atomic_number(1 + small(118)));
    // Geometry is kept at three values per atom. The other lists below have independent random
    // sizes and contents, so reading back must not cross-check them against the atom count.
    for (unsigned i = 0; i < 3 * n; ++i) t.geometry.push_back(some_float());
    if (coin()) t.velocities.emplace(small(3), some_float());
    if (coin()) {
      t.connectivity.emplace();
      for (unsigned i = small(3); i > 0; --i)
        t.connectivity->push_back({static_cast<std::uint32_t>(rng()), small(10), static_cast<std::uint8_t>(rng())});
    }
    if (coin()) t.formal_charges.emplace(n, static_cast<std::int32_t>(rng()));
    if (coin()) t.atom_charges.emplace(small(3), -5);
    if (coin()) t.partial_charges.emplace(n, some_float());
    if (coin()) t.labels.emplace(n, text());
    if (coin()) t.atom_labels.emplace(1, text());
    if (coin()) t.fragments.emplace(small(3), indices());
    // INT32_MIN here and 255 below are the edge values for the i32 and u8 fields.
    if (coin()) t.fragment_formal_charges.emplace(small(3), INT32_MIN);
    if (coin()) t.fragment_charges.emplace();
    if (coin()) t.fragment_partial_charges.emplace(2, some_float());
    if (coin()) t.fragment_multiplicities.emplace(2, static_cast<std::uint8_t>(255));
    if (coin()) t.alts.emplace(small(3), Alt{small(100), indices()});
    if (coin()) c.amino_acids.emplace(small(3), indices());
    if (coin()) c.amino_acid_seq.emplace(small(3), static_cast<AminoAcid::Value>(small(37)));
    if (coin()) c.amino_acid_seq_ids.emplace(small(3), -static_cast<std::int32_t>(small(1000)));
    if (coin()) c.amino_acid_insertion_codes.emplace(small(3), text());
    if (coin()) c.amino_acid_labels.emplace(small(3), Label{static_cast<std::uint32_t>(rng()), text()});
    if (coin()) c.residues.emplace(small(3), indices());
    if (coin()) c.residue_seq.emplace(small(3), text());
    if (coin()) c.residue_seq_ids.emplace(small(3), 7);
    if (coin()) c.residue_insertion_codes.emplace(small(3), text());
    if (coin()) c.residue_labels.emplace(small(3), Label{1, text()});
    if (coin()) c.subunits.emplace(small(3), indices());
    if (coin()) {
      BindingSiteInteraction b;
      b.kind = static_cast<BindingSiteInteractionKind>(small(9));
      if (coin()) b.ligand_atom_idx = static_cast<std::uint32_t>(rng());
      if (coin()) b.ligand_xyz.emplace(3, some_float());
      if (coin()) b.receptor_xyz.emplace();
      b.receptor_is_charged = coin();
      if (coin()) b.pi_stack_kind = coin() ? PiStackKind::P : PiStackKind::T;
      c.binding_site_interactions.emplace(small(3), b);
    }
    if (coin()) {
      Pocket p;
      p.score = some_float();
      p.alpha_cluster.push_back({{some_float()}, coin(), some_float()});
      PocketBetaAtom beta;
      if (coin()) beta.score = some_float();
      // The last symbol in the element list, to round-trip the far end of the spelling table.
      if (coin()) beta.probe_type = Element::Og;
      p.beta_cluster.push_back(beta);
      p.lining_atoms.push_back({-3, text()});
      c.pockets.emplace(small(3), p);
    }
    // Writing after reading must reproduce the first text byte for byte, so the writer's output is
    // exactly what the reader accepts.
    std::string first = c.to_json();
    Conformer back = Conformer::from_json(first);
    EXPECT_EQ(back.to_json(), first);
    // Value equality too, except where NaN-free floats compare equal anyway.
    EXPECT_TRUE(back == c) << first;
  }
}

}  // namespace
}  // namespace vyr

namespace vyr {
namespace {

// The second element of a list is read by the short road when it is compact; the first never
// is. Both must give the same value or the same message, shifted by the first element.
TEST(JsonReader, ShortRoadAgreesWithTheGeneralOne) {
  struct Case {
    const char* key;
    const char* first;
    std::vector<const char*> items;
  } cases[] = {
      {"geometry", "1", {"0", "-0", "12.345", "-7.5", "1e3", "0.0000001", "01", "1.", "-", "99999999999999999999.5",
                         "18446744073709551616", "-9223372036854775808", "-9223372036854775809", "\"x\"", "null",
                         "1234567890123456789", "12345678901234567890", "0.1234567890123456789012",
                         "3.4028235e38", "1e39", "-1e39", "1000000000000000000000000000000000000000"}},
      {"formal_charges", "1", {"0", "-0", "-1", "2147483647", "2147483648", "-2147483648", "-2147483649", "1.5",
                               "007", "true", "-x"}},
      {"fragment_multiplicities", "1", {"0", "255", "256", "-1", "1e0", "[]"}},
      {"connectivity", "[0,1,1]", {"[0,1,2]", "[0,1]", "[0,1,256]", "[0, 1, 2]", "[0,1,2,3]", "[4294967296,0,1]",
                                   "{}", "[-1,0,0]", "[0,1,1"}},
      {"labels", "\"a\"", {"\"CA\"", "\"\"", "\"a\\\"b\"", "\"\\u0041\"", "\"tab\there\"", "1", "\"unterminated"}},
      {"symbols", "\"C\"", {"\"N\"", "\"Cl\"", "\"cl\"", "\"CL\"", "\"cL\"", "\"X\"", "\"\"", "\"\\u0043\"",
                            "{\"Fe\":null}", "\"Fe \"", "null", "\"\"\""}},
  };
  // Each item is read as the second element of a list twice: after "," and after ", ". The comment
  // below ties these to the short and general roads.
  for (const Case& c : cases) {
    for (const char* item : c.items) {
      // Most keys are appended after the required "symbols" and "geometry". Those two are instead
      // given as the list itself in `text`, because a second copy of a required key would be a
      // duplicate error.
      std::string head = std::string(R"({"topology":{"symbols":[],"geometry":[],")") + c.key + "\":[";
      // Duplicate keys would be refused, so the lists stand alone in their topology.
      auto text = [&](const std::string& list) {
        std::string t = head + list + "]}}";
        if (std::string(c.key) == "symbols") t = R"({"topology":{"geometry":[],"symbols":[)" + list + "]}}";
        if (std::string(c.key) == "geometry") t = R"({"topology":{"symbols":[],"geometry":[)" + list + "]}}";
        return t;
      };
      // After ", " the element is read by the general road; after "," by the short one.
      auto outcome = [&](const std::string& separator) {
        try {
          // A successful parse is compared through its canonical `to_json` text, so equal values
          // compare equal however the item was spelled.
          return Conformer::from_json(text(std::string(c.first) + separator + item)).to_json();
        } catch (const JsonError& e) {
          // The ", " form puts the item one column further right. Subtracting each separator's
          // length aligns the two columns, so both roads must fail at the same byte with the same
          // bare message.
          return e.bare_message() + " @" + std::to_string(e.column() - separator.size());
        }
      };
      EXPECT_EQ(outcome(","), outcome(", ")) << c.key << " " << item;
    }
  }
}

}  // namespace
}  // namespace vyr
