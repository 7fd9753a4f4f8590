#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "api/functions.h"
#include "base/panic.h"
#include "formats/sdf_reader.h"
#include "formats/sdf_writer.h"
#include "data_files.h"

namespace vyr {
namespace {

Conformer molecule(std::vector<Element> symbols, std::vector<float> geometry) {
  Conformer c;
  c.topology.symbols = std::move(symbols);
  c.topology.geometry = std::move(geometry);
  return c;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (true) {
    std::size_t nl = text.find('\n', pos);
    out.push_back(text.substr(pos, nl - pos));
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  return out;
}

std::string error_of(const Conformer& c) {
  try {
    write_sdf(c);
  } catch (const SdfErrorKind& e) {
    return e.message();
  }
  return "(written)";
}

std::string panic_of(const Conformer& c) {
  try {
    write_sdf(c);
  } catch (const Panic& p) {
    return p.message();
  }
  return "(written)";
}

// The kind's text, "panic: " and the internal failure's text, or "(written)".
std::string outcome_of(const Conformer& c) {
  try {
    write_sdf(c);
  } catch (const SdfErrorKind& e) {
    return e.message();
  } catch (const Panic& p) {
    return "panic: " + p.message();
  }
  return "(written)";
}

Conformer with(Conformer c, auto&& edit) {
  edit(c);
  return c;
}

Conformer carbons(std::size_t n) {
  return molecule(std::vector<Element>(n, Element::C), std::vector<float>(3 * n, 0.0f));
}

Conformer with_bonds(Conformer c, std::size_t count) {
  c.topology.connectivity = std::vector<Bond>(count, Bond{0, 1, 1});
  return c;
}

// The C library's four decimals of the exact value, as the reader gets them.
std::string four_decimals(float v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(v));
  return buf;
}

// The charges the writer takes: those of the V1 names, else the V0 ones; missing ones read as 0.
std::vector<std::int32_t> written_charges(const Topology& t) {
  const OptList<std::int32_t>& q =
      t.resolved_version() == TopologyVersion::V1 ? t.formal_charges : t.atom_charges;
  return q ? *q : std::vector<std::int32_t>(t.symbols.size(), 0);
}

std::string title_of(const Conformer& c) {
  return c.residue_labels && !c.residue_labels->empty() ? c.residue_labels->front().text : "";
}

// The first refusal the rules call for, in their order, coordinates judged by four_decimals.
std::optional<SdfErrorKind::Value> refusal_due(const Conformer& c) {
  const Topology& t = c.topology;
  const std::size_t n = t.symbols.size();
  const std::vector<Bond> bonds = t.connectivity.value_or(std::vector<Bond>{});
  const std::string title = title_of(c);
  if (title.find('\n') != std::string::npos || (!title.empty() && title.back() == '\r')) {
    return SdfErrorKind::TitleHoldsLineEnd;
  }
  if (n > 999) return SdfErrorKind::TooManyAtoms;
  if (bonds.size() > 999) return SdfErrorKind::TooManyBonds;
  for (std::int32_t q : written_charges(t)) {
    if (q < -15 || q > 15) return SdfErrorKind::FormatCharge;
  }
  for (float v : t.geometry) {
    if (four_decimals(v).size() > 10) return SdfErrorKind::CoordinateTooWide;
  }
  for (const Bond& b : bonds) {
    if (b.first >= n) return SdfErrorKind::BondAtom1OutOfRange;
    if (b.second >= n) return SdfErrorKind::BondAtom2OutOfRange;
  }
  return std::nullopt;
}

// One record with the document's title, elements, bonds and the charges of its atoms, each
// coordinate the float nearest its four-decimal text.
void expect_reads_back(const Conformer& c, const std::string& text) {
  std::vector<Conformer> again;
  ASSERT_NO_THROW(again = parse_sdf(text)) << text;
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].residue_labels, (std::vector<Label>{{0, title_of(c)}}));
  const Topology& a = c.topology;
  const Topology& b = again[0].topology;
  EXPECT_EQ(b.symbols, a.symbols);
  EXPECT_EQ(b.connectivity, a.connectivity.value_or(std::vector<Bond>{}));
  std::vector<std::int32_t> charges = written_charges(a);
  if (charges.size() > a.symbols.size()) charges.resize(a.symbols.size());
  EXPECT_EQ(b.formal_charges, charges);
  ASSERT_EQ(b.geometry.size(), a.geometry.size());
  for (std::size_t i = 0; i < a.geometry.size(); ++i) {
    const std::string d = four_decimals(a.geometry[i]);
    ASSERT_EQ(b.geometry[i], static_cast<float>(std::strtod(d.c_str(), nullptr))) << i << " " << d;
  }
}

