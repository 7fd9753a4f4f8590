// The closed vocabulary of amino-acid atom names that the residue chemistry works with, and the
// per-residue renames that map the alternative names of structure files onto the template names.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "model/amino_acid.h"

namespace vyr {

struct AtomName {
  // Names that begin with a digit ("1HA", "1H") are spelled with a leading underscore.
  // clang-format off
  enum Value : std::uint8_t {
    N, CA, C, O, CB, CG, CG1, CG2, CD, CD1,
    CD2, CE, CE1, CE2, CE3, CZ, CZ2, CZ3, CH2, OG,
    OG1, OD, OD1, OD2, OE1, OE2, OH, ND1, ND2, NE,
    NE1, NE2, NZ, NH1, NH2, SG, SD, H, HA, HA2,
    HA3, HB, HB1, HB2, HB3, HG, HG1, HG2, HG3, HG11,
    HG12, HG13, HG21, HG22, HG23, HD, HD1, HD2, HD3, HD11,
    HD12, HD13, HD21, HD22, HD23, HE, HE1, HE2, HE3, HE21,
    HE22, HZ, HZ1, HZ2, HZ3, HH, HH2, HH11, HH12, HH21,
    HH22, OXT, HXT, CH3, H1, H2, H3, _1HA, _2HA, _3HA,
    HH31, HH32, HH33, _1H, _2H, _3H, OC1, OC2, HA1
  };
  // clang-format on
  static constexpr int count = 99;

  Value value = N;

  constexpr AtomName() = default;
  constexpr AtomName(Value v) : value(v) {}
  constexpr operator Value() const { return value; }

  // The upper-case text of the name.
  std::string_view as_str() const;
  // The name whose text equals text byte for byte: no trimming, no case folding.
  static std::optional<AtomName> from_str(std::string_view text);
  // The template name for this name in an amino acid of type aa. Total and idempotent.
  inline AtomName normalize(AminoAcid aa) const;
};

namespace detail {
// The normalised name of every name for every amino-acid type.
extern const std::array<std::array<AtomName::Value, AtomName::count>, AminoAcid::count>
    kNormalizedNames;
}  // namespace detail

inline AtomName AtomName::normalize(AminoAcid aa) const {
  return detail::kNormalizedNames[aa.value][value];
}

// A set of atom names as a bit mask; iteration is in ascending value order.
class AtomNameSet {
 public:
  constexpr AtomNameSet() = default;
  constexpr AtomNameSet(std::initializer_list<AtomName::Value> names) {
    for (AtomName::Value n : names) insert(n);
  }

  constexpr bool contains(AtomName name) const {
    return (bits_[name.value >> 6] >> (name.value & 63)) & 1;
  }
  // True when the name was not there before.
  constexpr bool insert(AtomName name) {
    const std::uint64_t bit = std::uint64_t{1} << (name.value & 63);
    std::uint64_t& word = bits_[name.value >> 6];
    const bool fresh = (word & bit) == 0;
    word |= bit;
    return fresh;
  }
  constexpr bool empty() const { return (bits_[0] | bits_[1]) == 0; }
  constexpr int size() const { return std::popcount(bits_[0]) + std::popcount(bits_[1]); }

  // The names of this set that are not in other.
  constexpr AtomNameSet minus(const AtomNameSet& other) const {
    AtomNameSet out;
    out.bits_[0] = bits_[0] & ~other.bits_[0];
    out.bits_[1] = bits_[1] & ~other.bits_[1];
    return out;
  }
  constexpr AtomNameSet& operator|=(const AtomNameSet& other) {
    bits_[0] |= other.bits_[0];
    bits_[1] |= other.bits_[1];
    return *this;
  }
  // Every name normalised for aa.
  AtomNameSet normalized(AminoAcid aa) const;

  template <class F>
  constexpr void for_each(F&& f) const {
    for (int w = 0; w < 2; ++w) {
      for (std::uint64_t rest = bits_[w]; rest != 0; rest &= rest - 1) {
        f(AtomName(static_cast<AtomName::Value>(64 * w + std::countr_zero(rest))));
      }
    }
  }

  constexpr bool operator==(const AtomNameSet&) const = default;

 private:
  std::uint64_t bits_[2] = {0, 0};
};

}  // namespace vyr
