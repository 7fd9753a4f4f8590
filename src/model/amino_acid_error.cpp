/*
 * Builds AminoAcidError values through named factories and renders them as text. Most factories go
 * through with_names, which fills in the amino acid, the optional sequence number and the atom
 * names. BadAtomLabel sets only the label, and DuplicateAminoAcid sets only the sequence id and
 * insertion code, leaving the other fields at their defaults. message() switches on the kind and
 * composes one line from the fields that kind fills.
 */
#include "model/amino_acid_error.h"

#include <algorithm>
#include <utility>

#include "base/panic.h"
#include "model/debug_text.h"

namespace vyr {

// Shared by every factory that reports a specific amino acid; a caller with no names or no
// sequence number passes an empty list or nullopt.
AminoAcidError AminoAcidError::with_names(Kind kind, AminoAcid aa,
                                          std::optional<std::int32_t> seq, Names names) {
  AminoAcidError e(kind);
  e.aa_ = aa;
  e.seq_ = seq;
  e.names_ = std::move(names);
  return e;
}

AminoAcidError AminoAcidError::BadAtomLabel(std::string label) {
  AminoAcidError e(Kind::BadAtomLabel);
  e.label_ = std::move(label);
  return e;
}

AminoAcidError AminoAcidError::BadProtonationState(AminoAcid aa, std::optional<std::int32_t> seq,
                                                   Names names) {
  return with_names(Kind::BadProtonationState, aa, seq, std::move(names));
}

AminoAcidError AminoAcidError::CovalentBinderClash(AminoAcid aa, std::optional<std::int32_t> seq,
                                                   Names names) {
  return with_names(Kind::CovalentBinderClash, aa, seq, std::move(names));
}

AminoAcidError AminoAcidError::MissingHeavyAtoms(AminoAcid aa, std::optional<std::int32_t> seq,
                                                 Names names) {
  return with_names(Kind::MissingHeavyAtoms, aa, seq, std::move(names));
}

AminoAcidError AminoAcidError::Unprotonated(AminoAcid aa, std::optional<std::int32_t> seq) {
  return with_names(Kind::Unprotonated, aa, seq, {});
}

// No sequence number is stored here, and the MissingTemplate message prints only the code.
AminoAcidError AminoAcidError::MissingTemplate(AminoAcid aa) {
  return with_names(Kind::MissingTemplate, aa, std::nullopt, {});
}

AminoAcidError AminoAcidError::DuplicateAtoms(AminoAcid aa, std::optional<std::int32_t> seq,
                                              Names names) {
  return with_names(Kind::DuplicateAtoms, aa, seq, std::move(names));
}

AminoAcidError AminoAcidError::WrongAtoms(AminoAcid aa, std::optional<std::int32_t> seq,
                                          Names names) {
  return with_names(Kind::WrongAtoms, aa, seq, std::move(names));
}

AminoAcidError AminoAcidError::DuplicateAminoAcid(std::int32_t seq_id,
                                                  std::optional<std::string> insertion_code) {
  AminoAcidError e(Kind::DuplicateAminoAcid);
  e.seq_id_ = seq_id;
  e.insertion_code_ = std::move(insertion_code);
  return e;
}

std::string AminoAcidError::message() const {
  // Kinds that set no amino acid leave aa_ at its default of GLY, so code() still reads a valid
  // table entry; that text is used only by the kinds that set it.
  const std::string aa(aa_.code());
  const std::string seq = seq_ ? std::to_string(*seq_) : "???";
  // The sort works on a copy, so names_ keeps its order and message() stays const. Only the
  // protonation and covalent-binder messages sort; for example, {"N","HB2","CA"} becomes CA, HB2,
  // N.
  const auto sorted_names = [this] {
    Names copy = names_;
    std::sort(copy.begin(), copy.end());  // byte-wise: char_traits<char> compares unsigned
    return debug_list(copy);
  };
  switch (kind_) {
    case Kind::BadAtomLabel:
      return "bad atom label: " + debug_quoted(label_);
    case Kind::BadProtonationState:
      return "bad protonation state for " + aa + " @ " + seq + ": " + sorted_names() +
             " doesn't match a known state";
    case Kind::CovalentBinderClash:
      return "on " + aa + " @ " + seq + ": the atom(s) " + sorted_names() +
             " clash with a covalent binder";
    case Kind::MissingHeavyAtoms:
      return "missing heavy atoms in " + aa + " @ " + seq + ": " + debug_list(names_) +
             " are missing";
    case Kind::Unprotonated:
      return "amino acid " + aa + " @ " + seq +
             " is unprotonated, but protonation is required for this task";
    case Kind::MissingTemplate:
      return "missing template for " + aa;
    case Kind::DuplicateAtoms:
      return "duplicate atoms in " + aa + " @ " + seq + ": " + debug_list(names_) +
             " appear more than once";
    case Kind::WrongAtoms:
      return "wrong atoms in " + aa + " @ " + seq + ": " + debug_list(names_) +
             " should not be present";
    case Kind::DuplicateAminoAcid:
      // The insertion code follows the number with no separator: seq_id 42 with code "A" gives
      // "42A", and with no code it gives "42".
      return "duplicate amino acid with same seq_id and insertion code: " +
             std::to_string(seq_id_) + insertion_code_.value_or("");
  }
  // Every kind returns above, so this is reached only for a kind_ outside the enum.
  VYR_UNREACHABLE();
}

}  // namespace vyr
