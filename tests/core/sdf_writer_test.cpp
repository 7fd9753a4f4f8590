#include <gtest/gtest.h>

#include <fstream>
#include <limits>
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
  // The title is written unchanged, line ends and all.
  Conformer odd;
  odd.residue_labels = std::vector<Label>{{7, "a\nb"}};
  EXPECT_EQ(lines_of(write_sdf(odd)).at(1), "b");
  odd.residue_labels = std::vector<Label>{};
  EXPECT_EQ(lines_of(write_sdf(odd)).at(0), "");
}

TEST(SdfWriter, ChargeModes) {
  auto atom_codes = [](const std::string& text) {
    std::vector<std::string> codes;
    for (const std::string& l : lines_of(text)) {
      if (l.size() == 69) codes.push_back(l.substr(36, 3));
    }
    return codes;
  };
  auto chg_lines = [](const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& l : lines_of(text)) {
      if (l.rfind("M  CHG", 0) == 0) out.push_back(l);
    }
    return out;
  };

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
  // Wider values move the rest of the line.
  std::string wide = lines_of(write_sdf(molecule({Element::C}, {1e6f, 0, 0}))).at(4);
  EXPECT_EQ(wide.substr(0, 22), "1000000.0000    0.0000");
  EXPECT_EQ(wide.size(), 71u);
  EXPECT_EQ(lines_of(write_sdf(molecule({Element::C}, {1e30f, 0, 0}))).at(4).substr(0, 36),
            "1000000015047466219876688855040.0000");

  // Counts and atom numbers past 999 are written in full.
  Conformer big = molecule(std::vector<Element>(1000, Element::H), std::vector<float>(3000, 0));
  big.topology.connectivity = std::vector<Bond>{{998, 999, 3}, {999, 4294967295u, 255}};
  auto lines = lines_of(write_sdf(big));
  EXPECT_EQ(lines.at(3), "1000  2  0  0  0  0  0  0  0  0999 V2000");
  EXPECT_EQ(lines.at(1004), "9991000  3  0     0  0");
  EXPECT_EQ(lines.at(1005), "10004294967296  4  0     0  0");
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