TEST(SdfWriter, WholeRecord) {
  Conformer c = molecule({Element::Cl, Element::C, Element::O},
                         {1.5f, -0.25f, 0.0f, 10.0f, -100.125f, 2.0f, 0.0f, 0.0f, -1.0f});
  c.topology.connectivity = std::vector<Bond>{{0, 1, 1}, {1, 2, 2}};
  c.topology.formal_charges = std::vector<std::int32_t>{-1, 0, 1};
  c.residue_labels = std::vector<Label>{{0, "ligand 1"}, {1, "ignored"}};
  EXPECT_EQ(write_sdf(c),
            "ligand 1\n"
            "     DAZE           3D\n"
            "\n"
            "  3  2  0  0  0  0  0  0  0  0999 V2000\n"
            "    1.5000   -0.2500    0.0000 Cl  0  5  0  0  0  0  0  0  0  0  0  0\n"
            "   10.0000 -100.1250    2.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
            "    0.0000    0.0000   -1.0000 O   0  3  0  0  0  0  0  0  0  0  0  0\n"
            "  1  2  1  0     0  0\n"
            "  2  3  2  0     0  0\n"
            "M  END\n"
            "$$$$");

  // Nothing but the header, the counts and the closing text.
  EXPECT_EQ(write_sdf(Conformer{}),
            "\n     DAZE           3D\n\n  0  0  0  0  0  0  0  0  0  0999 V2000\nM  END\n$$$$");
  // No label: an empty title.
  Conformer odd;
  odd.residue_labels = std::vector<Label>{};
  EXPECT_EQ(lines_of(write_sdf(odd)).at(0), "");
}

std::vector<std::string> atom_codes(const std::string& text) {
  std::vector<std::string> codes;
  for (const std::string& l : lines_of(text)) {
    if (l.size() == 69) codes.push_back(l.substr(36, 3));
  }
  return codes;
}

std::vector<std::string> chg_lines(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& l : lines_of(text)) {
    if (l.rfind("M  CHG", 0) == 0) out.push_back(l);
  }
  return out;
}

TEST(SdfWriter, ChargeModes) {
  Conformer c = molecule(std::vector<Element>(10, Element::N), std::vector<float>(30, 0.0f));
  // No charges: every code 0.
  std::string text = write_sdf(c);
  EXPECT_EQ(atom_codes(text), std::vector<std::string>(10, "  0"));
  EXPECT_TRUE(chg_lines(text).empty());

  // Up to 3: codes only.
  c.topology.formal_charges = std::vector<std::int32_t>{-3, -2, -1, 0, 1, 2, 3, 0, 0, 0};
  text = write_sdf(c);
  EXPECT_EQ(atom_codes(text), (std::vector<std::string>{"  7", "  6", "  5", "  0", "  3", "  2",
                                                        "  1", "  0", "  0", "  0"}));
  EXPECT_TRUE(chg_lines(text).empty());

  // 4 to 15: codes 0 and every atom in the charge lines, eight to a line, zeros included.
  c.topology.formal_charges = std::vector<std::int32_t>{1, 0, -15, 0, 0, 0, 0, 0, 0, 4};
  text = write_sdf(c);
  EXPECT_EQ(atom_codes(text), std::vector<std::string>(10, "  0"));
  EXPECT_EQ(chg_lines(text),
            (std::vector<std::string>{
                "M  CHG  8   1   1   2   0   3 -15   4   0   5   0   6   0   7   0   8   0",
                "M  CHG  2   9   0  10   4"}));
  EXPECT_NE(text.find("  0  0  0  0  0  0  0  0  0  0\nM  CHG  8"), std::string::npos);

  // A V0 document's atom charges serve as its formal charges.
  Conformer v0 = molecule({Element::O}, {0, 0, 0});
  v0.topology.atom_charges = std::vector<std::int32_t>{-2};
  EXPECT_EQ(atom_codes(write_sdf(v0)), std::vector<std::string>{"  6"});
  v0.topology.version = TopologyVersion::V1;
  EXPECT_EQ(atom_codes(write_sdf(v0)), std::vector<std::string>{"  0"});

  // Beyond 15 nothing is written.
  for (std::int32_t q : {16, -16, std::numeric_limits<std::int32_t>::min(),
                         std::numeric_limits<std::int32_t>::max()}) {
    c.topology.formal_charges = std::vector<std::int32_t>(10, 0);
    c.topology.formal_charges->back() = q;
    EXPECT_EQ(error_of(c), "could not format charge") << q;
  }
  // The charge check comes before any atom or bond is looked at.
  Conformer broken = molecule({Element::C}, {});
  broken.topology.formal_charges = std::vector<std::int32_t>{99};
  broken.topology.connectivity = std::vector<Bond>{{0, 0, 254}};
  EXPECT_EQ(error_of(broken), "could not format charge");
}

