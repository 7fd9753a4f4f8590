// The conformer document: a topology plus optional groupings of its atoms.
// Field order is the order of the JSON keys and of the array form; see json/schema.h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/amino_acid.h"
#include "model/element.h"

namespace vyr {

class JsonValue;

template <class T>
using OptList = std::optional<std::vector<T>>;
using IndexList = std::vector<std::uint32_t>;

struct Bond {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  std::uint8_t order = 0;
  bool operator==(const Bond&) const = default;
};

struct Label {
  std::uint32_t number = 0;
  std::string text;
  bool operator==(const Label&) const = default;
};

struct Alt {
  std::uint32_t atom = 0;
  IndexList atoms;
  bool operator==(const Alt&) const = default;
};

enum class TopologyVersion : std::uint8_t { V0, V1 };

// The formal charge that stands for a charge the residue templates do not give.
inline constexpr std::int8_t kNoTemplateCharge = -128;

struct Topology {
  std::optional<TopologyVersion> version;
  std::vector<Element> symbols;
  std::vector<float> geometry;
  OptList<float> velocities;
  OptList<Bond> connectivity;
  OptList<std::int32_t> formal_charges;
  OptList<std::int32_t> atom_charges;
  OptList<float> partial_charges;
  OptList<std::string> labels;
  OptList<std::string> atom_labels;
  OptList<IndexList> fragments;
  OptList<std::int32_t> fragment_formal_charges;
  OptList<std::int32_t> fragment_charges;
  OptList<float> fragment_partial_charges;
  OptList<std::uint8_t> fragment_multiplicities;
  OptList<Alt> alts;

  // Bitwise float comparison would be stricter, but documents compare by value in tests.
  bool operator==(const Topology&) const = default;

  // The stored version, or V1 when a V1-named list is present, else V0.
  TopologyVersion resolved_version() const;
  // Switch in place to the V1 names; true when it already was V1.
  bool to_v1();
  // Switch in place to the V0 names; true when it was V1 and has been converted.
  bool to_v0();
  // A copy under the V1 names, for code that only reads.
  Topology v1_copy() const;
  // First violation, if any, written to standard error.
  bool is_valid() const;

  // Removes the listed atoms (taken as a set) with everything in the topology that refers to
  // them, renumbering the atoms that remain.
  void drop_atoms(std::span<const std::uint32_t> atoms);
  // Appends the atoms of other after this topology's own; other is consumed.
  void concat(Topology&& other);
  // Per fragment the wrapping sum of its atoms' formal charges; absent without fragments or
  // formal charges.
  OptList<std::int32_t> compute_fragment_formal_charges() const;
  // Stores those sums in the fragment charge list of the topology's own version.
  void update_fragment_formal_charges();
  // Euclidean distance in single precision.
  float distance(std::uint32_t a, std::uint32_t b) const;
};

enum class BindingSiteInteractionKind : std::uint8_t {
  Unknown, Hydrophobic, HydrogenBond, HalogenBond, WaterBridge, SaltBridge, PiStack, PiCation,
  MetalComplex
};

enum class PiStackKind : std::uint8_t { P, T };

struct BindingSiteInteraction {
  BindingSiteInteractionKind kind = BindingSiteInteractionKind::Unknown;
  std::uint32_t ligand_residue_idx = 0;
  std::optional<std::uint32_t> ligand_atom_idx;
  OptList<float> ligand_xyz;
  std::uint32_t receptor_amino_acid_idx = 0;
  std::optional<std::uint32_t> receptor_atom_idx;
  OptList<float> receptor_xyz;
  bool receptor_is_donor = false;
  bool receptor_is_charged = false;
  bool receptor_is_positively_charged = false;
  std::optional<PiStackKind> pi_stack_kind;
  bool operator==(const BindingSiteInteraction&) const = default;
};

struct PocketAlphaAtom {
  std::vector<float> coord;
  bool occupied = false;
  float score = 0;
  bool operator==(const PocketAlphaAtom&) const = default;
};

struct PocketBetaAtom {
  std::vector<float> coord;
  bool occupied = false;
  std::optional<float> score;
  std::optional<Element> probe_type;
  bool operator==(const PocketBetaAtom&) const = default;
};

struct LiningAtomIdentifier {
  std::int32_t amino_acid_seq_id = 0;
  std::string label;
  bool operator==(const LiningAtomIdentifier&) const = default;
};

struct Pocket {
  std::vector<float> centroid;
  float score = 0;
  std::vector<PocketAlphaAtom> alpha_cluster;
  std::vector<PocketBetaAtom> beta_cluster;
  std::vector<LiningAtomIdentifier> lining_atoms;
  bool operator==(const Pocket&) const = default;
};

struct Conformer {
  Topology topology;
  OptList<IndexList> amino_acids;
  OptList<AminoAcid> amino_acid_seq;
  OptList<std::int32_t> amino_acid_seq_ids;
  OptList<std::string> amino_acid_insertion_codes;
  OptList<Label> amino_acid_labels;
  OptList<IndexList> residues;
  OptList<std::string> residue_seq;
  OptList<std::int32_t> residue_seq_ids;
  OptList<std::string> residue_insertion_codes;
  OptList<Label> residue_labels;
  OptList<IndexList> subunits;
  OptList<BindingSiteInteraction> binding_site_interactions;
  OptList<Pocket> pockets;

  bool operator==(const Conformer&) const = default;

  // First violation, if any, written to standard error.
  bool is_valid() const;
  // One-line texts naming an atom or a bond with its amino acid, for warnings.
  std::string describe_atom(std::uint32_t atom) const;
  std::string describe_bond(const Bond& bond) const;

  // The position of the one amino acid with this sequence number and insertion code, if any.
  // Throws AminoAcidError (DuplicateAminoAcid) when several match.
  std::optional<std::size_t> find_amino_acid(
      std::int32_t seq_id, std::optional<std::string_view> insertion_code) const;
  // Remove the groups at the listed positions (taken as a set) together with their atoms.
  void drop_amino_acids(std::span<const std::uint64_t> positions);
  void drop_residues(std::span<const std::uint64_t> positions);
  // Appends other after this document; other is consumed.
  void concat(Conformer&& other);

  // Compact JSON; the appending form writes at the end of out.
  std::string to_json() const;
  void to_json(std::string& out) const;
  // Throws JsonError.
  static Conformer from_json(std::string_view text);
  // The same document forms from an already parsed value, which is consumed. Throws JsonError
  // without position.
  static Conformer from_json_value(JsonValue value);
};

// "[" documents separated by "," "]".
std::string conformers_to_json(const std::vector<Conformer>& conformers);

// Strictness of the template check before bond perception.
struct MissingAtomStrictness {
  enum Value : std::uint8_t { None, Heavy, All };
  Value value = None;

  constexpr MissingAtomStrictness() = default;
  constexpr MissingAtomStrictness(Value v) : value(v) {}
  constexpr operator Value() const { return value; }

  // The whole text must hold one value, as a string or a one-key object. Throws JsonError.
  static MissingAtomStrictness from_json(std::string_view text);
};

}  // namespace vyr
