// Any text either reads as conformers, fails with an SdfError, or ends in one of the reader's own
// internal failures (a line too short for its fields, a cut inside a character, charge code 4, a
// mapping number). What reads has finite coordinates and bonds between its own atoms only. What
// reads also writes or is refused: the writer refuses a title ending in "\r" (read from a line
// ending "\r\r\n"), else a charge beyond 15, else a coordinate wider than its 10 columns, and
// nothing else, and what it writes reads back as the same molecule and title.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/panic.h"
#include "formats/sdf_reader.h"
#include "formats/sdf_writer.h"

namespace {

bool starts_with(const std::string& s, std::string_view prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

bool expected_panic(const std::string& m) {
  return m == "not implemented" || m == "unimplemented" || starts_with(m, "byte index ") ||
         starts_with(m, "byte range ") ||
         m.find("index out of bounds: the len is ") == 0;  // byte 8 of a charge line
}

// A coordinate whose four-decimal text, by the C library, is wider than the atom block's columns.
bool wide_coordinate(const vyr::Conformer& c) {
  for (float v : c.topology.geometry) {
    char buf[64];
    if (std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(v)) > 10) return true;
  }
  return false;
}

void check_round_trip(const vyr::Conformer& c, const std::string& text) {
  std::vector<vyr::Conformer> again = vyr::parse_sdf(text);
  if (again.size() != 1) std::abort();
  const vyr::Topology& a = c.topology;
  const vyr::Topology& b = again[0].topology;
  if (a.symbols != b.symbols || a.connectivity != b.connectivity ||
      a.formal_charges != b.formal_charges || a.geometry.size() != b.geometry.size() ||
      again[0].residue_labels->size() != 1 ||
      again[0].residue_labels->at(0).text != c.residue_labels->at(0).text)
    std::abort();
  for (std::size_t i = 0; i < a.geometry.size(); ++i) {
    // Four decimals, plus the float spacing of the value read back.
    float x = a.geometry[i];
    if (std::fabs(x - b.geometry[i]) > 0.0001f + std::fabs(x) * 1e-6f) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<vyr::Conformer> conformers;
  try {
    conformers = vyr::parse_sdf(text);
  } catch (const vyr::SdfError& e) {
    if (e.message().empty()) std::abort();
    return 0;
  } catch (const vyr::Panic& p) {
    if (!expected_panic(p.message())) std::abort();
    return 0;
  }

  for (const vyr::Conformer& c : conformers) {
    if (c.to_json().empty()) std::abort();
    const std::size_t atoms = c.topology.symbols.size();
    for (float v : c.topology.geometry) {
      if (!std::isfinite(v)) std::abort();
    }
    for (const vyr::Bond& b : *c.topology.connectivity) {
      if (b.first >= atoms || b.second >= atoms) std::abort();
    }
    std::int64_t largest = 0;
    for (std::int32_t q : *c.topology.formal_charges) {
      largest = std::max(largest, std::abs(static_cast<std::int64_t>(q)));
    }
    const std::string& title = c.residue_labels->at(0).text;
    const bool cr_title = !title.empty() && title.back() == '\r';
    std::string written;
    try {
      written = vyr::write_sdf(c);
    } catch (const vyr::SdfErrorKind& e) {
      vyr::SdfErrorKind::Value due = vyr::SdfErrorKind::CoordinateTooWide;
      if (largest > 15) due = vyr::SdfErrorKind::FormatCharge;
      if (cr_title) due = vyr::SdfErrorKind::TitleHoldsLineEnd;
      if (e != due || (!cr_title && largest <= 15 && !wide_coordinate(c))) std::abort();
      continue;
    }
    // Any other failure (a Panic) escapes and is reported as a crash.
    if (cr_title || largest > 15 || wide_coordinate(c)) std::abort();
    check_round_trip(c, written);
  }
  return 0;
}
