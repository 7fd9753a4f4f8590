/*
 * Tests the JSON-text entry points that drop groups, concatenate documents and look up an amino
 * acid. Each takes and returns a document as text, and results are compared as exact strings.
 * These strings also fix the written form: floats get ".0", fields come in a set order, absent
 * lists are left out, and the drop and concat outputs carry a version. error_text turns both error
 * kinds into one string, so parse errors and internal failures can be checked the same way.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "api/functions.h"
#include "base/error.h"
#include "base/panic.h"
#include "model/conformer.h"

namespace vyr {
namespace {

// Two amino acids of two atoms each, one residue of one atom.
const std::string kProtein =
    R"({"topology":{"symbols":["N","C","N","C","O"],"geometry":[0,0,0,1,0,0,2,0,0,3,0,0,4,0,0],)"
    R"("connectivity":[[0,1,1],[1,2,1],[2,3,1]],"formal_charges":[1,0,0,0,-1],)"
    R"("partial_charges":[0.5,0,0,0,-0.5],"labels":["N","CA","N","CA","O"],)"
    R"("fragments":[[0,1,2,3],[4]],"fragment_formal_charges":[1,-1]},)"
    R"("amino_acids":[[0,1],[2,3]],"amino_acid_seq":["GLY","ALA"],"amino_acid_seq_ids":[5,6],)"
    R"("amino_acid_insertion_codes":["",""],"amino_acid_labels":[[5,"G"],[6,"A"]],)"
    R"("residues":[[4]],"residue_seq":["HOH"],"residue_seq_ids":[7],)"
    R"("residue_insertion_codes":[""],"residue_labels":[[7,"W"]],"subunits":[[0,1,2,3],[4]]})";

// Returns an Error's message, a Panic's message prefixed with "panic: ", or "no error"; any other
// exception passes through.
std::string error_text(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.message();
  } catch (const Panic& p) {
    return "panic: " + p.message();
  }
  return "no error";
}

TEST(DocumentFunctions, DropAminoAcids) {
  EXPECT_EQ(
      api::drop_amino_acids(kProtein, {0, 0}),
      R"({"topology":{"version":"V1","symbols":["N","C","O"],"geometry":[2.0,0.0,0.0,3.0,0.0,0.0,)"
      R"(4.0,0.0,0.0],"connectivity":[[0,1,1]],"formal_charges":[0,0,-1],)"
      R"("labels":["N","CA","O"],"fragments":[[0,1],[2]],"fragment_formal_charges":[0,-1]},)"
      R"("amino_acids":[[0,1]],"amino_acid_seq":["ALA"],"amino_acid_seq_ids":[6],)"
      R"("amino_acid_insertion_codes":[""],"amino_acid_labels":[[6,"A"]],"residues":[[2]],)"
      R"("residue_seq":["HOH"],"residue_seq_ids":[7],"residue_insertion_codes":[""],)"
      R"("residue_labels":[[7,"W"]],"subunits":[[0,1],[2]]})");
}

TEST(DocumentFunctions, DropResidues) {
  EXPECT_EQ(
      api::drop_residues(kProtein, {0}),
      R"({"topology":{"version":"V1","symbols":["N","C","N","C"],"geometry":[0.0,0.0,0.0,)"
      R"(1.0,0.0,0.0,2.0,0.0,0.0,3.0,0.0,0.0],"connectivity":[[0,1,1],[1,2,1],[2,3,1]],)"
      R"("formal_charges":[1,0,0,0],"labels":["N","CA","N","CA"],"fragments":[[0,1,2,3]],)"
      R"("fragment_formal_charges":[1]},"amino_acids":[[0,1],[2,3]],)"
      R"("amino_acid_seq":["GLY","ALA"],"amino_acid_seq_ids":[5,6],)"
      R"("amino_acid_insertion_codes":["",""],"amino_acid_labels":[[5,"G"],[6,"A"]],)"
      R"("residues":[],"residue_seq":[],"residue_seq_ids":[],"residue_insertion_codes":[],)"
      R"("residue_labels":[],"subunits":[[0,1,2,3],[]]})");
}

TEST(DocumentFunctions, DropNothing) {
  // Without the group list the document only comes back in the written form.
  const std::string bare =
      R"( {"topology":{"symbols":["C"],"geometry":[1,2,3],"partial_charges":[0.25]}} )";
  const std::string written =
      R"({"topology":{"symbols":["C"],"geometry":[1.0,2.0,3.0],"partial_charges":[0.25]}})";
  // Out-of-range positions 0, 99 and 3 do not fail because there is no group list to check them
  // against.
  EXPECT_EQ(api::drop_amino_acids(bare, {0, 99}), written);
  EXPECT_EQ(api::drop_residues(bare, {3}), written);
  // With it, an empty list still drops partial charges and fixes the version.
  const std::string grouped =
      R"({"topology":{"symbols":["C"],"geometry":[1,2,3],"partial_charges":[0.25]},)"
      R"("amino_acids":[[0]]})";
  EXPECT_EQ(api::drop_amino_acids(grouped, {}),
            R"({"topology":{"version":"V0","symbols":["C"],"geometry":[1.0,2.0,3.0]},)"
            R"("amino_acids":[[0]]})");
}

TEST(DocumentFunctions, Concat) {
  // The second document has no labels, so its two atoms get "" labels next to the first's "O".
  const std::string first =
      R"({"topology":{"symbols":["O"],"geometry":[0,0,0],"labels":["O"]},)"
      R"("residues":[[0]],"residue_seq":["HOH"],"pockets":[]})";
  const std::string second =
      R"({"topology":{"symbols":["Na","Cl"],"geometry":[1,1,1,2,2,2],)"
      R"("connectivity":[[0,1,1]]},"residues":[[0],[1]],"residue_seq":["NA","CL"],)"
      R"("binding_site_interactions":[]})";
  // The bond [0,1] shifts by one atom to [1,2]. The second's empty interaction list is left out,
  // and the first's empty pocket list stays.
  EXPECT_EQ(api::concat(first, second),
            R"({"topology":{"version":"V1","symbols":["O","Na","Cl"],)"
            R"("geometry":[0.0,0.0,0.0,1.0,1.0,1.0,2.0,2.0,2.0],"connectivity":[[1,2,1]],)"
            R"("labels":["O","",""],"fragments":[[0],[1,2]]},"residues":[[0],[1],[2]],)"
            R"("residue_seq":["HOH","NA","CL"],"pockets":[]})");
}

TEST(DocumentFunctions, FindAminoAcid) {
  // Found once or not at all: the document comes back unchanged, in the written form.
  const std::string written = Conformer::from_json(kProtein).to_json();
  EXPECT_EQ(written.substr(0, 36), R"({"topology":{"symbols":["N","C","N",)");
  // Seq 8 does not exist, but the result is the same document, so a missed lookup is not visible
  // here.
  for (std::int32_t seq : {5, 6, 8}) {
    EXPECT_EQ(api::find_amino_acid(kProtein, seq, std::nullopt), written) << seq;
  }
  EXPECT_EQ(api::find_amino_acid(kProtein, 5, "A"), api::find_amino_acid(kProtein, 5, ""));

  // The first "[5,6]" in the text is amino_acid_seq_ids, so both amino acids get number 5.
  std::string duplicated = kProtein;
  duplicated.replace(duplicated.find("[5,6]"), 5, "[5,5]");
  EXPECT_EQ(error_text([&] { api::find_amino_acid(duplicated, 5, std::nullopt); }),
            "duplicate amino acid with same seq_id and insertion code: 5");
  EXPECT_EQ(error_text([&] { api::find_amino_acid(duplicated, 5, ""); }),
            "duplicate amino acid with same seq_id and insertion code: 5");
  // Code "A" matches neither empty-coded entry, so there is no duplicate and the document comes
  // back.
  EXPECT_EQ(api::find_amino_acid(duplicated, 5, "A").substr(0, 12), R"({"topology":)");
}

TEST(DocumentFunctions, ArrayFormComesBackAsObject) {
  // The conformer and its topology are given as arrays of fields by position, with null for absent
  // fields; null fields are left out of the written object.
  const std::string array_form =
      R"([[null,["C"],[0,0,0],null,null,null,null,null,null,null,null,null,null,null,null,)"
      R"(null],[[0]],null,[1],null,null,null,null,null,null,null,null,null,null])";
  EXPECT_EQ(api::find_amino_acid(array_form, 1, std::nullopt),
            R"({"topology":{"symbols":["C"],"geometry":[0.0,0.0,0.0]},"amino_acids":[[0]],)"
            R"("amino_acid_seq_ids":[1]})");
}

TEST(DocumentFunctions, Failures) {
  const std::string good = R"({"topology":{"symbols":[],"geometry":[]}})";
  EXPECT_EQ(error_text([&] { api::concat(good, "{\n\"topology\":1}"); }),
            "invalid type: integer `1`, expected struct Topology at line 2 column 12");
  EXPECT_EQ(error_text([&] { api::concat("[", "{"); }),
            "EOF while parsing a list at line 1 column 1");
  // good is 41 characters long, so the space is column 42 and the stray "x" is column 43.
  EXPECT_EQ(error_text([&] { api::drop_residues(good + " x", {}); }),
            "trailing characters at line 1 column 43");
  EXPECT_EQ(error_text([&] { api::find_amino_acid("", 1, std::nullopt); }),
            "EOF while parsing a value at line 1 column 0");
  // Position 2 is past the two amino acids, which surfaces as an internal failure.
  EXPECT_EQ(error_text([&] { api::drop_amino_acids(kProtein, {0, 2}); }),
            "panic: index out of bounds: the len is 2 but the index is 2");
  std::string short_codes = kProtein;
  // The first ["",""] is amino_acid_insertion_codes, which shrinks to one entry. Looking up seq 6
  // then reads the code at position 1.
  short_codes.replace(short_codes.find(R"(["",""])"), 7, R"([""])");
  EXPECT_EQ(error_text([&] { api::find_amino_acid(short_codes, 6, std::nullopt); }),
            "panic: index out of bounds: the len is 1 but the index is 1");
}

}  // namespace
}  // namespace vyr
