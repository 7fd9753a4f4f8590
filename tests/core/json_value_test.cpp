/*
 * Tests the JSON value parser, and building a Conformer from a parsed value instead of from text.
 * The helpers parse_error and value_error turn a thrown JsonError into its message string, or
 * return "no error" on success, so each case table compares plain strings. The parser tests cover
 * value kinds, how numbers are classified, syntax errors with line and column positions, and the
 * nesting limit. The conformer tests check that the value path agrees with the text reader on
 * shared documents, how key order and repeated keys are handled, and the bare messages raised when
 * a parsed value has the wrong shape.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "json/json_error.h"
#include "json/value.h"
#include "model/conformer.h"

namespace vyr {
namespace {

// Returns the message of the JsonError thrown by parse_json_value, or "no error" when parsing
// succeeds; the parsed value is thrown away. Exceptions of any other type propagate and fail the
// test.
std::string parse_error(std::string_view text) {
  try {
    parse_json_value(text);
  } catch (const JsonError& e) {
    return e.message();
  }
  return "no error";
}

// The bare message of reading the parsed text as a conformer.
std::string value_error(std::string_view text) {
  // The parse sits outside the try, so a syntax error here fails the test instead of being
  // reported; only faults from reading the value as a conformer become messages.
  JsonValue value = parse_json_value(text);
  try {
    Conformer::from_json_value(std::move(value));
  } catch (const JsonError& e) {
    EXPECT_EQ(e.line(), 0u);
    return e.message();
  }
  return "no error";
}

TEST(JsonValue, ParsesKindsAndKeepsTheLastOfARepeatedKey) {
  // The input repeats "b", uses CRLF as whitespace, and has a two-byte key and the empty key. One
  // parse therefore covers key ordering, last-wins repeats and escape decoding.
  JsonValue v = parse_json_value(
      " {\"b\":1,\"a\":[true,null,-5,-0,1.5,\"x\\u00e9\\n\",{}],\"b\":\r\n2,\"\xc3\xa9\":0,"
      "\"z\":0,\"Z\":0,\"\":0} ");
  ASSERT_EQ(v.kind(), JsonValue::Kind::Object);
  std::vector<std::string> keys;
  // Members are collected in their stored order, so the list shows the object is kept sorted and
  // deduplicated: six distinct keys from seven members.
  for (const JsonMember& m : v.object()) keys.push_back(m.key);
  // Ascending byte order: the two-byte letter sorts after every ASCII key.
  EXPECT_EQ(keys, (std::vector<std::string>{"", "Z", "a", "b", "z", "\xc3\xa9"}));
  ASSERT_NE(v.find("b"), nullptr);
  // "b" was given 1 and then 2; only 2 remains, held as an unsigned integer.
  EXPECT_EQ(*v.find("b"), JsonValue(std::uint64_t{2}));
  EXPECT_EQ(v.find("c"), nullptr);

  const JsonValue::Array& a = v.find("a")->array();
  ASSERT_EQ(a.size(), 7u);
  EXPECT_EQ(a[0], JsonValue(true));
  EXPECT_TRUE(a[1].is_null());
  EXPECT_EQ(a[2], JsonValue(std::int64_t{-5}));
  ASSERT_EQ(a[3].kind(), JsonValue::Kind::Float);
  // "-0" becomes a Float, not an integer, so its sign survives; == treats it as equal to 0, and
  // only signbit tells them apart.
  EXPECT_TRUE(a[3].float_number() == 0 && std::signbit(a[3].float_number()));
  EXPECT_EQ(a[4], JsonValue(1.5));
  EXPECT_EQ(a[5], JsonValue(std::string("x\xc3\xa9\n")));
  EXPECT_EQ(a[6], JsonValue(JsonValue::Object{}));
}

// A non-negative integer stays uint64 and a negative one stays int64, until it leaves that range
// and falls back to double. 18446744073709551616 is one past UINT64_MAX, and -9223372036854775809
// is one below INT64_MIN. Any fraction or exponent gives a double even when the value is whole, as
// with "2.0" and "1e2". "1e-400" underflows to 0.0 without an error, unlike "1e400" below.
TEST(JsonValue, NumberKinds) {
  struct Case {
    const char* text;
    JsonValue value;
  } cases[] = {
      {"0", JsonValue(std::uint64_t{0})},
      {"18446744073709551615", JsonValue(std::uint64_t{18446744073709551615u})},
      {"18446744073709551616", JsonValue(18446744073709551616.0)},
      {"-1", JsonValue(std::int64_t{-1})},
      {"-9223372036854775808", JsonValue(std::int64_t{INT64_MIN})},
      {"-9223372036854775809", JsonValue(-9223372036854775809.0)},
      {"2.0", JsonValue(2.0)},
      {"1e2", JsonValue(100.0)},
      {"1e-400", JsonValue(0.0)},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_json_value(c.text), c.value) << c.text;
}

TEST(JsonValue, SyntaxErrorsWithPositions) {
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {" \n ", "EOF while parsing a value at line 2 column 1"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[1,2]]", "trailing characters at line 1 column 6"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
      {R"({"a")", "EOF while parsing an object at line 1 column 4"},
      {"[tru]", "expected ident at line 1 column 5"},
      {"nan", "expected ident at line 1 column 2"},
      {"+1", "expected value at line 1 column 1"},
      {"01", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"-x", "invalid number at line 1 column 2"},
      {"1e400", "number out of range at line 1 column 5"},
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {R"("\x")", "invalid escape at line 1 column 3"},
      {R"("\udc00")", "lone leading surrogate in hex escape at line 1 column 7"},
      {R"("\ud800x")", "unexpected end of hex escape at line 1 column 8"},
      {R"("abc)", "EOF while parsing a string at line 1 column 4"},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_error(c.text), c.error) << c.text;
}

// Depth 127 parses, and the 128th opening bracket is rejected at its own column, 128. In the last
// case the object opens depth 1, so the 127th `[` after the 5 characters of {"x": hits the limit
// at column 5 + 127 = 132.
TEST(JsonValue, NestingIsLimited) {
  // Builds depth opening brackets followed by the same number of closing ones.
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_EQ(parse_error(nested(127)), "no error");
  EXPECT_EQ(parse_error(nested(128)), "recursion limit exceeded at line 1 column 128");
  // Far deeper input stops at the same bracket instead of exhausting the stack.
  EXPECT_EQ(parse_error(std::string(1000000, '[')), "recursion limit exceeded at line 1 column 128");
  std::string objects;
  // Each {"a": prefix is 5 characters, so 127 of them end at column 635 and the extra `{` below
  // falls at column 636.
  for (int i = 0; i < 127; ++i) objects += "{\"a\":";
  EXPECT_EQ(parse_error(objects + "1" + std::string(127, '}')), "no error");
  EXPECT_EQ(parse_error(objects + "{}" + std::string(127, '}')),
            "recursion limit exceeded at line 1 column 636");
  // Unlike the text reader, the parse limits a conformer document's unknown values too.
  EXPECT_EQ(parse_error(R"({"x":)" + nested(127) + "}"),
            "recursion limit exceeded at line 1 column 132");
}

// Documents that both readers accept, in all the forms they share.
const char* const kDocuments[] = {
    R"({"topology":{"symbols":[],"geometry":[]}})",
    R"({"zz":{"deep":[[[{"q":null}]]]},"subunits":[[0,1]],"topology":{"geometry":[0,1,-0,3.4028235e38,)"
    R"(1.5e-7,4294967296,-3],"symbols":["c","HE",{"Fe":null}],"version":{"V0":null},)"
    R"("atom_charges":[-1,2147483647],"connectivity":[[0,1,255],[1,2,4]],"alts":[[0,[]]]},)"
    R"("amino_acid_seq":["GLY",{"UNK":null}],"amino_acid_labels":[[4294967295,"52A"]],)"
    R"("residue_insertion_codes":["","\u0041\t"],"residues":[]})",
    R"([[null,["C"],[0,0,0],null,null,null,null,null,null,null,null,null,null,null,null,null],)"
    R"(null,null,null,null,null,null,null,null,null,null,null,null,null])",
    R"({"topology":["V1",["O"],[1,2,3],[0.5],[],[0],null,[0.25],["O1"],null,[[0]],[0],null,)"
    R"([0.0],[255],null],"amino_acid_seq_ids":[-2147483648],"residue_seq":["HOH"]})",
    R"({"topology":{"symbols":[],"geometry":[]},"binding_site_interactions":[{"kind":)"
    R"("HydrogenBond","ligand_residue_idx":0,"ligand_atom_idx":null,"ligand_xyz":null,)"
    R"("receptor_amino_acid_idx":3,"receptor_atom_idx":17,"receptor_xyz":[1.5,-2.25,0.001],)"
    R"("receptor_is_donor":true,"receptor_is_charged":false,)"
    R"("receptor_is_positively_charged":false,"pi_stack_kind":{"T":null}},)"
    R"(["PiStack",1,2,[0],4,null,null,false,true,true,"P"]],"pockets":[{"centroid":[1,2,3],)"
    R"("score":0.5,"alpha_cluster":[{"coord":[1],"occupied":false,"score":1e-7}],)"
    R"("beta_cluster":[{"coord":[],"occupied":true,"score":null,"probe_type":"og"},)"
    R"([[0],false,2,null]],"lining_atoms":[{"amino_acid_seq_id":-4,"label":"CA"},[5,"N"]]}]})",
};

// For each shared document, the conformer built from the parsed value must equal the text reader's
// result. The documents mix object and positional array forms, enum names written as strings or as
// single-key maps, unknown keys such as "zz", and boundary numbers such as 3.4028235e38 and
// 4294967296.
TEST(ConformerFromJsonValue, AgreesWithTheTextReader) {
  for (const char* text : kDocuments) {
    Conformer expected = Conformer::from_json(text);
    Conformer got = Conformer::from_json_value(parse_json_value(text));
    EXPECT_EQ(got, expected) << text;
    // Byte-equal output also tells negative zero from zero.
    EXPECT_EQ(got.to_json(), expected.to_json()) << text;
  }
}

// Only topology with symbols and geometry is required. Integer geometry is widened to floats and
// printed as 0.0, and absent optional fields stay empty and are left out of the output.
TEST(ConformerFromJsonValue, SmallestDocumentAndDefaults) {
  Conformer c =
      Conformer::from_json_value(parse_json_value(R"({"topology":{"symbols":["C"],"geometry":[0,1,2]}})"));
  EXPECT_EQ(c.to_json(), R"({"topology":{"symbols":["C"],"geometry":[0.0,1.0,2.0]}})");
  EXPECT_FALSE(c.topology.version);
  EXPECT_FALSE(c.amino_acids);
}

// Members reach the conformer reader already sorted and deduplicated, so fields are read in the
// byte order of their keys and the first fault in that order is reported. For example,
// "amino_acids" sorts before "residues", so the 7 is reported, not the 5.
TEST(ConformerFromJsonValue, KeysAreReadInByteOrderAndTheLastRepeatWins) {
  // The text reader refuses the repeated key; here only the last value is left to read.
  EXPECT_EQ(value_error(R"({"topology":1,"topology":{"symbols":[],"geometry":[]}})"), "no error");
  EXPECT_EQ(value_error(R"({"topology":{"symbols":[],"geometry":[]},"topology":1})"),
            "invalid type: integer `1`, expected struct Topology");
  // "geometry" sorts before "symbols", so its fault is the one reported.
  EXPECT_EQ(value_error(R"({"topology":{"symbols":5,"geometry":true}})"),
            "invalid type: boolean `true`, expected a sequence");
  EXPECT_EQ(value_error(R"({"residues":5,"amino_acids":7,"topology":{"symbols":[],"geometry":[]}})"),
            "invalid type: integer `7`, expected a sequence");
}

// Builds a minimal valid conformer with one carbon atom at the origin. topology_tail is spliced
// inside the topology object and tail at the top level, so each case changes just one field.
std::string with_topology(const std::string& topology_tail, const std::string& tail = "") {
  return R"({"topology":{"symbols":["C"],"geometry":[0,0,0])" + topology_tail + "}" + tail + "}";
}

TEST(ConformerFromJsonValue, BareMessages) {
  // These pad the positional form after the topology. Topology plus 13 nulls gives the 14 elements
  // the Conformer takes, 12 nulls leave it one short, and any 15th element is rejected.
  std::string nulls12, nulls13;
  for (int i = 0; i < 12; ++i) nulls12 += ",null";
  nulls13 = nulls12 + ",null";
  const std::string topology = R"({"symbols":[],"geometry":[]})";
  // Opens a pocket whose other required fields are present, so each case supplies only the
  // alpha_cluster value and closes the pocket.
  const std::string pocket_head = R"(,"pockets":[{"centroid":[],"score":0,"beta_cluster":[],)"
                                  R"("lining_atoms":[],"alpha_cluster":)";
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {R"({"topology":{"symbols":["C"],"geometry":[null,0.0,0.0]}})",
       "invalid type: null, expected f32"},
      {"{\"amino_acids\":[]}", "missing field `topology`"},
      {"{\"topology\":{\"geometry\":[]}}", "missing field `symbols`"},
      {"{\"topology\":{\"symbols\":[]}}", "missing field `geometry`"},
      {"[]", "invalid length 0, expected struct Conformer with 14 elements"},
      {"[" + topology + nulls12 + "]", "invalid length 13, expected struct Conformer with 14 elements"},
      {"[" + topology + nulls13 + ",{\"x\":[1,2]}]", "invalid length 15, expected fewer elements in array"},
      {"[" + topology + nulls13 + "]", "no error"},
      {"null", "invalid type: null, expected struct Conformer"},
      {"\"a\\tb\"", "invalid type: string \"a\\tb\", expected struct Conformer"},
      {"{\"topology\":[]}", "invalid length 0, expected struct Topology with 16 elements"},
      {with_topology(R"(,"connectivity":[[0,1]])"),
       "invalid length 2, expected tuple struct Bond with 3 elements"},
      {with_topology(R"(,"connectivity":[[0,1,2,3]])"),
       "invalid length 4, expected fewer elements in array"},
      {with_topology(R"(,"connectivity":[[0,1,256]])"), "invalid value: integer `256`, expected u8"},
      {with_topology(R"(,"connectivity":[[0,-1,1]])"), "invalid value: integer `-1`, expected u32"},
      {with_topology(R"(,"connectivity":[{"a":0}])"), "invalid type: map, expected tuple struct Bond"},
      {with_topology(R"(,"alts":[[0,5]])"), "invalid type: integer `5`, expected a sequence"},
      {with_topology(R"(,"version":{"V0":null})"), "no error"},
      {with_topology(R"(,"version":null)"), "no error"},
      {with_topology(R"(,"version":{"V0":1})"), "invalid type: integer `1`, expected unit"},
      {with_topology(R"(,"version":{})"), "invalid value: map, expected map with a single key"},
      {with_topology(R"(,"version":{"V0":null,"V1":null})"),
       "invalid value: map, expected map with a single key"},
      // The name is looked up before the value is.
      {with_topology(R"(,"version":{"V2":1})"), "unknown variant `V2`, expected `V0` or `V1`"},
      {with_topology(R"(,"version":5)"), "invalid type: integer `5`, expected string or map"},
      {with_topology(R"(,"version":[])"), "invalid type: sequence, expected string or map"},
      {with_topology(R"(,"formal_charges":[-0])"), "invalid type: floating point `-0.0`, expected i32"},
      {with_topology(R"(,"formal_charges":[2147483648])"),
       "invalid value: integer `2147483648`, expected i32"},
      {with_topology(R"(,"formal_charges":[-2147483649])"),
       "invalid value: integer `-2147483649`, expected i32"},
      {with_topology(R"(,"fragments":[[18446744073709551616]])"),
       "invalid type: floating point `1.8446744073709552e19`, expected u32"},
      {with_topology(R"(,"fragment_multiplicities":[1.0])"),
       "invalid type: floating point `1.0`, expected u8"},
      {with_topology(R"(,"labels":["a",false])"), "invalid type: boolean `false`, expected a string"},
      {with_topology(R"(,"velocities":["1"])"), "invalid type: string \"1\", expected f32"},
      // Finite as a double, beyond the float range.
      {R"({"topology":{"symbols":["C"],"geometry":[0,0,1e39]}})", "number out of range"},
      {with_topology(R"(,"velocities":[-1e39])"), "number out of range"},
      {with_topology(R"(,"partial_charges":[1000000000000000000000000000000000000000])"),
       "number out of range"},
      {with_topology("", R"(,"pockets":[[[],3.4028236e38,[],[],[]]])"), "number out of range"},
      {with_topology(R"(,"velocities":[3.4028235e38,-3.402823567e38,1e-50])"), "no error"},
      {with_topology("", R"(,"amino_acid_seq":["gly"])"),
       "unknown variant `gly`, expected one of `GLY`, `ALA`, `VAL`, `LEU`, `ILE`, `PRO`, `SER`, "
       "`THR`, `ASN`, `GLN`, `CYS`, `CYD`, `CYX`, `MET`, `PHE`, `TYR`, `TYD`, `TRP`, `ASP`, "
       "`ASH`, `GLU`, `GLH`, `HIS`, `HIN`, `HID`, `HIE`, `HIP`, `LYS`, `LYD`, `LYN`, `ARG`, "
       "`ARN`, `HYP`, `ACE`, `NME`, `NMA`, `UNK`"},
      {with_topology("", R"(,"amino_acid_seq":[null])"),
       "invalid type: null, expected string or map"},
      {with_topology("", R"(,"binding_site_interactions":[{"kind":null}])"),
       "invalid type: null, expected string or map"},
      {with_topology("", R"(,"binding_site_interactions":[{"kind":"Unknown"}])"),
       "missing field `ligand_residue_idx`"},
      {with_topology("", R"(,"binding_site_interactions":[{"ligand_residue_idx":2.0}])"),
       "invalid type: floating point `2.0`, expected u32"},
      {with_topology("", R"(,"binding_site_interactions":[["Unknown",4294967296]])"),
       "invalid value: integer `4294967296`, expected u32"},
      {with_topology("", R"(,"binding_site_interactions":[["Unknown",0,null,null,0,null,null,)"
                         R"(true,false,"no"]])"),
       "invalid type: string \"no\", expected a boolean"},
      {with_topology("", R"(,"binding_site_interactions":[["Unknown",0,null,null,0,null,null,)"
                         R"(true,false,true,"Q"]])"),
       "unknown variant `Q`, expected `P` or `T`"},
      {with_topology("", pocket_head + R"([{"coord":[],"occupied":true,"score":null}]}])"),
       "invalid type: null, expected f32"},
      {with_topology("", pocket_head + R"([[[],true]]}])"),
       "invalid length 2, expected struct PocketAlphaAtom with 3 elements"},
      {with_topology("", R"(,"pockets":[{}])"), "missing field `centroid`"},
      {with_topology("", R"(,"pockets":[{"beta_cluster":[[[],true,null,null,0]]}])"),
       "invalid length 5, expected fewer elements in array"},
      {with_topology("", R"(,"pockets":[{"lining_atoms":[{"label":"CA"}]}])"),
       "missing field `amino_acid_seq_id`"},
  };
  // Every case text is valid JSON, so any message here comes from reading the value, never from
  // parsing. A value within double range but beyond float range gives "number out of range", while
  // 1e-50 is accepted.
  for (const Case& c : cases) EXPECT_EQ(value_error(c.text), c.error) << c.text;
}

// A symbol may be written as a string or as a single-key map with a null value. The all-caps,
// capitalized and lowercase spellings map to the same element, and a mixed form such as "hE" is
// unknown.
TEST(ConformerFromJsonValue, ElementSpellings) {
  Conformer c = Conformer::from_json_value(parse_json_value(
      R"({"topology":{"symbols":["c","He","HE","he",{"Fe":null},{"FE":null}],"geometry":[]}})"));
  EXPECT_EQ(c.topology.symbols,
            (std::vector<Element>{Element::C, Element::He, Element::He, Element::He, Element::Fe,
                                  Element::Fe}));
  std::string error = value_error(R"({"topology":{"symbols":["hE"],"geometry":[]}})");
  // The first 52 characters hold the unknown name and the first accepted spellings, and the last
  // 16 hold the final three spellings.
  EXPECT_EQ(error.substr(0, 52), "unknown variant `hE`, expected one of `H`, `h`, `HE`");
  EXPECT_EQ(error.substr(error.size() - 16), "`OG`, `Og`, `og`");
}

}  // namespace
}  // namespace vyr
