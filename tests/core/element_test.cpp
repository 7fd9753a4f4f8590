/*
 * Tests element lookup by symbol (case-insensitive, no padding) and by atomic number, and that
 * amino-acid codes are matched exactly.
 */
#include <gtest/gtest.h>

#include "model/amino_acid.h"
#include "model/element.h"

namespace vyr {
namespace {

TEST(Element, FromSymbolIgnoresCase) {
  for (const char* s : {"fe", "FE", "Fe", "fE"}) {
    auto e = Element::from_symbol(s);
    ASSERT_TRUE(e) << s;
    EXPECT_EQ(e->atomic_number(), 26);
  }
  // Surrounding spaces, unknown symbols and the empty string are all rejected.
  for (const char* s : {"X", "", "Fe ", " C", "Uuo", "J"}) EXPECT_FALSE(Element::from_symbol(s)) << s;
}

TEST(Element, SymbolsRoundTrip) {
  EXPECT_EQ(Element(Element::Nh).symbol(), "Nh");
  EXPECT_EQ(Element(Element::Og).symbol(), "Og");
  EXPECT_EQ(Element(Element::Og).atomic_number(), 118);
  // Every atomic number from 1 to 118 maps to a symbol that reads back to the same number.
  for (unsigned z = 1; z <= 118; ++z) {
    auto e = Element::from_atomic_number(z);
    ASSERT_TRUE(e);
    auto back = Element::from_symbol(e->symbol());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->atomic_number(), z);
  }
}

TEST(AminoAcid, FromCodeIsExact) {
  EXPECT_EQ(AminoAcid::from_code("ASH"), AminoAcid(AminoAcid::ASH));
  EXPECT_EQ(AminoAcid::from_code("HIP")->value, 26);
  EXPECT_EQ(AminoAcid(AminoAcid::UNK).code(), "UNK");
  // Unlike element symbols, codes are case-sensitive and must be exact, so "his" and "Ala" fail.
  for (const char* s : {"his", "HISA", "", "Ala"}) EXPECT_FALSE(AminoAcid::from_code(s)) << s;
}

}  // namespace
}  // namespace vyr
