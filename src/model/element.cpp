/*
 * Converts between element values and their symbols. symbol() indexes the symbol table by atomic
 * number minus one. from_symbol looks up a 26×27 table that is built at compile time from that
 * same symbol table.
 */
#include "model/element.h"

#include <array>

namespace vyr {

namespace {

// clang-format off
constexpr std::array<std::string_view, Element::count> kSymbols = {
    "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",  "S",
    "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge",
    "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd",
    "In", "Sn", "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd",
    "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg",
    "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th", "Pa", "U",  "Np", "Pu", "Am", "Cm",
    "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr", "Rf", "Db", "Sg", "Bh", "Hs", "Mt", "Ds", "Rg", "Cn",
    "Nh", "Fl", "Mc", "Lv", "Ts", "Og"};
// clang-format on

constexpr char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }


struct Lookup {
  // Indexed by the upper-cased first letter (A to Z) and second letter (0 for none, A to Z).
  std::array<std::array<std::uint8_t, 27>, 26> z{};
  // Stores i + 1, which is the atomic number, so 0 means no element. For example, "Cl" at index 16
  // sets z[2][12] to 17.
  constexpr Lookup() {
    for (int i = 0; i < Element::count; ++i) {
      std::string_view s = kSymbols[i];
      int first = upper(s[0]) - 'A';
      int second = s.size() == 2 ? upper(s[1]) - 'A' + 1 : 0;
      z[first][second] = static_cast<std::uint8_t>(i + 1);
    }
  }
};
constexpr Lookup kLookup;

}  // namespace

// value must be 1 to 118, which both from_symbol and from_atomic_number guarantee.
std::string_view Element::symbol() const { return kSymbols[value - 1]; }

std::optional<Element> Element::from_symbol(std::string_view text) {
  // Letters are upper-cased on both sides, so "cl", "CL" and "Cl" all give chlorine. A non-letter
  // in either position rejects the text.
  if (text.empty() || text.size() > 2) return std::nullopt;
  char a = upper(text[0]);
  if (a < 'A' || a > 'Z') return std::nullopt;
  int second = 0;
  if (text.size() == 2) {
    char b = upper(text[1]);
    if (b < 'A' || b > 'Z') return std::nullopt;
    second = b - 'A' + 1;
  }
  std::uint8_t z = kLookup.z[a - 'A'][second];
  if (z == 0) return std::nullopt;
  return Element(static_cast<Value>(z));
}

std::optional<Element> Element::from_atomic_number(unsigned z) {
  if (z < 1 || z > static_cast<unsigned>(count)) return std::nullopt;
  return Element(static_cast<Value>(z));
}

}  // namespace vyr
