// Chemical elements as one byte holding the atomic number 1 to 118.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vyr {

struct Element {
  // clang-format off
  enum Value : std::uint8_t {
    H = 1, He, Li, Be, B, C, N, O, F, Ne, Na, Mg, Al, Si, P, S, Cl, Ar, K, Ca, Sc, Ti, V, Cr, Mn,
    Fe, Co, Ni, Cu, Zn, Ga, Ge, As, Se, Br, Kr, Rb, Sr, Y, Zr, Nb, Mo, Tc, Ru, Rh, Pd, Ag, Cd,
    In, Sn, Sb, Te, I, Xe, Cs, Ba, La, Ce, Pr, Nd, Pm, Sm, Eu, Gd, Tb, Dy, Ho, Er, Tm, Yb, Lu,
    Hf, Ta, W, Re, Os, Ir, Pt, Au, Hg, Tl, Pb, Bi, Po, At, Rn, Fr, Ra, Ac, Th, Pa, U, Np, Pu,
    Am, Cm, Bk, Cf, Es, Fm, Md, No, Lr, Rf, Db, Sg, Bh, Hs, Mt, Ds, Rg, Cn, Nh, Fl, Mc, Lv, Ts,
    Og
  };
  // clang-format on
  static constexpr int count = 118;

  Value value = H;

  constexpr Element() = default;
  constexpr Element(Value v) : value(v) {}
  constexpr operator Value() const { return value; }
  constexpr std::uint8_t atomic_number() const { return value; }

  // The IUPAC symbol, "H" to "Og".
  std::string_view symbol() const;
  // The element whose symbol equals text without regard to ASCII letter case; nothing is trimmed.
  static std::optional<Element> from_symbol(std::string_view text);
  // The element of atomic number z (1 to 118).
  static std::optional<Element> from_atomic_number(unsigned z);
};

}  // namespace vyr
