/*
 * Converts each AminoAcid value to its three-letter code through one table indexed by the enum
 * value, and converts codes back by scanning the same table, so the table order must match the
 * enum order.
 */
#include "model/amino_acid.h"

#include <array>

namespace vyr {

namespace {

// clang-format off
constexpr std::array<std::string_view, AminoAcid::count> kCodes = {
    "GLY", "ALA", "VAL", "LEU", "ILE", "PRO", "SER", "THR", "ASN", "GLN", "CYS", "CYD", "CYX",
    "MET", "PHE", "TYR", "TYD", "TRP", "ASP", "ASH", "GLU", "GLH", "HIS", "HIN", "HID", "HIE",
    "HIP", "LYS", "LYD", "LYN", "ARG", "ARN", "HYP", "ACE", "NME", "NMA", "UNK"};
// clang-format on

}  // namespace

std::string_view AminoAcid::code() const { return kCodes[value]; }

std::optional<AminoAcid> AminoAcid::from_code(std::string_view text) {
  // Any text that is not three bytes long cannot match; the comparison is byte-exact, so lower
  // case fails.
  if (text.size() != 3) return std::nullopt;
  for (int i = 0; i < count; ++i) {
    if (kCodes[i] == text) return AminoAcid(static_cast<Value>(i));
  }
  return std::nullopt;
}

}  // namespace vyr
