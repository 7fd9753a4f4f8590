// The error of the residue-template operations and of the amino-acid lookup. It lives beside
// the records because the lookup on a conformer raises it too and the chemistry builds on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "model/amino_acid.h"

namespace vyr {

// Each value's kind is fixed when it is made, and message() reads only the fields that kind fills.
class AminoAcidError : public Error {
 public:
  enum class Kind : std::uint8_t {
    BadAtomLabel,
    BadProtonationState,
    CovalentBinderClash,
    MissingHeavyAtoms,
    Unprotonated,
    MissingTemplate,
    DuplicateAtoms,
    WrongAtoms,
    DuplicateAminoAcid,
  };
  using Names = std::vector<std::string>;

  // Carries only the label; the amino acid, sequence number and names stay at their defaults.
  static AminoAcidError BadAtomLabel(std::string label);
  static AminoAcidError BadProtonationState(AminoAcid aa, std::optional<std::int32_t> seq,
                                            Names names);
  static AminoAcidError CovalentBinderClash(AminoAcid aa, std::optional<std::int32_t> seq,
                                            Names names);
  static AminoAcidError MissingHeavyAtoms(AminoAcid aa, std::optional<std::int32_t> seq,
                                          Names names);
  static AminoAcidError Unprotonated(AminoAcid aa, std::optional<std::int32_t> seq);
  static AminoAcidError MissingTemplate(AminoAcid aa);
  static AminoAcidError DuplicateAtoms(AminoAcid aa, std::optional<std::int32_t> seq,
                                       Names names);
  static AminoAcidError WrongAtoms(AminoAcid aa, std::optional<std::int32_t> seq, Names names);
  // Carries only the sequence id and insertion code; no amino acid or names are set.
  static AminoAcidError DuplicateAminoAcid(std::int32_t seq_id,
                                           std::optional<std::string> insertion_code);

  Kind kind() const { return kind_; }
  // Fields of the variants that carry them; the others leave them empty.
  const std::string& label() const { return label_; }
  AminoAcid amino_acid() const { return aa_; }
  std::optional<std::int32_t> seq() const { return seq_; }
  const Names& names() const { return names_; }
  std::int32_t seq_id() const { return seq_id_; }
  const std::optional<std::string>& insertion_code() const { return insertion_code_; }

  std::string message() const override;

 private:
  // A private constructor, so values come only from the factories, each of which decides which
  // fields to set.
  explicit AminoAcidError(Kind kind) : kind_(kind) {}
  static AminoAcidError with_names(Kind kind, AminoAcid aa, std::optional<std::int32_t> seq,
                                   Names names);

  Kind kind_;
  std::string label_;
  // Keeps AminoAcid's default of GLY for kinds that do not set it.
  AminoAcid aa_;
  std::optional<std::int32_t> seq_;
  Names names_;
  // Zero unless the kind is DuplicateAminoAcid.
  std::int32_t seq_id_ = 0;
  std::optional<std::string> insertion_code_;
};

}  // namespace vyr
