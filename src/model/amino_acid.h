// The 37 amino-acid codes as one byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vyr {

struct AminoAcid {
  // clang-format off
  enum Value : std::uint8_t {
    GLY, ALA, VAL, LEU, ILE, PRO, SER, THR, ASN, GLN, CYS, CYD, CYX, MET, PHE, TYR, TYD, TRP, ASP,
    ASH, GLU, GLH, HIS, HIN, HID, HIE, HIP, LYS, LYD, LYN, ARG, ARN, HYP, ACE, NME, NMA, UNK
  };
  // clang-format on
  static constexpr int count = 37;

  Value value = GLY;

  constexpr AminoAcid() = default;
  constexpr AminoAcid(Value v) : value(v) {}
  constexpr operator Value() const { return value; }

  // The three-letter upper-case code.
  std::string_view code() const;
  // The amino acid whose code equals text exactly (upper case only).
  static std::optional<AminoAcid> from_code(std::string_view text);
};

}  // namespace vyr
