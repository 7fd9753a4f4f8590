// Any text either reads as conformers or fails with a PdbError; no other failure is allowed.
// What reads also writes back as PDB and JSON, both of which read again, and every line parses
// on its own the same way.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "base/error.h"
#include "base/panic.h"
#include "formats/pdb_reader.h"
#include "formats/pdb_record.h"
#include "formats/pdb_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  // The first byte picks the residue filters, the rest is the text.
  std::optional<vyr::ResidueNameSet> keep, skip;
  if (!text.empty()) {
    unsigned char mode = static_cast<unsigned char>(text[0]);
    if (mode % 4 == 1) keep = vyr::ResidueNameSet{"HOH", "ALA", "LIG"};
    if (mode % 4 == 2) skip = vyr::ResidueNameSet{"HOH"};
    if (mode % 4 == 3) keep = vyr::ResidueNameSet{};
  }

  std::vector<vyr::Conformer> conformers;
  try {
    conformers = vyr::parse_pdb(text, keep, skip);
  } catch (const vyr::PdbError& e) {
    if (e.message().empty()) std::abort();
  }
  // The reader's documents are complete and in range: their JSON reads back, and their PDB text
  // either reads back with every atom or is refused for a value that its columns cannot hold.
  for (const vyr::Conformer& c : conformers) {
    for (float v : c.topology.geometry) {
      if (!std::isfinite(v)) std::abort();
    }
    std::string json = c.to_json();
    (void)vyr::Conformer::from_json(json);
    std::string pdb;
    try {
      pdb = vyr::write_pdb(c);
    } catch (const vyr::Error& e) {
      if (e.message().find("does not fit in") == std::string::npos) std::abort();
      continue;
    }
    std::vector<vyr::Conformer> back = vyr::parse_pdb(pdb, std::nullopt, std::nullopt);
    std::vector<vyr::Element> want = c.topology.symbols;
    std::vector<vyr::Element> got;
    if (!back.empty()) got = back[0].topology.symbols;
    if (back.size() > 1) std::abort();
    auto by_number = [](vyr::Element a, vyr::Element b) {
      return a.atomic_number() < b.atomic_number();
    };
    std::sort(want.begin(), want.end(), by_number);
    std::sort(got.begin(), got.end(), by_number);
    if (got != want) std::abort();
  }

  // Line by line: a record that parses writes again; only CONECT lists outside 2 to 4
  // numbers refuse, as internal failures.
  std::size_t pos = 0, number = 0;
  while (pos < text.size() && number < 64) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    vyr::PdbRecord r;
    try {
      r = vyr::PdbRecord::parse(line, number);
    } catch (const vyr::PdbError&) {
      continue;
    }
    if (auto* c = std::get_if<vyr::PdbRecord::Conect>(&r.value)) {
      if (c->serials.size() < 2 || c->serials.size() > 4) continue;
    }
    std::optional<std::string> out = r.to_line();
    if (!out) std::abort();  // parsed names fit in four bytes
    if (r.kind() == vyr::PdbRecordKind::Atom && out->size() == 80) {
      // A record whose values fit their columns reads back as itself (NaN aside).
      vyr::PdbRecord again = vyr::PdbRecord::parse(*out, number);
      const auto& a = std::get<vyr::PdbRecord::Atom>(r.value);
      const auto& b = std::get<vyr::PdbRecord::Atom>(again.value);
      bool nan = a.x != a.x || a.y != a.y || a.z != a.z || a.occupancy != a.occupancy ||
                 a.temp_factor != a.temp_factor;
      if (!nan && (a.serial != b.serial || a.name != b.name || a.res_name != b.res_name ||
                   a.element != b.element || a.charge != b.charge || a.res_seq != b.res_seq))
        std::abort();
    }
  }
  return 0;
}