// A list longer than the atoms picks the charge form and is checked whole, but only the atoms'
// own entries are written.
TEST(SdfWriter, ChargesPastTheLastAtom) {
  struct Case {
    const char* what;
    std::size_t atoms;
    std::vector<std::int32_t> charges;
    std::vector<std::string> codes;
    std::vector<std::string> lines;
  };
  const std::string zeros = "   1   0   2   0   3   0   4   0   5   0   6   0   7   0   8   0";
  const Case cases[] = {
      {"codes", 3, {1, -1, 0, 3, -2}, {"  3", "  5", "  0"}, {}},
      {"lines chosen by an entry past the atoms", 2, {1, 0, 5}, {"  0", "  0"},
       {"M  CHG  2   1   1   2   0"}},
      {"cut inside the second chunk", 10, {0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 7},
       std::vector<std::string>(10, "  0"), {"M  CHG  8" + zeros, "M  CHG  2   9   0  10   4"}},
      {"cut at the end of a chunk", 8, {4, 0, 0, 0, 0, 0, 0, -1, 9},
       std::vector<std::string>(8, "  0"),
       {"M  CHG  8   1   4   2   0   3   0   4   0   5   0   6   0   7   0   8  -1"}},
      {"no atoms", 0, {5}, {}, {}},
      {"as long as the atoms", 9, {0, 0, 0, 0, 0, 0, 0, 0, 4},
       std::vector<std::string>(9, "  0"), {"M  CHG  8" + zeros, "M  CHG  1   9   4"}},
  };
  for (const Case& k : cases) {
    Conformer c = carbons(k.atoms);
    c.topology.formal_charges = k.charges;
    const std::string text = write_sdf(c);
    EXPECT_EQ(atom_codes(text), k.codes) << k.what;
    EXPECT_EQ(chg_lines(text), k.lines) << k.what;
    expect_reads_back(c, text);
  }
  for (std::int32_t q : {16, -16}) {
    Conformer c = carbons(2);
    c.topology.formal_charges = std::vector<std::int32_t>{0, 0, q};
    EXPECT_EQ(error_of(c), "could not format charge") << q;
  }
}

TEST(SdfWriter, Numbers) {
  auto x_text = [](float x) {
    return lines_of(write_sdf(molecule({Element::C}, {x, 0, 0}))).at(4).substr(0, 10);
  };
  // Four decimals from the exact binary value, ties to even.
  EXPECT_EQ(x_text(0.03125f), "    0.0312");
  EXPECT_EQ(x_text(0.09375f), "    0.0938");
  EXPECT_EQ(x_text(1.00005f), "    1.0000");  // exactly 1.0000499486...
  EXPECT_EQ(x_text(2.00005f), "    2.0001");  // exactly 2.0000500679...
  EXPECT_EQ(x_text(-0.0f), "   -0.0000");
  EXPECT_EQ(x_text(-0.00001f), "   -0.0000");
  EXPECT_EQ(x_text(-1234.5f), "-1234.5000");
  EXPECT_EQ(x_text(std::numeric_limits<float>::infinity()), "       inf");
  EXPECT_EQ(x_text(-std::numeric_limits<float>::infinity()), "      -inf");
  EXPECT_EQ(x_text(std::numeric_limits<float>::quiet_NaN()), "       NaN");
  // The widest texts that fill the columns.
  EXPECT_EQ(x_text(99999.99f), "99999.9922");  // the last float below 100000
  EXPECT_EQ(x_text(-9999.999f), "-9999.9990");  // the last float above -10000
}

