// The one place that names every JSON key and fixes its order: each record's fields in
// declaration order, and each enumeration's texts. The writer and the readers are generic code
// driven by these tables.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "model/conformer.h"

namespace vyr::json {

// Pairs one JSON key with a pointer to the member of R that holds it; `type` exposes the member's
// type, so generic code can ask whether a field is an std::optional and thus may be missing.
template <class R, class M>
struct Field {
  std::string_view name;
  // Applied to an instance as `out.*member` to reach that record's field.
  M R::*member;
  using type = M;
};

// Lets the tables give only a key and `&T::member`: R and M are deduced from the member pointer,
// so each entry's Field type follows the member's declared type.
template <class R, class M>
constexpr Field<R, M> field(std::string_view name, M R::*member) {
  return {name, member};
}

// How a record writes an absent optional field.
enum class Absent { Omit, Null };

// Left undefined: only the specializations below exist, so `Schema<T>` names a complete type, and
// the Record concept holds, just for the records listed here.
template <class R>
struct Schema;

template <>
struct Schema<Conformer> {
  // Used in read error messages, e.g. "invalid type: null, expected struct Conformer".
  static constexpr std::string_view name = "Conformer";
  // False allows both forms: the reader takes a JSON object keyed by these names, or a JSON array
  // holding the values in the order of `fields`.
  static constexpr bool tuple = false;
  // Absent optional members of Conformer and Topology are left out of the written object, where
  // the remaining records write them as null.
  static constexpr Absent absent = Absent::Omit;
  // Fourteen entries; the reader builds its index sequence and its `seen` flags from this count,
  // so a key added here is read and checked for absence with no other change.
  static constexpr auto fields = std::tuple{
      field("topology", &Conformer::topology),
      field("amino_acids", &Conformer::amino_acids),
      field("amino_acid_seq", &Conformer::amino_acid_seq),
      field("amino_acid_seq_ids", &Conformer::amino_acid_seq_ids),
      field("amino_acid_insertion_codes", &Conformer::amino_acid_insertion_codes),
      field("amino_acid_labels", &Conformer::amino_acid_labels),
      field("residues", &Conformer::residues),
      field("residue_seq", &Conformer::residue_seq),
      field("residue_seq_ids", &Conformer::residue_seq_ids),
      field("residue_insertion_codes", &Conformer::residue_insertion_codes),
      field("residue_labels", &Conformer::residue_labels),
      field("subunits", &Conformer::subunits),
      field("binding_site_interactions", &Conformer::binding_site_interactions),
      field("pockets", &Conformer::pockets),
  };
};

template <>
struct Schema<Topology> {
  static constexpr std::string_view name = "Topology";
  static constexpr bool tuple = false;
  static constexpr Absent absent = Absent::Omit;
  // Sixteen entries; as for every record, the position in this tuple is also the position the
  // reader expects when a Topology arrives as a JSON array.
  static constexpr auto fields = std::tuple{
      field("version", &Topology::version),
      field("symbols", &Topology::symbols),
      field("geometry", &Topology::geometry),
      field("velocities", &Topology::velocities),
      field("connectivity", &Topology::connectivity),
      field("formal_charges", &Topology::formal_charges),
      field("atom_charges", &Topology::atom_charges),
      field("partial_charges", &Topology::partial_charges),
      field("labels", &Topology::labels),
      field("atom_labels", &Topology::atom_labels),
      field("fragments", &Topology::fragments),
      field("fragment_formal_charges", &Topology::fragment_formal_charges),
      field("fragment_charges", &Topology::fragment_charges),
      field("fragment_partial_charges", &Topology::fragment_partial_charges),
      field("fragment_multiplicities", &Topology::fragment_multiplicities),
      field("alts", &Topology::alts),
  };
};

template <>
struct Schema<BindingSiteInteraction> {
  using R = BindingSiteInteraction;
  // The `using R` alias above only shortens the member pointers; the key strings are still the
  // only names the JSON sees.
  static constexpr std::string_view name = "BindingSiteInteraction";
  static constexpr bool tuple = false;
  static constexpr Absent absent = Absent::Null;
  static constexpr auto fields = std::tuple{
      field("kind", &R::kind),
      field("ligand_residue_idx", &R::ligand_residue_idx),
      field("ligand_atom_idx", &R::ligand_atom_idx),
      field("ligand_xyz", &R::ligand_xyz),
      field("receptor_amino_acid_idx", &R::receptor_amino_acid_idx),
      field("receptor_atom_idx", &R::receptor_atom_idx),
      field("receptor_xyz", &R::receptor_xyz),
      field("receptor_is_donor", &R::receptor_is_donor),
      field("receptor_is_charged", &R::receptor_is_charged),
      field("receptor_is_positively_charged", &R::receptor_is_positively_charged),
      field("pi_stack_kind", &R::pi_stack_kind),
  };
};

template <>
struct Schema<Pocket> {
  static constexpr std::string_view name = "Pocket";
  static constexpr bool tuple = false;
  static constexpr Absent absent = Absent::Null;
  // Pocket nests the alpha, beta and lining-atom records below; each nested value is read through
  // its own Schema, so a bad value deep inside fails with that record's name.
  static constexpr auto fields = std::tuple{
      field("centroid", &Pocket::centroid),
      field("score", &Pocket::score),
      field("alpha_cluster", &Pocket::alpha_cluster),
      field("beta_cluster", &Pocket::beta_cluster),
      field("lining_atoms", &Pocket::lining_atoms),
  };
};

template <>
struct Schema<PocketAlphaAtom> {
  static constexpr std::string_view name = "PocketAlphaAtom";
  static constexpr bool tuple = false;
  static constexpr Absent absent = Absent::Null;
  static constexpr auto fields = std::tuple{
      field("coord", &PocketAlphaAtom::coord),
      field("occupied", &PocketAlphaAtom::occupied),
      field("score", &PocketAlphaAtom::score),
  };
};

template <>
struct Schema<PocketBetaAtom> {
  static constexpr std::string_view name = "PocketBetaAtom";
  static constexpr bool tuple = false;
  static constexpr Absent absent = Absent::Null;
  static constexpr auto fields = std::tuple{
      field("coord", &PocketBetaAtom::coord),
      field("occupied", &PocketBetaAtom::occupied),
      field("score", &PocketBetaAtom::score),
      field("probe_type", &PocketBetaAtom::probe_type),
  };
};

template <>
struct Schema<LiningAtomIdentifier> {
  static constexpr std::string_view name = "LiningAtomIdentifier";
  static constexpr bool tuple = false;
  static constexpr Absent absent = Absent::Null;
  // A record with two fields; from an object, a key other than these two is skipped unread.
  static constexpr auto fields = std::tuple{
      field("amino_acid_seq_id", &LiningAtomIdentifier::amino_acid_seq_id),
      field("label", &LiningAtomIdentifier::label),
  };
};

// Tuple records: JSON arrays of their members.
template <>
struct Schema<Bond> {
  static constexpr std::string_view name = "Bond";
  // True makes the reader accept only a JSON array; a JSON object is rejected with "expected tuple
  // struct Bond".
  static constexpr bool tuple = true;
  static constexpr Absent absent = Absent::Null;
  // Read from a three-element array by position: [3, 7, 1] sets first to 3, second to 7 and order
  // to 1. The keys "0", "1", "2" only mirror those positions.
  static constexpr auto fields = std::tuple{
      field("0", &Bond::first), field("1", &Bond::second), field("2", &Bond::order)};
};

template <>
struct Schema<Label> {
  static constexpr std::string_view name = "Label";
  static constexpr bool tuple = true;
  static constexpr Absent absent = Absent::Null;
  // A two-element array, e.g. [4, "x"] sets number to 4 and text to "x".
  static constexpr auto fields = std::tuple{field("0", &Label::number), field("1", &Label::text)};
};

template <>
struct Schema<Alt> {
  static constexpr std::string_view name = "Alt";
  static constexpr bool tuple = true;
  static constexpr Absent absent = Absent::Null;
  // A two-element array: position 0 fills atom and position 1 fills atoms.
  static constexpr auto fields = std::tuple{field("0", &Alt::atom), field("1", &Alt::atoms)};
};

// Holds for exactly the types with a Schema specialization above; the incomplete primary makes the
// requirement fail for any other type, so the record reader cannot capture strings, numbers or
// vectors.
template <class T>
concept Record = requires { Schema<T>::fields; };

// The number of entries in a record's table, e.g. 3 for Bond and 14 for Conformer; the reader
// turns it into `std::make_index_sequence` to visit every field at compile time.
template <class R>
inline constexpr std::size_t field_count = std::tuple_size_v<decltype(Schema<R>::fields)>;

// Only `std::optional<T>` itself counts; the reader uses this to let an optional field be missing
// from an object while every other field is required.
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// Enumerations written as strings: their texts by value.
template <class E>
struct EnumNames;

// Texts are indexed by the wrapped `value`: index 0 spells "GLY" and index 36 spells "UNK", so
// this list must follow the order of the values in AminoAcid.
template <>
struct EnumNames<AminoAcid> {
  // The size is written out: more texts than 37 fail to compile, while fewer would leave empty
  // texts at the end of the array.
  static constexpr std::array<std::string_view, 37> names = {
      "GLY", "ALA", "VAL", "LEU", "ILE", "PRO", "SER", "THR", "ASN", "GLN", "CYS", "CYD", "CYX",
      "MET", "PHE", "TYR", "TYD", "TRP", "ASP", "ASH", "GLU", "GLH", "HIS", "HIN", "HID", "HIE",
      "HIP", "LYS", "LYD", "LYN", "ARG", "ARN", "HYP", "ACE", "NME", "NMA", "UNK"};
  // No range check: callers pass an index below `names.size()`, as found by matching a text in
  // `names`.
  static AminoAcid from_index(std::size_t i) { return static_cast<AminoAcid::Value>(i); }
  static std::size_t index(AminoAcid v) { return v.value; }
};

template <>
struct EnumNames<BindingSiteInteractionKind> {
  // `index` is a plain cast, so position equals the enumerator's numeric value: PiStack must be
  // value 6 and MetalComplex value 8 for these texts to line up.
  static constexpr std::array<std::string_view, 9> names = {
      "Unknown",     "Hydrophobic", "HydrogenBond", "HalogenBond", "WaterBridge",
      "SaltBridge",  "PiStack",     "PiCation",     "MetalComplex"};
  static BindingSiteInteractionKind from_index(std::size_t i) {
    return static_cast<BindingSiteInteractionKind>(i);
  }
  static std::size_t index(BindingSiteInteractionKind v) { return static_cast<std::size_t>(v); }
};

template <>
struct EnumNames<PiStackKind> {
  // Two kinds, written "P" and "T"; value 0 maps to "P".
  static constexpr std::array<std::string_view, 2> names = {"P", "T"};
  static PiStackKind from_index(std::size_t i) { return static_cast<PiStackKind>(i); }
  static std::size_t index(PiStackKind v) { return static_cast<std::size_t>(v); }
};

template <>
struct EnumNames<TopologyVersion> {
  // A topology's `version` is written "V0" or "V1", matching values 0 and 1.
  static constexpr std::array<std::string_view, 2> names = {"V0", "V1"};
  static TopologyVersion from_index(std::size_t i) { return static_cast<TopologyVersion>(i); }
  static std::size_t index(TopologyVersion v) { return static_cast<std::size_t>(v); }
};

template <>
struct EnumNames<MissingAtomStrictness> {
  // Like AminoAcid, a wrapper with a nested `Value`: `index` reads `.value` and `from_index`
  // builds from `Value`, so "None", "Heavy", "All" follow values 0, 1, 2.
  static constexpr std::array<std::string_view, 3> names = {"None", "Heavy", "All"};
  static MissingAtomStrictness from_index(std::size_t i) {
    return static_cast<MissingAtomStrictness::Value>(i);
  }
  static std::size_t index(MissingAtomStrictness v) { return v.value; }
};

// Holds for each type with an EnumNames specialization; it selects the generic enumeration reader
// over the record and number overloads.
template <class T>
concept NamedEnum = requires { EnumNames<T>::names; };

}  // namespace vyr::json
