#include "formats/sdf_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "base/panic.h"

namespace vyr {

namespace {

void put_right(std::string& out, const char* text, std::size_t n, std::size_t width) {
  if (n < width) out.append(width - n, ' ');
  out.append(text, n);
}

void put_int(std::string& out, std::int64_t v, std::size_t width) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  put_right(out, buf, static_cast<std::size_t>(r.ptr - buf), width);
}

// Four decimals rounded from the float's exact value, ties to even, right-aligned in 10 columns.
// A text wider than its columns would shift the fields after it, so it is refused.
void put_coordinate(std::string& out, float v) {
  if (std::isnan(v)) {
    put_right(out, "NaN", 3, 10);
    return;
  }
  if (std::isinf(v)) {
    put_right(out, v > 0 ? "inf" : "-inf", v > 0 ? 3 : 4, 10);
    return;
  }
  // A float times 10000 is exact in a double, so rounding that product is exact too. From 1e6 on
  // the text has more than 10 bytes whatever the rounding.
  double d = std::fabs(static_cast<double>(v)) * 10000.0;
  if (d >= 1.0e10) throw SdfErrorKind(SdfErrorKind::CoordinateTooWide);
  auto t = static_cast<std::uint64_t>(d);
  double rest = d - static_cast<double>(t);
  if (rest > 0.5 || (rest == 0.5 && (t & 1))) ++t;
  char buf[16];
  char* end = buf + sizeof buf;
  char* b = end;
  for (int i = 0; i < 4; ++i) {
    *--b = static_cast<char>('0' + t % 10);
    t /= 10;
  }
  *--b = '.';
  do {
    *--b = static_cast<char>('0' + t % 10);
    t /= 10;
  } while (t != 0);
  if (std::signbit(v)) *--b = '-';
  const auto n = static_cast<std::size_t>(end - b);
  if (n > 10) throw SdfErrorKind(SdfErrorKind::CoordinateTooWide);
  put_right(out, b, n, 10);
}

// Atom-block charge code of a charge within -3 to +3.
int charge_code(std::int32_t charge) {
  static constexpr int kCodes[] = {7, 6, 5, 0, 3, 2, 1};
  return kCodes[charge + 3];
}

std::uint8_t bond_type(std::uint8_t order) {
  switch (order) {
    case 1:
    case 2:
    case 3:
      return order;
    case 255:
      return 4;
    default:
      panic("not implemented");
  }
}

}  // namespace

void sdf_charge_lines(std::string& out, std::span<const std::int32_t> charges) {
  for (std::size_t start = 0; start < charges.size(); start += 8) {
    const std::size_t count = std::min<std::size_t>(8, charges.size() - start);
    out += "M  CHG";
    put_int(out, static_cast<std::int64_t>(count), 3);
    for (std::size_t k = 0; k < count; ++k) {
      out += ' ';
      put_int(out, static_cast<std::int64_t>(start + k + 1), 3);
      out += ' ';
      put_int(out, charges[start + k], 3);
    }
    out += '\n';
  }
}

std::string write_sdf(const Conformer& conformer) {
  const Topology& t = conformer.topology;
  // Under the V1 names without copying the topology.
  const OptList<std::int32_t>& charges =
      t.resolved_version() == TopologyVersion::V1 ? t.formal_charges : t.atom_charges;
  const std::size_t n = t.symbols.size();
  const std::size_t b = t.connectivity ? t.connectivity->size() : 0;
  const std::string_view title =
      conformer.residue_labels && !conformer.residue_labels->empty()
          ? std::string_view(conformer.residue_labels->front().text)
          : std::string_view();

  // The header is three lines and the counts line gives each count three columns. A last "\r"
  // would be read back as part of a CRLF line end.
  if (title.find('\n') != std::string_view::npos || (!title.empty() && title.back() == '\r')) {
    throw SdfErrorKind(SdfErrorKind::TitleHoldsLineEnd);
  }
  if (n > 999) throw SdfErrorKind(SdfErrorKind::TooManyAtoms);
  if (b > 999) throw SdfErrorKind(SdfErrorKind::TooManyBonds);

  // Largest magnitude, taken in 64 bits so that the most negative charge counts as beyond range.
  std::int64_t m = 0;
  if (charges) {
    for (std::int32_t c : *charges) m = std::max(m, std::abs(static_cast<std::int64_t>(c)));
  }
  if (m > 15) throw SdfErrorKind(SdfErrorKind::FormatCharge);
  const bool charge_lines = m > 3;

  std::string out;
  out.reserve(title.size() + 80 + 70 * n + 22 * b +
              (charge_lines ? 70 * (charges->size() / 8 + 1) : 0) + 12);
  out += title;
  out += "\n     DAZE           3D\n\n";
  put_int(out, static_cast<std::int64_t>(n), 3);
  put_int(out, static_cast<std::int64_t>(b), 3);
  out += "  0  0  0  0  0  0  0  0999 V2000\n";

  for (std::size_t i = 0; i < n; ++i) {
    put_coordinate(out, at(t.geometry, 3 * i));
    put_coordinate(out, at(t.geometry, 3 * i + 1));
    put_coordinate(out, at(t.geometry, 3 * i + 2));
    out += ' ';
    std::string_view symbol = t.symbols[i].symbol();
    out += symbol;
    out.append(3 - symbol.size(), ' ');
    out += " 0";
    int code = 0;
    if (charges && !charge_lines) code = charge_code(at(*charges, i));
    put_int(out, code, 3);
    out += "  0  0  0  0  0  0  0  0  0  0\n";
  }

  if (t.connectivity) {
    for (const Bond& bond : *t.connectivity) {
      if (bond.first >= n) throw SdfErrorKind(SdfErrorKind::BondAtom1OutOfRange);
      if (bond.second >= n) throw SdfErrorKind(SdfErrorKind::BondAtom2OutOfRange);
      const std::uint8_t type = bond_type(bond.order);
      put_int(out, std::int64_t{bond.first} + 1, 3);
      put_int(out, std::int64_t{bond.second} + 1, 3);
      put_int(out, type, 3);
      out += "  0     0  0\n";
    }
  }

  // Entries past the last atom would name atoms that the record does not hold.
  if (charge_lines) sdf_charge_lines(out, std::span(*charges).first(std::min(n, charges->size())));
  out += "M  END\n$$$$";
  return out;
}

}  // namespace vyr
