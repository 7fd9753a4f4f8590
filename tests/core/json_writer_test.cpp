/*
 * Checks the JSON text the writer produces for single numbers, strings and whole conformers. The
 * float and double tables decide when a number is written as a plain decimal and when it switches
 * to exponent form, and they expect non-finite values to come out as null. The conformer cases
 * expect absent top-level optional fields to be left out and a present but empty list to be
 * written as []. Inside inner records such as binding-site interactions and pocket atoms, unset
 * optional fields are expected to be written as null instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/number_text.h"
#include "json/writer.h"
#include "model/conformer.h"

namespace vyr {
namespace {

// Writes one float through a json::Out bound to s. The inner scope ends out before s is returned,
// so the caller only sees s after the writer is finished with it.
std::string f32(float v) {
  std::string s;
  {
    json::Out out(s);
    json::write_value(out, v);
  }
  return s;
}

// Integral values keep a trailing ".0". Plain decimals are used from 1e-6 through 1e12 here, and
// exponent form from 1e-7 down and from 1e13 up. The digits shown are the fewest that still
// identify the float. For example, 16777217 cannot be held as a float and reads back as
// 16777216.0, and 2^32 prints as 4294967300.0 with zeros after its identifying digits.
TEST(JsonWriter, FloatLayout) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {1.0f, "1.0"},
      {12.5f, "12.5"},
      {-2.25f, "-2.25"},
      {12.345f, "12.345"},
      {3.14159265f, "3.1415927"},
      {0.001f, "0.001"},
      {0.000001f, "0.000001"},
      {0.0000015f, "0.0000015"},
      {0.0000001f, "1e-7"},
      {0.00000015f, "1.5e-7"},
      {16777217.0f, "16777216.0"},
      {4294967296.0f, "4294967300.0"},
      {1e12f, "1000000000000.0"},
      {1e13f, "1e13"},
      {1.5e13f, "1.5e13"},
      {1e30f, "1e30"},
      {-1e30f, "-1e30"},
      {std::numeric_limits<float>::max(), "3.4028235e38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
      {std::numeric_limits<float>::infinity(), "null"},
      {-std::numeric_limits<float>::infinity(), "null"},
      {123456.7f, "123456.7"},
      {0.1f, "0.1"},
  };
  for (const Case& c : cases) EXPECT_EQ(f32(c.value), c.text) << c.text;
}

// Doubles go through f64_text and have their own thresholds. 1e15 is still plain and 1e16 switches
// to exponent form. 0.00001 is plain, but 0.000001 already becomes 1e-6, where the float table
// keeps it plain. 2^64 needs 17 significant digits.
TEST(JsonWriter, F64MessageLayout) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {1.5, "1.5"},       {100.0, "100.0"},          {1e15, "1000000000000000.0"},
      {1e16, "1e16"},     {0.00001, "0.00001"},      {0.000001, "1e-6"},
      {-0.0, "-0.0"},     {18446744073709551616.0, "1.8446744073709552e19"},
      {1.5e-7, "1.5e-7"},
  };
  for (const Case& c : cases) EXPECT_EQ(json::f64_text(c.value), c.text) << c.text;
}

TEST(JsonWriter, StringEscapes) {
  std::string s;
  {
    json::Out out(s);
    static constexpr char kText[] = "a\tb\"c\\d\x01\x0b\x1f\b\f\n\r/\x7f\xc3\xa9";
    json::write_string(out, std::string_view(kText, sizeof kText - 1));
  }
  EXPECT_EQ(s, "\"a\\tb\\\"c\\\\d\\u0001\\u000b\\u001f\\b\\f\\n\\r/\x7f\xc3\xa9\"");
}

// A default conformer writes only topology with its symbols and geometry. Setting the version and
// an empty amino_acids list adds both keys, which shows that presence, not content, decides
// output. Lists of conformers are joined with commas and no spaces.
TEST(JsonWriter, MinimalAndAbsentVersusEmpty) {
  Conformer c;
  EXPECT_EQ(c.to_json(), R"({"topology":{"symbols":[],"geometry":[]}})");
  c.topology.version = TopologyVersion::V0;
  c.amino_acids.emplace();
  EXPECT_EQ(c.to_json(), R"({"topology":{"version":"V0","symbols":[],"geometry":[]},"amino_acids":[]})");
  EXPECT_EQ(conformers_to_json({}), "[]");
  EXPECT_EQ(conformers_to_json({Conformer{}, Conformer{}}),
            R"([{"topology":{"symbols":[],"geometry":[]}},{"topology":{"symbols":[],"geometry":[]}}])");
}

// Fixes the key order: topology's version, symbols, geometry, connectivity, formal_charges and
// labels, then the conformer's own lists. Bonds are written as [a,b,order] triples and residue
// labels as [index,text] pairs.
TEST(JsonWriter, DocumentExample) {
  Conformer c;
  Topology& t = c.topology;
  t.version = TopologyVersion::V1;
  t.symbols = {Element::C, Element::O};
  t.geometry = {0, 0, 0, 1.2f, 0, 0};
  t.connectivity = {{0, 1, 2}};
  t.formal_charges = {{0, 0}};
  t.labels = {{"C1", "O1"}};
  c.amino_acids.emplace();
  c.residues = {{{0, 1}}};
  c.residue_seq = {{"LIG"}};
  c.residue_seq_ids = {{0}};
  c.residue_insertion_codes = {{""}};
  c.residue_labels = {{{0, "acetaldehyde"}}};
  EXPECT_EQ(c.to_json(),
            R"({"topology":{"version":"V1","symbols":["C","O"],"geometry":[0.0,0.0,0.0,1.2,0.0,0.0],)"
            R"("connectivity":[[0,1,2]],"formal_charges":[0,0],"labels":["C1","O1"]},"amino_acids":[],)"
            R"("residues":[[0,1]],"residue_seq":["LIG"],"residue_seq_ids":[0],"residue_insertion_codes":[""],)"
            R"("residue_labels":[[0,"acetaldehyde"]]})");
}

// ligand_residue_idx was never set and prints 0, and booleans left alone print false. Only the
// optional fields print null. The NaN beta score is also null, and alts are written as
// [atom,[list]] pairs, with an empty inner list kept as [].
TEST(JsonWriter, OptionalFieldsOfInnerRecordsAreNull) {
  Conformer c;
  BindingSiteInteraction b;
  b.kind = BindingSiteInteractionKind::HydrogenBond;
  b.receptor_amino_acid_idx = 3;
  b.receptor_atom_idx = 17;
  b.receptor_xyz = {{1.5f, -2.25f, 0.001f}};
  b.receptor_is_donor = true;
  c.binding_site_interactions = {{b}};
  Pocket p;
  p.centroid = {1, 2, 3};
  p.score = 0.5f;
  p.alpha_cluster = {{{1, 2, 3.5f}, false, 1e-7f}};
  PocketBetaAtom beta;
  beta.coord = {0, 0, 0};
  beta.occupied = true;
  beta.score = std::numeric_limits<float>::quiet_NaN();
  beta.probe_type = Element::C;
  p.beta_cluster = {beta};
  p.lining_atoms = {{-4, "CA"}};
  c.pockets = {{p}};
  c.topology.alts = {{{4, {5, 6}}, {7, {}}}};
  c.topology.connectivity = {{{0, 1, 255}, {1, 2, 254}}};
  EXPECT_EQ(c.to_json(),
            R"({"topology":{"symbols":[],"geometry":[],"connectivity":[[0,1,255],[1,2,254]],)"
            R"("alts":[[4,[5,6]],[7,[]]]},"binding_site_interactions":[{"kind":"HydrogenBond",)"
            R"("ligand_residue_idx":0,"ligand_atom_idx":null,"ligand_xyz":null,"receptor_amino_acid_idx":3,)"
            R"("receptor_atom_idx":17,"receptor_xyz":[1.5,-2.25,0.001],"receptor_is_donor":true,)"
            R"("receptor_is_charged":false,"receptor_is_positively_charged":false,"pi_stack_kind":null}],)"
            R"("pockets":[{"centroid":[1.0,2.0,3.0],"score":0.5,"alpha_cluster":[{"coord":[1.0,2.0,3.5],)"
            R"("occupied":false,"score":1e-7}],"beta_cluster":[{"coord":[0.0,0.0,0.0],"occupied":true,)"
            R"("score":null,"probe_type":"C"}],"lining_atoms":[{"amino_acid_seq_id":-4,"label":"CA"}]}]})");
}

}  // namespace
}  // namespace vyr