TEST(SdfWriter, InternalFailures) {
  Conformer c = molecule({Element::C, Element::C}, {0, 0, 0, 1, 1, 1});
  for (std::uint8_t order : {0, 4, 253, 254}) {
    c.topology.connectivity = std::vector<Bond>{{0, 1, 1}, {0, 1, order}};
    EXPECT_EQ(panic_of(c), "not implemented") << int{order};
  }
  c.topology.connectivity.reset();
  c.topology.geometry.pop_back();
  EXPECT_EQ(panic_of(c), "index out of bounds: the len is 5 but the index is 5");
  c.topology.geometry.push_back(1);
  // Codes need a charge per atom; charge lines list what there is.
  c.topology.formal_charges = std::vector<std::int32_t>{1};
  EXPECT_EQ(panic_of(c), "index out of bounds: the len is 1 but the index is 1");
  c.topology.formal_charges = std::vector<std::int32_t>{5};
  EXPECT_EQ(lines_of(write_sdf(c)).at(6), "M  CHG  1   1   5");
  c.topology.formal_charges = std::vector<std::int32_t>{};
  EXPECT_EQ(panic_of(c), "index out of bounds: the len is 0 but the index is 0");
}

TEST(SdfWriter, RefusesWhatTheRecordCannotHold) {
  const std::string written = "(written)";
  const std::string atoms = "too many atoms for V2000";
  const std::string bonds = "too many bonds for V2000";
  const std::string wide = "coordinate does not fit in 10 columns";
  const std::string title = "title holds a line end";
  const std::string charge = "could not format charge";
  const std::string first = "first bond atom index out of range";
  const std::string second = "second bond atom index out of range";
  auto titled = [](Conformer c, std::string text) {
    c.residue_labels = std::vector<Label>{{0, std::move(text)}};
    return c;
  };
  // Atom 1 of two, its coordinate `axis` set to v.
  auto placed = [](std::size_t axis, float v) {
    return with(carbons(2), [&](Conformer& c) { c.topology.geometry[3 + axis] = v; });
  };
  auto bonded = [](std::vector<Bond> b, Conformer c = carbons(2)) {
    c.topology.connectivity = std::move(b);
    return c;
  };
  auto charged = [](Conformer c, std::int32_t q) {
    c.topology.formal_charges = std::vector<std::int32_t>(c.topology.symbols.size(), 0);
    c.topology.formal_charges->back() = q;
    return c;
  };
  struct Case {
    const char* what;
    Conformer doc;
    std::string outcome;
  };
  const Case cases[] = {
      {"999 atoms", carbons(999), written},
      {"1000 atoms", carbons(1000), atoms},
      {"999 bonds", with_bonds(carbons(2), 999), written},
      {"1000 bonds", with_bonds(carbons(2), 1000), bonds},
      {"x -9999.9990", placed(0, -9999.999f), written},
      {"y 99999.9922", placed(1, 99999.99f), written},
      {"z -99999.99: 11 bytes", placed(2, -99999.99f), wide},
      {"x -10000", placed(0, -10000.0f), wide},
      // The nearest floats are 100000 and -10000: judged by the text of the rounded value.
      {"y 99999.9999", placed(1, static_cast<float>(99999.9999)), wide},
      {"z -9999.9999", placed(2, static_cast<float>(-9999.9999)), wide},
      {"x 1e6", placed(0, 1e6f), wide},
      {"y largest float", placed(1, -std::numeric_limits<float>::max()), wide},
      {"z smallest float", placed(2, -std::numeric_limits<float>::denorm_min()), written},
      {"title with a line end", titled(carbons(1), "a\nb"), title},
      {"title ending in a line end", titled(carbons(1), "a\n"), title},
      {"title without one", titled(carbons(1), " a\tb\r "), written},
      // A last "\r" would be read as part of the line end.
      {"title ending in a carriage return", titled(carbons(1), "mol\r"), title},
      {"title of a carriage return", titled(carbons(1), "\r"), title},
      {"title ending in two", titled(carbons(1), "a\r\r"), title},
      {"blank title ending in one", titled(carbons(1), "  \r"), title},
      {"carriage return inside", titled(carbons(1), "a\rb"), written},
      {"carriage return first", titled(carbons(1), "\ra"), written},
      {"spaces at both ends", titled(carbons(1), " a "), written},
      {"tab last", titled(carbons(1), "a\t"), written},
      {"empty title", titled(carbons(1), ""), written},
      {"only the first label is the title",
       with(titled(carbons(1), "a"), [](Conformer& c) { c.residue_labels->push_back({0, "\n"}); }),
       written},
      {"bonds to the last atom", bonded({{1, 0, 255}, {0, 1, 3}}), written},
      {"first atom index at the count", bonded({{2, 0, 1}}), first},
      {"second atom index at the count", bonded({{0, 2, 1}}), second},
      {"first index checked first", bonded({{4294967295u, 2, 1}}), first},
      {"range before bond type", bonded({{0, 2, 254}}), second},
      {"an earlier bond's type first", bonded({{0, 1, 0}, {9, 0, 1}}), "panic: not implemented"},
      {"an earlier bond's range first", bonded({{0, 9, 1}, {0, 1, 0}}), second},
      {"title before atoms", titled(carbons(1000), "\n"), title},
      {"last carriage return before atoms", titled(carbons(1000), "a\r"), title},
      {"atoms before bonds", with_bonds(carbons(1000), 1000), atoms},
      {"atoms before charge", charged(carbons(1000), 16), atoms},
      {"bonds before charge", charged(with_bonds(carbons(2), 1000), -16), bonds},
      {"charge before coordinates", charged(placed(0, 1e6f), 16), charge},
      {"coordinates before bond range", bonded({{5, 5, 1}}, placed(2, -1e5f)), wide},
      {"coordinates before bond type", bonded({{0, 1, 0}}, placed(2, -1e5f)), wide},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome_of(c.doc), c.outcome) << c.what;
    if (c.outcome == written) expect_reads_back(c.doc, write_sdf(c.doc));
  }

  // The counts at their limits, and the last atom number in a bond line.
  Conformer full = with_bonds(carbons(999), 999);
  full.topology.connectivity->back() = Bond{998, 0, 2};
  auto lines = lines_of(write_sdf(full));
  EXPECT_EQ(lines.at(3), "999999  0  0  0  0  0  0  0  0999 V2000");
  EXPECT_EQ(lines.at(4 + 999 + 998), "999  1  2  0     0  0");
  expect_reads_back(full, write_sdf(full));
}

