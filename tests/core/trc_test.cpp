/*
 * Checks conversion of conformer JSON documents into TRC JSON, comparing the serialized output
 * text exactly. The checks cover topology key order, the lists that are dropped, how residue
 * groups merge, and how chains come from subunits. They also cover the panics the converter
 * raises, the schema version text, and the PDB-to-TRC API path. Each conversion test builds a
 * conformer with Conformer::from_json, converts it with conformer_to_trc, and compares all or a
 * cut-out slice of to_json().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "api/functions.h"
#include "base/error.h"
#include "base/panic.h"
#include "formats/trc.h"
#include "json/value.h"
#include "model/conformer.h"

namespace vyr {
namespace {

// The tail of the chains object when the input gives only chain membership: every other chains
// field serializes as null, and ChainsFromSubunits appends this after the expected chains list.
constexpr const char* kChainsNull =
    R"("alpha_helices":null,"beta_sheets":null,"labeled":null,"labels":null})";

// Any exception from parsing or conversion propagates to the caller, so a test fails loudly unless
// panic_of wraps it.
std::string trc_of(const std::string& conformer_json) {
  return conformer_to_trc(Conformer::from_json(conformer_json)).to_json();
}

// Returns the Panic message, or the sentinel "no panic" if conversion finishes; exceptions of
// other types still propagate.
std::string panic_of(const std::string& conformer_json) {
  try {
    trc_of(conformer_json);
  } catch (const Panic& p) {
    return p.message();
  }
  return "no panic";
}

// Integer coordinates come back as floats, the schema version is filled in, and no subunits with
// no residues gives a single empty chain.
TEST(Trc, SingleAtomDocument) {
  EXPECT_EQ(trc_of(R"({"topology":{"symbols":["C"],"geometry":[0,0,0]}})"),
            R"({"topology":{"schema_version":"0.2.0","symbols":["C"],"geometry":[0.0,0.0,0.0]},)"
            R"("residues":{"residues":[],"seqs":[],"seq_ns":[],"insertion_codes":[],"labeled":[],)"
            R"("labels":[]},"chains":{"chains":[[]],"alpha_helices":null,"beta_sheets":null,)"
            R"("labeled":null,"labels":null}})");
}

// Besides the reordering, version, atom_charges, atom_labels, fragment_charges and alts are absent
// from the output, while -0.0 and 1e-7 survive unchanged and 0 becomes 0.0.
TEST(Trc, TopologyKeepsTheV1ListsInItsOwnOrder) {
  // Every topology list present, in the conformer's key order; the TRC order differs.
  std::string trc = trc_of(
      R"({"topology":{"version":"V1","symbols":["N","O"],"geometry":[1.5,-0.0,1e-7,0,0,0],)"
      R"("velocities":[0.25,-2],"connectivity":[[0,1,254],[1,0,255],[0,1,4],[0,1,0],[0,1,250]],)"
      R"("formal_charges":[1,-1],"atom_charges":[5,5],"partial_charges":[0.5,3],)"
      R"("labels":["N\t1","O\"1"],"atom_labels":["x","y"],"fragments":[[0],[1]],)"
      R"("fragment_formal_charges":[1,-1],"fragment_charges":[9,9],)"
      R"("fragment_partial_charges":[0.5,-0.5],"fragment_multiplicities":[1,255],)"
      R"("alts":[[0,[1]]]}})");
  // Only the topology object is compared: the slice ends just before the residues key.
  EXPECT_EQ(trc.substr(0, trc.find(R"(,"residues":{)")),
            R"({"topology":{"schema_version":"0.2.0","symbols":["N","O"],)"
            R"("geometry":[1.5,-0.0,1e-7,0.0,0.0,0.0],"labels":["N\t1","O\"1"],)"
            R"("partial_charges":[0.5,3.0],"formal_charges":[1,-1],)"
            R"("connectivity":[[0,1,254],[1,0,255],[0,1,4],[0,1,0],[0,1,250]],)"
            R"("velocities":[0.25,-2.0],"fragments":[[0],[1]],"fragment_formal_charges":[1,-1],)"
            R"("fragment_partial_charges":[0.5,-0.5],"fragment_multiplicities":[1,255]})");
}

// Only fragments survives here; the charge and label lists given under V0 do not reach the output.
TEST(Trc, V0NamedListsAreDropped) {
  std::string trc = trc_of(
      R"({"topology":{"version":"V0","symbols":["C"],"geometry":[0,0,0],"atom_charges":[1],)"
      R"("atom_labels":["C1"],"fragments":[[0]],"fragment_charges":[1]}})");
  EXPECT_EQ(trc.substr(0, trc.find(R"(,"residues":{)")),
            R"({"topology":{"schema_version":"0.2.0","symbols":["C"],"geometry":[0.0,0.0,0.0],)"
            R"("fragments":[[0]]})");
}

TEST(Trc, ResiduesMergeAminoAcidsThenResidues) {
  struct Case {
    std::string groups;
    std::string residues;
  } cases[] = {
      // Three sequence numbers and no codes: three empty codes.
      {R"("amino_acids":[[0],[1],[2]],"amino_acid_seq":["GLY","UNK","HIP"],)"
       R"("amino_acid_seq_ids":[1,-2,3])",
       R"({"residues":[[0],[1],[2]],"seqs":["GLY","UNK","HIP"],"seq_ns":[1,-2,3],)"
       R"("insertion_codes":["","",""],"labeled":[],"labels":[]})"},
      // Five codes for three numbers: the first three stay.
      {R"("amino_acid_seq_ids":[1,2],"residue_seq_ids":[7],)"
       R"("amino_acid_insertion_codes":["A","B","C"],"residue_insertion_codes":["D","E"])",
       R"({"residues":[],"seqs":[],"seq_ns":[1,2,7],"insertion_codes":["A","B","C"],)"
       R"("labeled":[],"labels":[]})"},
      // Codes short of the numbers are filled after the residue codes.
      {R"("amino_acid_seq_ids":[1,2],"residue_seq_ids":[7,8],"residue_insertion_codes":["R"],)"
       R"("residues":[[3,4]],"residue_seq":["HOH"])",
       R"({"residues":[[3,4]],"seqs":["HOH"],"seq_ns":[1,2,7,8],"insertion_codes":["R","","",""],)"
       R"("labeled":[],"labels":[]})"},
      // Labels: positions over both lists; empty texts counted but skipped; numbers unused.
      {R"("amino_acid_labels":[[9,"52"],[9,""]],"residue_labels":[[0,"53A"],[0,""],[0,"x\"y"]])",
       R"({"residues":[],"seqs":[],"seq_ns":[],"insertion_codes":[],"labeled":[0,2,4],)"
       R"("labels":[["52"],["53A"],["x\"y"]]})"},
  };
  // Each case uses an empty topology so that only the residue-related keys vary.
  for (const Case& c : cases) {
    std::string trc = trc_of(R"({"topology":{"symbols":[],"geometry":[]},)" + c.groups + "}");
    // The offset 11 is the length of the quoted key plus its colon, so the slice starts at the
    // residues object's opening brace and stops before the comma that leads to chains.
    std::size_t start = trc.find(R"("residues":{)") + 11;
    std::size_t stop = trc.find(R"(,"chains":{)");
    EXPECT_EQ(trc.substr(start, stop - start), c.residues) << c.groups;
  }
}

// Residue indices count amino acids first, then residues, so in the first case [0,1] and [2] are
// residues 0 and 1 and [3] is residue 2, giving the single chain [0,1,2] when no subunits are
// given.
TEST(Trc, ChainsFromSubunits) {
  struct Case {
    std::string groups;
    std::string chains;
  } cases[] = {
      {R"("amino_acids":[[0,1],[2]],"residues":[[3]])", "[[0,1,2]]"},
      {R"("subunits":[])", "[]"},
      {R"("residues":[[3]],"subunits":[[]])", "[[]]"},
      // Only the first atom of a residue decides; a first atom in two subunits is in both
      // chains, one in none is in no chain; the result is ascending whatever the atom order.
      {R"("amino_acids":[[0,1],[2,3]],"residues":[[4],[5,0]],"subunits":[[5,1,0],[4,3],[0]])",
       "[[0,3],[2],[0]]"},
      // An empty residue is not looked at while the chain is empty.
      {R"("residues":[[]],"subunits":[[]])", "[[]]"},
  };
  // The expected tail runs from the chains key to the end, so the closing brace after kChainsNull
  // is the whole document's.
  for (const Case& c : cases) {
    std::string trc = trc_of(R"({"topology":{"symbols":[],"geometry":[]},)" + c.groups + "}");
    EXPECT_EQ(trc.substr(trc.find(R"("chains":{)")),
              R"("chains":{"chains":)" + c.chains + "," + kChainsNull + "}")
        << c.groups;
  }
}

// Bond orders 6, 7 and 249 panic as unreachable; 250 converts, and the key-order test shows 0, 4,
// 254 and 255 passing too.
TEST(Trc, InternalFailures) {
  const std::string head = R"({"topology":{"symbols":["C","C"],"geometry":[0,0,0,1,1,1],)";
  EXPECT_EQ(panic_of(head + R"("connectivity":[[0,1,6],[0,1,7]]}})"),
            "internal error: entered unreachable code");
  EXPECT_EQ(panic_of(head + R"("connectivity":[[0,1,249]]}})"),
            "internal error: entered unreachable code");
  EXPECT_EQ(panic_of(head + R"("connectivity":[[0,1,250]]}})"), "no panic");
  // Unlike the empty-subunit case, a non-empty subunit makes the converter look up the first atom
  // of the empty residue, which panics on an index of 0 into a list of length 0.
  EXPECT_EQ(panic_of(R"({"topology":{"symbols":[],"geometry":[]},"residues":[[]],"subunits":[[0]]})"),
            "index out of bounds: the len is 0 but the index is 0");
}

TEST(Trc, SchemaVersionText) {
  // Pre-release and build parts are appended with - and + only when set; when empty, just
  // major.minor.patch is printed.
  EXPECT_EQ((SemVer{0, 2, 0, "", ""}).to_string(), "0.2.0");
  EXPECT_EQ((SemVer{1, 10, 3, "alpha.1", "b7"}).to_string(), "1.10.3-alpha.1+b7");
}

// Returns the Error message from pdb_to_trc, or the sentinel "no error"; a Panic would not be
// caught here.
std::string road_error(std::string_view pdb) {
  try {
    api::pdb_to_trc(pdb, std::nullopt, std::nullopt);
  } catch (const Error& e) {
    return e.message();
  }
  return "no error";
}

// Builds a fixed-column PDB ATOM record in chain A, taking the element from the first letter of
// the atom name; xyz must already be the 24-character coordinate field.
std::string atom_line(int serial, const char* name, const char* res, int seq, const char* xyz) {
  char line[100];
  std::snprintf(line, sizeof line, "ATOM  %5d %-4s %3s A%4d    %s  1.00  0.00           %c\n",
                serial, name, res, seq, xyz, name[0]);
  return line;
}

TEST(PdbToTrc, Road) {
  const std::string model1 = atom_line(1, "N", "GLY", 1, "   1.000   2.000   3.000") +
                             atom_line(2, "CA", "GLY", 1, "   2.000   2.000   3.000");
  const std::string model2 = atom_line(1, "N", "GLY", 1, "   9.000   9.000   9.000") +
                             atom_line(2, "CA", "GLY", 1, "   9.000   9.000   9.000");
  std::string two = "MODEL        1\n" + model1 + "ENDMDL\nMODEL        2\n" + model2 + "ENDMDL\n";
  // The TRC output is compared with converting the first conformer of the two that
  // pdb_to_conformer returns.
  std::string trc = api::pdb_to_trc(two, std::nullopt, std::nullopt);
  // The first model only, as its conformer document reads back.
  JsonValue models = parse_json_value(api::pdb_to_conformer(two, std::nullopt, std::nullopt));
  ASSERT_EQ(models.array().size(), 2u);
  EXPECT_EQ(trc, conformer_to_trc(Conformer::from_json_value(std::move(models.array()[0]))).to_json());
  EXPECT_NE(trc.find(R"("geometry":[1.0,2.0,3.0,2.0,2.0,3.0])"), std::string::npos) << trc;

  EXPECT_EQ(road_error(""), "No conformer data found in the array");
  EXPECT_EQ(road_error("REMARK only\n"), "No conformer data found in the array");
  // A coordinate that is no finite float is the PDB text's error, not the document's.
  EXPECT_EQ(road_error(atom_line(1, "N", "GLY", 1, "     nan   2.000   3.000")),
            "expected float at 1:30-38");
  // Only the first model is converted, but every model is read.
  EXPECT_EQ(road_error("MODEL        1\n" + model1 + "ENDMDL\nMODEL        2\n" +
                       atom_line(1, "N", "GLY", 1, "     inf   2.000   3.000") + "ENDMDL\n"),
            "expected float at 6:30-38");
}

}  // namespace
}  // namespace vyr
