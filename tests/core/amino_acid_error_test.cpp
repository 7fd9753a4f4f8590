/*
 * Checks the message text of each AminoAcidError kind, that lists of atom names in messages are
 * sorted bytewise while names() keeps the given order, that the errors can be caught as Error, and
 * how debug_quoted and debug_list escape text. Most checks are tables of input and expected
 * output, run in a loop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/amino_acid_error.h"
#include "model/debug_text.h"

namespace vyr {
namespace {

using E = AminoAcidError;

TEST(AminoAcidError, Messages) {
  const struct {
    E error;
    const char* want;
  } cases[] = {
      {E::BadAtomLabel("ca"), R"(bad atom label: "ca")"},
      {E::BadAtomLabel("C\tA"), R"(bad atom label: "C\tA")"},
      {E::BadProtonationState(AminoAcid::LYS, 9, {"HZ3", "H", "HA"}),
       R"(bad protonation state for LYS @ 9: ["H", "HA", "HZ3"] doesn't match a known state)"},
      {E::CovalentBinderClash(AminoAcid::SER, -3, {"OG", "HG", "H"}),
       R"(on SER @ -3: the atom(s) ["H", "HG", "OG"] clash with a covalent binder)"},
      {E::MissingHeavyAtoms(AminoAcid::ILE, 12, {"CD1", "CB"}),
       R"(missing heavy atoms in ILE @ 12: ["CD1", "CB"] are missing)"},
      {E::Unprotonated(AminoAcid::HIS, std::nullopt),
       "amino acid HIS @ ??? is unprotonated, but protonation is required for this task"},
      {E::MissingTemplate(AminoAcid::UNK), "missing template for UNK"},
      {E::DuplicateAtoms(AminoAcid::ALA, 7, {"CA"}),
       R"(duplicate atoms in ALA @ 7: ["CA"] appear more than once)"},
      {E::DuplicateAtoms(AminoAcid::ALA, std::nullopt, {"CA"}),
       R"(duplicate atoms in ALA @ ???: ["CA"] appear more than once)"},
      {E::WrongAtoms(AminoAcid::GLY, -2147483647 - 1, {"HB3", "CB"}),
       R"(wrong atoms in GLY @ -2147483648: ["HB3", "CB"] should not be present)"},
      {E::WrongAtoms(AminoAcid::GLY, 0, {}), "wrong atoms in GLY @ 0: [] should not be present"},
      {E::DuplicateAminoAcid(10, std::nullopt),
       "duplicate amino acid with same seq_id and insertion code: 10"},
      {E::DuplicateAminoAcid(15, "A"),
       "duplicate amino acid with same seq_id and insertion code: 15A"},
      {E::DuplicateAminoAcid(-1, ""),
       "duplicate amino acid with same seq_id and insertion code: -1"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.want);
}

// 'H' (0x48) sorts before 'h' (0x68), and the non-ASCII name's first byte is above every ASCII
// byte. names() still returns the list as given, so only the message text is sorted.
TEST(AminoAcidError, SortIsBytewiseWithPrefixesFirst) {
  // Upper case before lower case, a prefix before its extensions, non-ASCII last.
  const E e = E::BadProtonationState(AminoAcid::GLU, 1, {"HE2", "h", "H", "\xc3\x85", "HE"});
  EXPECT_EQ(e.message(),
            "bad protonation state for GLU @ 1: [\"H\", \"HE\", \"HE2\", \"h\", \"\xc3\x85\"] "
            "doesn't match a known state");
  EXPECT_EQ(e.names(), (std::vector<std::string>{"HE2", "h", "H", "\xc3\x85", "HE"}));
}

// The error is thrown by value and caught as const Error&, which requires AminoAcidError to derive
// from Error. Any other exception type would escape and fail the test.
TEST(AminoAcidError, IsAnError) {
  try {
    throw E::MissingTemplate(AminoAcid::ACE);
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "missing template for ACE");
  }
}

TEST(DebugQuoted, Escapes) {
  const struct {
    std::string text;
    const char* want;
  } cases[] = {
      {"", R"("")"},
      {"CA", R"("CA")"},
      {"say \"hi\" \\ 'x'", R"("say \"hi\" \\ 'x'")"},
      {std::string("a\0b\t\r\n", 6), R"("a\0b\t\r\n")"},
      {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
      {"\xc3\xa9\xe6\xb0\xb4", "\"\xc3\xa9\xe6\xb0\xb4\""},   // printable letters stay
      {"e\xcc\x81", R"("e\u{301}")"},                          // combining acute accent
      {"\xc2\x85\xc2\xa0 ", R"("\u{85}\u{a0} ")"},             // C1 control, no-break space
      {"\xe2\x80\x8b\xe2\x80\xa8", R"("\u{200b}\u{2028}")"},   // format, line separator
      {"\xf3\xa0\x80\xa0", R"("\u{e0020}")"},                  // tag space
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},            // emoji stays
      {"\xef\xbf\xbf", R"("\u{ffff}")"},                       // noncharacter
      // Malformed bytes read as U+FFFD, one per byte, and never pass through.
      {"a\xff" "b", "\"a\xef\xbf\xbd" "b\""},
      {"\xc3", "\"\xef\xbf\xbd\""},
      {"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},           // overlong
      {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},  // surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(debug_quoted(c.text), c.want) << c.text;
  // Items are quoted one by one, joined by ", " and put inside brackets, and an empty item still
  // shows as "".
  EXPECT_EQ(debug_list(std::vector<std::string>{"a\"", ""}), R"(["a\"", ""])");
}

}  // namespace
}  // namespace vyr