TEST(SdfWriter, WritesWhatReadsBackOrRefuses) {
  std::vector<Conformer> real;
  for (const char* name : {"nci_aids_few.sdf", "cdk2.sdf"}) {
    const std::string text = read_data_file(name);
    ASSERT_FALSE(text.empty()) << name;
    for (Conformer& c : parse_sdf(text)) real.push_back(std::move(c));
  }
  ASSERT_FALSE(real.empty());

  // The real documents, then the same pushed to the limits, one or several at a time.
  const float edges[] = {-10000.0f, -9999.999f, 99999.99f, 100000.0f, -99999.99f, 999999.9f,
                         1e6f,      -0.00005f,  0.00015f,  1e-45f,    3.4e38f};
  std::mt19937 rng(7);
  auto one_in = [&](unsigned k) { return rng() % k == 0; };
  std::set<SdfErrorKind::Value> seen;
  std::size_t wrote = 0, wrote_past_the_atoms = 0;
  for (std::size_t round = 0; round < 20; ++round) {
    for (const Conformer& base : real) {
      Conformer c = base;
      Topology& t = c.topology;
      if (round > 0) {
        std::string& title = c.residue_labels->front().text;
        if (one_in(8)) title.insert(rng() % (title.size() + 1), "\n");
        if (one_in(8)) title.insert(one_in(2) ? 0 : title.size(), "\r");
        if (one_in(8)) {
          const std::size_t n = 999 + rng() % 2;
          t.symbols.resize(n, Element::H);
          t.geometry.resize(3 * n, 1.5f);
          t.formal_charges->resize(n, 0);
        }
        if (one_in(8)) t.connectivity->resize(999 + rng() % 2, Bond{0, 1, 2});
        if (one_in(8)) t.formal_charges->at(rng() % t.symbols.size()) = one_in(2) ? 15 : -16;
        if (one_in(6)) {
          // Entries past the last atom, which may alone pick or refuse the charge form.
          const std::int32_t past[] = {0, 2, -4, 15, -16};
          for (std::size_t k = 1 + rng() % 10; k > 0; --k) {
            t.formal_charges->push_back(past[rng() % std::size(past)]);
          }
        }
        if (one_in(2)) t.geometry[rng() % t.geometry.size()] = edges[rng() % std::size(edges)];
        if (one_in(8)) {
          Bond& b = t.connectivity->at(rng() % t.connectivity->size());
          const auto index = static_cast<std::uint32_t>(t.symbols.size() - one_in(2));
          (one_in(2) ? b.first : b.second) = index;
        }
      }
      const std::optional<SdfErrorKind::Value> due = refusal_due(c);
      std::string text;
      try {
        text = write_sdf(c);
      } catch (const SdfErrorKind& e) {
        EXPECT_EQ(due, std::optional(e.value)) << e.message() << " round " << round;
        seen.insert(e.value);
        continue;
      }
      EXPECT_EQ(due, std::nullopt) << round;
      expect_reads_back(c, text);
      ++wrote;
      if (t.formal_charges->size() > t.symbols.size()) ++wrote_past_the_atoms;
    }
  }
  EXPECT_GT(wrote, real.size());
  EXPECT_GT(wrote_past_the_atoms, 10u);
  // Every refusal came up, so each rule was put to the test.
  EXPECT_EQ(seen.size(), 7u);
}

