/*
 * Checks AtomName's text table, per-amino-acid normalize and its idempotence, and the AtomNameSet
 * operations. Loops walk every value from 0 to count - 1 by casting ints to the enum, so they rely
 * on the values being dense.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "chemistry/atom_name.h"

namespace vyr {
namespace {

using A = AtomName;
using AA = AminoAcid;

// Each spelling must be new to the set and must parse back to the same value. Parsing is exact: a
// lower-case form, a space on either side or a trailing NUL all fail. With the size check below,
// this means there are 99 distinct names.
TEST(AtomName, EveryTextRoundTripsAndVariantsDoNotParse) {
  std::set<std::string> seen;
  for (int i = 0; i < AtomName::count; ++i) {
    const AtomName name(static_cast<A::Value>(i));
    const std::string text(name.as_str());
    EXPECT_TRUE(seen.insert(text).second) << text;
    ASSERT_EQ(AtomName::from_str(text), name) << text;

    std::string lower = text;
    // The cast to unsigned char is needed because passing a negative char to std::tolower is
    // undefined.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only names that contain a letter change in lower case; all of them do.
    EXPECT_FALSE(AtomName::from_str(lower)) << lower;
    EXPECT_FALSE(AtomName::from_str(text + " ")) << text;
    EXPECT_FALSE(AtomName::from_str(" " + text)) << text;
    EXPECT_FALSE(AtomName::from_str(text + std::string(1, '\0'))) << text;
  }
  EXPECT_EQ(seen.size(), 99u);
  // A digit added gives no name, except where the longer text is a name of its own.
  for (const char* text : {"CA1", "N1", "HZ4", "HH311", "OXT1", "1HA1", "4H", ""}) {
    EXPECT_FALSE(AtomName::from_str(text)) << text;
  }
  // "HA1" and "1HA" are names of their own, unlike the digit-added variants above. Names that
  // begin with a digit use an enumerator with a leading underscore.
  EXPECT_EQ(AtomName::from_str("HA1"), A::HA1);
  EXPECT_EQ(AtomName::from_str("1HA"), A::_1HA);
  EXPECT_EQ(A(A::_3H).as_str(), "3H");
  EXPECT_EQ(A(A::N).as_str(), "N");
  EXPECT_EQ(A(A::HA1).as_str(), "HA1");
}

// The result depends on the code. For example, GLY turns HA1 into HA3 while ALA keeps it, ILE
// turns CD into CD1 while PRO keeps it, and NME turns CH3 into C while ACE keeps CH3.
TEST(AtomName, Normalize) {
  const struct {
    AA::Value aa;
    A::Value from;
    A::Value to;
  } cases[] = {
      {AA::GLY, A::HA1, A::HA3},  {AA::ALA, A::HA1, A::HA1},  {AA::ILE, A::HB1, A::HB1},
      {AA::ILE, A::CD, A::CD1},   {AA::PRO, A::CD, A::CD},    {AA::ILE, A::HG11, A::HG13},
      {AA::ILE, A::HD2, A::HD12}, {AA::ILE, A::HD3, A::HD13}, {AA::LEU, A::HB1, A::HB3},
      {AA::HIP, A::HB1, A::HB3},  {AA::ALA, A::HB1, A::HB1},  {AA::VAL, A::HG11, A::HG11},
      {AA::PRO, A::HG1, A::HG3},  {AA::PRO, A::HD1, A::HD3},  {AA::ARN, A::HD1, A::HD3},
      {AA::GLN, A::HG1, A::HG3},  {AA::GLN, A::HD1, A::HD1},  {AA::CYX, A::HG1, A::HG3},
      {AA::LYN, A::HE1, A::HE3},  {AA::LYS, A::HD1, A::HD3},  {AA::HYP, A::HD1, A::HD3},
      {AA::HYP, A::HG1, A::HG1},  {AA::MET, A::HE1, A::HE1},  {AA::ACE, A::_1H, A::H1},
      {AA::ACE, A::_2H, A::H2},   {AA::ACE, A::HH33, A::H3},  {AA::NME, A::_1H, A::_1H},
      {AA::NME, A::HH32, A::H2},  {AA::NME, A::CH3, A::C},    {AA::ACE, A::CH3, A::CH3},
      {AA::ACE, A::H1, A::H1},    {AA::ACE, A::OC1, A::OC1},  {AA::NME, A::OC2, A::OC2},
      {AA::GLY, A::_1H, A::_1H},  {AA::ALA, A::_3H, A::_3H},  {AA::LYS, A::HH31, A::HH31},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(A(c.from).normalize(c.aa), c.to)
        << AA(c.aa).code() << " " << A(c.from).as_str();
  }
  // The common rules hold for every code from GLY to HYP and for no cap.
  for (int aa = AA::GLY; aa <= AA::HYP; ++aa) {
    const AA code(static_cast<AA::Value>(aa));
    EXPECT_EQ(A(A::H1).normalize(code), A::H) << code.code();
    EXPECT_EQ(A(A::OC1).normalize(code), A::O) << code.code();
    EXPECT_EQ(A(A::OC2).normalize(code), A::OXT) << code.code();
    EXPECT_EQ(A(A::H2).normalize(code), A::H2) << code.code();
  }
  // For NMA and UNK, every name is left as it is.
  for (AA::Value aa : {AA::NMA, AA::UNK}) {
    for (int n = 0; n < AtomName::count; ++n) {
      EXPECT_EQ(A(static_cast<A::Value>(n)).normalize(aa), n);
    }
  }
}

// Normalizing a result again must not change it, for every code and name, so no rule's output is
// the input of another rule.
TEST(AtomName, NormalizeIsIdempotent) {
  for (int aa = 0; aa < AminoAcid::count; ++aa) {
    for (int n = 0; n < AtomName::count; ++n) {
      const AA code(static_cast<AA::Value>(aa));
      const A once = A(static_cast<A::Value>(n)).normalize(code);
      EXPECT_EQ(once.normalize(code), once) << code.code() << " " << once.as_str();
    }
  }
}

// insert returns whether the name was new. for_each visits in a fixed order, not insertion order.
// normalized applies the GLY rules to each member, so OC2 becomes OXT and HA1 becomes HA3. minus
// ignores names the set lacks, such as CA.
TEST(AtomNameSet, Operations) {
  AtomNameSet set{A::HA1, A::N, A::HXT};
  EXPECT_EQ(set.size(), 3);
  EXPECT_FALSE(set.insert(A::N));
  EXPECT_TRUE(set.insert(A::OC2));
  EXPECT_TRUE(set.contains(A::HA1));
  EXPECT_FALSE(set.contains(A::CA));
  std::string order;
  set.for_each([&](AtomName n) { order += std::string(n.as_str()) + ","; });
  EXPECT_EQ(order, "N,HXT,OC2,HA1,");
  EXPECT_EQ(set.normalized(AA::GLY), (AtomNameSet{A::N, A::OXT, A::HXT, A::HA3}));
  EXPECT_EQ(set.minus(AtomNameSet{A::N, A::CA, A::HA1}), (AtomNameSet{A::HXT, A::OC2}));
  EXPECT_TRUE(AtomNameSet().empty());
}

}  // namespace
}  // namespace vyr