TEST(SdfWriter, RoundTrips) {
  // Files: every conformer writes and reads back as itself.
  for (const char* name : {"nci_aids_few.sdf", "cdk2.sdf"}) {
    auto cs = parse_sdf(read_data_file(name));
    ASSERT_FALSE(cs.empty()) << name;
    std::string all;
    for (const Conformer& c : cs) {
      std::string text = write_sdf(c);
      auto again = parse_sdf(text);
      ASSERT_EQ(again.size(), 1u);
      EXPECT_EQ(again[0], c) << name << " " << c.residue_labels->at(0).text;
      all += text;
      all += '\n';
    }
    // Records joined with a line end read as the list.
    EXPECT_EQ(parse_sdf(all), cs) << name;
  }

  // Charges through charge lines, aromatic bonds, titles and both kinds of charge record.
  Conformer c = molecule(std::vector<Element>(9, Element::C), std::vector<float>(27, 0.5f));
  c.topology.formal_charges = std::vector<std::int32_t>{0, 4, -7, 0, 15, -15, 1, 0, 2};
  c.topology.connectivity = std::vector<Bond>{{0, 1, 255}, {1, 2, 3}, {8, 0, 1}};
  c.residue_labels = std::vector<Label>{{0, "  many charges"}};
  auto again = parse_sdf(write_sdf(c)).at(0);
  EXPECT_EQ(again.topology.formal_charges, c.topology.formal_charges);
  EXPECT_EQ(again.topology.connectivity, c.topology.connectivity);
  EXPECT_EQ(again.topology.geometry, c.topology.geometry);
  EXPECT_EQ(again.residue_labels->at(0).text, "  many charges");
  EXPECT_EQ(*again.topology.fragment_formal_charges, std::vector<std::int32_t>{0});

  // The roads: JSON in, SDF out, and back.
  std::string json = api::sdf_to_conformer(read_data_file("cdk2.sdf"));
  auto first = parse_sdf(read_data_file("cdk2.sdf")).at(0);
  std::string sdf = api::conformer_to_sdf(first.to_json());
  EXPECT_EQ(sdf, write_sdf(first));
  EXPECT_EQ(api::sdf_to_conformer(sdf), "[" + first.to_json() + "]");
  try {
    api::conformer_to_sdf(
        R"({"topology":{"symbols":["C"],"geometry":[0,0,0],"formal_charges":[16]}})");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "could not format charge");
  }
  EXPECT_THROW(api::conformer_to_sdf("{"), Error);
}

}  // namespace
}  // namespace vyr
