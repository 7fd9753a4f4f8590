/*
 * Reads one PDB line into a view record and writes records back as fixed-column text.
 * parse_pdb_line picks the kind from the first six bytes (three for END and TER). For kinds with
 * fields it builds a Cutter that takes zero-based column ranges from the line, or, when the line
 * is under 80 bytes, from a space-filled copy in the output's own buffer, so the view's texts
 * point into the line or into that output object. Numbers try fast fixed-layout paths before the
 * general parsers, and each failure throws PdbError. PdbRecord::parse copies a view into owning
 * strings, and to_line visits the record, padding fields to widths counted in UTF-8 characters.
 */
#include "formats/pdb_record.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/panic.h"
#include "formats/number_field.h"

namespace vyr {

namespace {

// ---------------------------------------------------------------- reading

// The per-field helpers sit on the reader's hot path.
#define VYR_INLINE inline __attribute__((always_inline))

// Counts tab, line feed, vertical tab, form feed and carriage return as spaces too.
VYR_INLINE constexpr bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
VYR_INLINE constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

VYR_INLINE std::string_view trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && is_space(s[b])) ++b;
  while (e > b && is_space(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Any byte of 0x80 or more sets the high bit of the OR.
VYR_INLINE bool all_ascii(std::string_view s) {
  unsigned char acc = 0;
  for (char c : s) acc |= static_cast<unsigned char>(c);
  return acc < 0x80;
}

// Characters of UTF-8 text: every byte but the continuation bytes.
std::size_t char_count(std::string_view s) {
  std::size_t n = 0;
  // Continuation bytes look like 10xxxxxx; a two-byte "é" counts once.
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

constexpr float kPow10f[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// The common coordinate form: an optional "-", at most nine digits around one optional point.
// Both m and 10^frac are exact floats when m <= 2^24 and frac <= 10, so one division rounds
// correctly; anything else is left to parse_f32.
VYR_INLINE bool parse_plain_f32(std::string_view s, float& out) {
  const char* p = s.data();
  const char* const end = p + s.size();
  bool neg = p != end && *p == '-';
  p += neg;
  std::uint32_t m = 0;
  const char* const first = p;
  while (p != end && is_digit(*p)) m = m * 10 + static_cast<unsigned>(*p++ - '0');
  std::size_t int_digits = static_cast<std::size_t>(p - first);
  std::size_t frac = 0;
  if (p != end && *p == '.') {
    const char* const f = ++p;
    while (p != end && is_digit(*p)) m = m * 10 + static_cast<unsigned>(*p++ - '0');
    frac = static_cast<std::size_t>(p - f);
  }
  // Rejects trailing bytes such as an exponent, text with no digits such as "-" or ".", a leading
  // "+", and more than nine digits; "12.345" passes with m 12345 and frac 3.
  if (p != end || int_digits + frac == 0 || int_digits + frac > 9 || m > (1u << 24) || frac > 10)
    return false;
  float v = static_cast<float>(m) / kPow10f[frac];
  out = neg ? -v : v;
  return true;
}

// The layout that writers use: a field of width W whose point sits DEC bytes from its end, digits
// before and after it, a "-" and spaces in front. Works on the raw columns, so any other byte
// (white space other than spaces, text outside ASCII) leaves the field to the general path.
template <int W, int DEC>
VYR_INLINE bool parse_fixed_f32(const char* f, float& out) {
  constexpr int kPoint = W - DEC - 1;
  // For W 8 and DEC 3 the point must sit at offset 4, as in "  12.345".
  if (f[kPoint] != '.') return false;
  std::uint32_t frac = 0;
  for (int i = kPoint + 1; i < W; ++i) {
    unsigned d = static_cast<unsigned char>(f[i]) - unsigned{'0'};
    if (d > 9) return false;
    frac = frac * 10 + d;
  }
  int i = kPoint - 1;
  std::uint32_t whole = 0, scale = 1;
  // Collects digits leftwards from the point until the first non-digit, each weighted by the next
  // power of ten.
  for (; i >= 0; --i) {
    unsigned d = static_cast<unsigned char>(f[i]) - unsigned{'0'};
    if (d > 9) break;
    whole += d * scale;
    scale *= 10;
  }
  if (i == kPoint - 1) return false;  // no digit before the point
  // Example W 6, DEC 2, " -1.50": frac 50, whole 1, then one "-" and only spaces to its left, so m
  // 150 and the result -1.5.
  bool neg = i >= 0 && f[i] == '-';
  i -= neg;
  for (; i >= 0; --i) {
    if (f[i] != ' ') return false;
  }
  // For the two layouts read here at most four or three whole digits fit, so m stays far within 32
  // bits.
  std::uint32_t m = whole * (DEC == 3 ? 1000u : 100u) + frac;
  if (m > (1u << 24)) return false;
  float v = static_cast<float>(m) / kPow10f[DEC];
  out = neg ? -v : v;
  return true;
}

[[noreturn]] void throw_error(PdbError::Value v) { throw PdbError(std::move(v)); }

// Cuts fields out of one line filled out with spaces to 80 columns: `base` is the line itself
// when it is that long, else a filled copy of it.
struct Cutter {
  // The raw line, read by cut past column 80 and by the CONECT width count.
  std::string_view line;
  const char* base;
  std::size_t number;
  bool ascii;

  // Any field past column 80 (only CONECT has them) comes from the line itself.
  std::string_view cut(std::size_t start, std::size_t end) const {
    // Within 80 columns base always has the bytes, padded with spaces when the line is shorter.
    if (end <= 80) return std::string_view(base + start, end - start);
    // Past the line's end a field is empty, which ends a CONECT list.
    if (start >= line.size()) return {};
    return line.substr(start, std::min(end, line.size()) - start);
  }
  VYR_INLINE std::string_view text(std::size_t start, std::size_t end) const {
    std::string_view s(base + start, end - start);
    // Only a line holding some non-ASCII byte checks each field, so such a byte fails just the
    // field that contains it.
    if (!ascii && !all_ascii(s)) throw_error(PdbError::ExpectedAscii{number, start, end});
    return trim(s);
  }
  VYR_INLINE std::optional<std::string_view> opt_text(std::size_t start, std::size_t end) const {
    std::string_view s = text(start, end);
    // An all-blank field, such as an unused alternate location, reads as absent.
    if (s.empty()) return std::nullopt;
    return s;
  }
  VYR_INLINE std::uint32_t u32(std::size_t start, std::size_t end) const {
    std::uint32_t v;
    if (!parse_u32(text(start, end), v)) throw_error(PdbError::ExpectedInt{number, start, end});
    return v;
  }
  VYR_INLINE std::int32_t i32(std::size_t start, std::size_t end) const {
    std::int32_t v;
    if (!parse_i32(text(start, end), v)) throw_error(PdbError::ExpectedInt{number, start, end});
    return v;
  }
  template <int W, int DEC>
  VYR_INLINE float fixed_f32(std::size_t start) const {
    float v;
    // When the raw columns do not fit the layout, the trimmed text goes through parse_plain_f32
    // and then parse_f32.
    if (parse_fixed_f32<W, DEC>(base + start, v)) return v;
    return f32(start, start + W);
  }
  // Coordinates are stored, so a value that is no finite float would make a document that every
  // later reading refuses.
  template <int W, int DEC>
  VYR_INLINE float coordinate(std::size_t start) const {
    float v = fixed_f32<W, DEC>(start);
    // parse_f32 accepts inf and nan and turns overflow into an infinity, so such values are
    // refused here; occupancy and temperature factor use fixed_f32 without this check.
    if (!std::isfinite(v)) throw_error(PdbError::ExpectedFloat{number, start, start + W});
    return v;
  }
  float f32(std::size_t start, std::size_t end) const {
    float v;
    std::string_view s = text(start, end);
    if (parse_plain_f32(s, v)) return v;
    if (!parse_f32(s, v)) throw_error(PdbError::ExpectedFloat{number, start, end});
    return v;
  }
};

void parse_atom(const Cutter& c, bool hetatm, PdbAtomView& a) {
  // Columns are zero-based and end-exclusive: the serial is bytes 6 to 10.
  a.serial = c.u32(6, 11);
  a.name = c.text(12, 16);
  a.alt_loc = c.opt_text(16, 17);
  a.res_name = c.text(17, 20);
  a.chain_id = c.text(21, 22);
  a.res_seq = c.i32(22, 26);
  a.i_code = c.opt_text(26, 27);
  a.x = c.coordinate<8, 3>(30);
  a.y = c.coordinate<8, 3>(38);
  a.z = c.coordinate<8, 3>(46);
  a.occupancy = c.fixed_f32<6, 2>(54);
  a.temp_factor = c.fixed_f32<6, 2>(60);
  a.seg_id = c.opt_text(72, 76);
  std::string_view symbol = c.text(76, 78);
  auto element = Element::from_symbol(symbol);
  // A symbol that Element::from_symbol does not know throws; the atom name is not consulted.
  if (!element) throw_error(PdbError::InvalidSymbol{std::string(symbol)});
  a.element = *element;
  std::string_view charge = c.text(78, 80);
  if (charge.empty()) {
    a.charge = 0;
  } else {
    // A trailing sign follows the digits: "2+" gives 2 and "1-" gives -1; a leading sign such as
    // "-1" also parses, while a lone "+" leaves no digits and throws.
    char last = charge.back();
    bool ok;
    if (last == '+' || last == '-') {
      ok = parse_i32(charge.substr(0, charge.size() - 1), a.charge);
      if (ok && last == '-') a.charge = -a.charge;
    } else {
      ok = parse_i32(charge, a.charge);
    }
    if (!ok) throw_error(PdbError::ExpectedInt{c.number, 78, 80});
  }
  a.hetatm = hetatm;
}

void parse_seqres(const Cutter& c, PdbSeqresView& s) {
  s.ser_num = c.u32(7, 10);
  s.chain_id = c.text(11, 12);
  s.num_res = c.u32(13, 17);
  // Thirteen residue names sit in four-column steps from column 19; blank ones become empty views.
  for (std::size_t k = 0; k < 13; ++k) s.res_names[k] = c.text(19 + 4 * k, 22 + 4 * k);
}

void parse_ter(const Cutter& c, PdbTerView& t) {
  // TER numbers are lenient: a blank or malformed serial or residue number becomes 0, though the
  // texts still must be ASCII.
  if (!parse_u32(c.text(6, 11), t.serial)) t.serial = 0;
  t.res_name = c.text(17, 20);
  t.chain_id = c.text(21, 22);
  if (!parse_i32(c.text(22, 26), t.res_seq)) t.res_seq = 0;
}

void parse_conect(const Cutter& c, std::vector<std::uint32_t>& serials) {
  serials.clear();
  // The line as filled out to 80 characters, in bytes.
  std::size_t chars = c.ascii ? c.line.size() : char_count(c.line);
  // Example: a 70-byte ASCII line fills to 80, so fields start at 6, 11 and on up to 71, fourteen
  // at most; a longer line keeps its own length and its fields past column 80 come from the line
  // itself.
  std::size_t filled = c.line.size() + (chars < 80 ? 80 - chars : 0);
  for (std::size_t start = 6; start + 5 <= filled; start += 5) {
    std::string_view raw = c.cut(start, start + 5);
    std::string_view field = trim(raw);
    // The first blank field ends the list, so any serials after it on the line are not read.
    if (field.empty()) break;
    if (!c.ascii && !all_ascii(raw)) {
      throw_error(PdbError::ExpectedAscii{c.number, start, start + 5});
    }
    std::uint32_t v;
    if (!parse_u32(field, v)) throw_error(PdbError::ExpectedInt{c.number, start, start + 5});
    serials.push_back(v);
  }
}

// ---------------------------------------------------------------- writing

// Minimum widths count characters, so UTF-8 text is measured by its characters.
std::size_t width_of(std::string_view s) { return char_count(s); }

char* put(char* p, std::string_view s) {
  if (!s.empty()) std::memcpy(p, s.data(), s.size());
  return p + s.size();
}
char* spaces(char* p, std::size_t n) {
  std::memset(p, ' ', n);
  return p + n;
}
char* put_right(char* p, std::string_view s, std::size_t width) {
  std::size_t w = width_of(s);
  // Text wider than width is written in full and shifts every later column.
  if (w < width) p = spaces(p, width - w);
  return put(p, s);
}
char* put_left(char* p, std::string_view s, std::size_t width) {
  std::size_t w = width_of(s);
  p = put(p, s);
  if (w < width) p = spaces(p, width - w);
  return p;
}

// Decimal digits of v, written backwards ending at end; returns the first digit.
char* digits_backward(char* end, std::uint64_t v) {
  // A do-while so that zero still writes one digit.
  do {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  return end;
}

char* put_int(char* p, std::int64_t v, std::size_t width) {
  // Twenty digits of the largest magnitude plus a sign fit.
  char buf[24];
  char* end = buf + sizeof buf;
  // Negating as unsigned keeps the smallest int64 from overflowing.
  std::uint64_t mag = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  char* b = digits_backward(end, mag);
  if (v < 0) *--b = '-';
  std::size_t n = static_cast<std::size_t>(end - b);
  if (n < width) p = spaces(p, width - n);
  return put(p, std::string_view(b, n));
}

// Room for any fixed text of a float with up to 3 decimals.
constexpr std::size_t kMaxFixed = 64;

// Fixed-point text rounded from the float's exact value, ties to even; it lies in buf.
std::string_view fixed_view(float v, int decimals, char (&buf)[kMaxFixed]) {
  char* end = buf + kMaxFixed;
  char* b;
  double scale = decimals == 3 ? 1000.0 : 100.0;
  // A float times 1000 or 100 is exact in a double, so rounding that product is exact too.
  double d = std::fabs(static_cast<double>(v)) * scale;
  // Below 9e18 the product truncates into uint64; infinities, NaN and larger values go to to_chars
  // instead.
  if (std::isfinite(v) && d < 9.0e18) {
    auto t = static_cast<std::uint64_t>(d);
    double rest = d - static_cast<double>(t);
    // Ties go to the even neighbour: 0.125f with 2 decimals gives d 12.5 and t stays 12, so
    // "0.12"; 0.375f gives 37.5 and "0.38".
    if (rest > 0.5 || (rest == 0.5 && (t & 1))) ++t;
    b = end;
    for (int i = 0; i < decimals; ++i) {
      *--b = static_cast<char>('0' + t % 10);
      t /= 10;
    }
    *--b = '.';
    b = digits_backward(b, t);
    // signbit also marks a negative zero and negatives that round to zero: -0.0001f with 3
    // decimals gives "-0.000".
    if (std::signbit(v)) *--b = '-';
  } else {
    // Even the largest float's fixed text, 39 digits with sign, point and decimals, fits in
    // kMaxFixed.
    auto r = std::to_chars(buf, end, v, std::chars_format::fixed, decimals);
    b = buf;
    end = r.ptr;
  }
  return std::string_view(b, static_cast<std::size_t>(end - b));
}

char* put_fixed(char* p, float v, int decimals, std::size_t width) {
  char buf[kMaxFixed];
  std::string_view text = fixed_view(v, decimals, buf);
  // Fixed text is ASCII, so bytes and characters agree here.
  if (text.size() < width) p = spaces(p, width - text.size());
  return put(p, text);
}

template <class Text>
std::string_view sv(const Text& t) {
  return std::string_view(t);
}
template <class Text>
std::string_view sv(const std::optional<Text>& t) {
  return t ? std::string_view(*t) : std::string_view();
}

}  // namespace

std::string fixed_text(float v, int decimals) {
  char buf[kMaxFixed];
  return std::string(fixed_view(v, decimals, buf));
}

std::string PdbError::message() const {
  struct Visitor {
    std::string operator()(const InvalidLineLength& e) const {
      return "invalid line length, expected '> " + std::to_string(e.expected) + "', found '" +
             std::to_string(e.found) + "'";
    }
    std::string operator()(const InvalidLine& e) const {
      return "invalid line, expected '" + e.expected + "', found '" + e.found + "'";
    }
    std::string operator()(const InvalidConnection& e) const {
      return "invalid connection for atom index " + std::to_string(e.serial) +
             ", references and atom that does not exist";
    }
    std::string operator()(const InvalidSymbol& e) const { return "invalid symbol " + e.text; }
    static std::string at(const char* what, std::size_t line, std::size_t start, std::size_t end) {
      return std::string(what) + " at " + std::to_string(line) + ":" + std::to_string(start) +
             "-" + std::to_string(end);
    }
    std::string operator()(const ExpectedInt& e) const {
      return at("expected int", e.line, e.start, e.end);
    }
    std::string operator()(const ExpectedFloat& e) const {
      return at("expected float", e.line, e.start, e.end);
    }
    std::string operator()(const ExpectedAscii& e) const {
      return at("expected ascii text", e.line, e.start, e.end);
    }
  };
  return std::visit(Visitor{}, value);
}

void parse_pdb_line(std::string_view line, std::size_t line_number, PdbLineView& out) {
  std::size_t n = line.size();
  // Lines under three bytes throw; a three-byte line must be END or TER, and that short TER
  // becomes a Raw record rather than a Ter.
  if (n < 3) throw_error(PdbError::InvalidLineLength{3, n});
  if (n == 3) {
    if (line == "END") {
      out.kind = PdbRecordKind::End;
    } else if (line == "TER") {
      out.kind = PdbRecordKind::Raw;
      out.raw = line;
    } else {
      throw_error(PdbError::InvalidLine{"END", std::string(line)});
    }
    return;
  }
  // Four- and five-byte lines throw.
  if (n < 6) throw_error(PdbError::InvalidLineLength{6, n});
  std::string_view name = line.substr(0, 6);
  // Built only for kinds with fields. A short line is copied into out.filled, so the views stored
  // in out point there and are overwritten once out is used for another line.
  auto cutter = [&] {
    const char* base = line.data();
    if (n < 80) {
      std::memcpy(out.filled, line.data(), n);
      std::memset(out.filled + n, ' ', 80 - n);
      base = out.filled;
    }
    // The whole-line ASCII check runs once here, letting Cutter skip per-field checks.
    return Cutter{line, base, line_number, all_ascii(line)};
  };
  if (name == "ATOM  " || name == "HETATM") {
    out.kind = PdbRecordKind::Atom;
    // The first byte tells HETATM from ATOM.
    parse_atom(cutter(), name[0] == 'H', out.atom);
  } else if (name == "SEQRES") {
    out.kind = PdbRecordKind::Seqres;
    parse_seqres(cutter(), out.seqres);
  } else if (name == "CONECT") {
    out.kind = PdbRecordKind::Conect;
    parse_conect(cutter(), out.conect);
  } else if (name == "TER   ") {
    out.kind = PdbRecordKind::Ter;
    parse_ter(cutter(), out.ter);
  } else if (name == "MODEL ") {
    out.kind = PdbRecordKind::Model;
  } else if (name == "ENDMDL") {
    out.kind = PdbRecordKind::Endmdl;
  } else if (name == "END   ") {
    out.kind = PdbRecordKind::End;
  } else {
    // Any other record name, REMARK or HEADER for instance, is kept whole as raw text.
    out.kind = PdbRecordKind::Raw;
    out.raw = line;
  }
}

namespace {

std::optional<std::string> own(const std::optional<std::string_view>& v) {
  if (!v) return std::nullopt;
  return std::string(*v);
}

}  // namespace

PdbRecord PdbRecord::parse(std::string_view line, std::size_t line_number) {
  PdbLineView v;
  parse_pdb_line(line, line_number, v);
  switch (v.kind) {
    case PdbRecordKind::Seqres: {
      Seqres s;
      s.ser_num = v.seqres.ser_num;
      s.chain_id = std::string(v.seqres.chain_id);
      s.num_res = v.seqres.num_res;
      for (std::size_t k = 0; k < 13; ++k) s.res_names[k] = std::string(v.seqres.res_names[k]);
      return PdbRecord{std::move(s)};
    }
    case PdbRecordKind::Atom: {
      const PdbAtomView& a = v.atom;
      Atom r;
      r.serial = a.serial;
      r.name = std::string(a.name);
      r.alt_loc = own(a.alt_loc);
      r.res_name = std::string(a.res_name);
      r.chain_id = std::string(a.chain_id);
      r.res_seq = a.res_seq;
      r.i_code = own(a.i_code);
      r.x = a.x;
      r.y = a.y;
      r.z = a.z;
      r.occupancy = a.occupancy;
      r.temp_factor = a.temp_factor;
      r.seg_id = own(a.seg_id);
      r.element = a.element;
      r.charge = a.charge;
      r.hetatm = a.hetatm;
      return PdbRecord{std::move(r)};
    }
    case PdbRecordKind::Conect:
      return PdbRecord{Conect{std::move(v.conect)}};
    case PdbRecordKind::Ter:
      return PdbRecord{Ter{v.ter.serial, std::string(v.ter.res_name),
                           std::string(v.ter.chain_id), v.ter.res_seq}};
    case PdbRecordKind::Raw: {
      // The three-byte TER is kept as is; any other raw line is padded with spaces to 80
      // characters, counted as UTF-8 characters.
      if (v.raw.size() == 3) return PdbRecord{Raw{std::string(v.raw)}};
      std::string text(v.raw);
      std::size_t chars = char_count(text);
      if (chars < 80) text.append(80 - chars, ' ');
      return PdbRecord{Raw{std::move(text)}};
    }
    case PdbRecordKind::Model:
      return PdbRecord{Model{}};
    case PdbRecordKind::Endmdl:
      return PdbRecord{Endmdl{}};
    case PdbRecordKind::End:
      return PdbRecord{End{}};
  }
  VYR_UNREACHABLE();
}

template <class Text>
bool append_atom_line(std::string& out, const BasicPdbAtom<Text>& a) {
  std::string_view name = sv(a.name);
  // A name over four bytes has no column room; false makes to_line return no line.
  if (name.size() > 4) return false;
  std::string_view alt = sv(a.alt_loc), res = sv(a.res_name), chain = sv(a.chain_id),
                   icode = sv(a.i_code), seg = sv(a.seg_id);
  // Fixed parts and numbers fit in 512 bytes; texts add their own lengths.
  std::size_t bound = 512 + name.size() + alt.size() + res.size() + chain.size() + icode.size() +
                      seg.size();
  // The stack buffer serves unless the bound exceeds it; then a heap string of that size is used.
  char stack[1024];
  std::string heap;
  char* buf = stack;
  if (bound > sizeof stack) {
    heap.resize(bound);
    buf = heap.data();
  }
  char* p = buf;
  p = put(p, a.hetatm ? std::string_view("HETATM") : std::string_view("ATOM  "));
  p = put_int(p, a.serial, 5);
  *p++ = ' ';
  // Names under four bytes start one column in: "CA" is written " CA ".
  if (name.size() < 4) {
    *p++ = ' ';
    p = put_left(p, name, 3);
  } else {
    p = put_left(p, name, 4);
  }
  p = put_left(p, alt, 1);
  p = put_right(p, res, 3);
  *p++ = ' ';
  p = put_right(p, chain, 1);
  p = put_int(p, a.res_seq, 4);
  p = put_right(p, icode, 1);
  p = spaces(p, 3);
  p = put_fixed(p, a.x, 3, 8);
  p = put_fixed(p, a.y, 3, 8);
  p = put_fixed(p, a.z, 3, 8);
  p = put_fixed(p, a.occupancy, 2, 6);
  p = put_fixed(p, a.temp_factor, 2, 6);
  p = spaces(p, 6);
  p = put_left(p, seg, 4);
  p = put_right(p, a.element.symbol(), 2);
  // The sign follows the digits, as read: 2 becomes "2+" and -1 becomes "1-"; a two-digit charge
  // takes three columns.
  if (a.charge == 0) {
    p = spaces(p, 2);
  } else {
    char cbuf[16];
    char* cend = cbuf + sizeof cbuf;
    // Widened to 64 bits so that negating the smallest int32 charge cannot overflow.
    std::int64_t c = a.charge;
    *--cend = c > 0 ? '+' : '-';
    char* cb = digits_backward(cend, static_cast<std::uint64_t>(c > 0 ? c : -c));
    p = put_right(p, std::string_view(cb, static_cast<std::size_t>(cbuf + sizeof cbuf - cb)), 2);
  }
  out.append(buf, static_cast<std::size_t>(p - buf));
  return true;
}

// Instantiated for owning atoms and for views.
template bool append_atom_line(std::string&, const PdbAtom&);
template bool append_atom_line(std::string&, const PdbAtomView&);

void append_conect_line(std::string& out, const std::uint32_t* serials, std::size_t count) {
  if (count < 2) panic("CONECT with less than 2 atoms not supported");
  if (count > 4) panic("CONECT with more than 4 atoms not supported");
  // Four serials of at most ten digits after "CONECT" take 46 bytes.
  char buf[64];
  char* p = put(buf, "CONECT");
  for (std::size_t i = 0; i < count; ++i) p = put_int(p, serials[i], 5);
  out.append(buf, static_cast<std::size_t>(p - buf));
}

std::optional<std::string> PdbRecord::to_line() const {
  std::string out;
  struct Visitor {
    std::string& out;
    bool operator()(const Seqres& s) const {
      // Texts of any length: room for the numbers plus the chain.
      std::string head(64 + s.chain_id.size(), ' ');
      char* p = put(head.data(), "SEQRES ");
      p = put_int(p, s.ser_num, 3);
      *p++ = ' ';
      p = put_right(p, s.chain_id, 1);
      *p++ = ' ';
      p = put_int(p, s.num_res, 4);
      *p++ = ' ';
      out.append(head.data(), static_cast<std::size_t>(p - head.data()));
      // Each name goes after one space and ten spaces close the line; names are not padded to
      // three columns.
      for (const std::string& name : s.res_names) {
        out += ' ';
        out += name;
      }
      out.append(10, ' ');
      return true;
    }
    bool operator()(const Atom& a) const { return append_atom_line(out, a); }
    bool operator()(const Conect& c) const {
      append_conect_line(out, c.serials.data(), c.serials.size());
      return true;
    }
    bool operator()(const Ter& t) const {
      std::string head(64 + t.res_name.size() + t.chain_id.size(), ' ');
      char* p = put(head.data(), "TER   ");
      p = put_int(p, t.serial, 5);
      p = spaces(p, 6);
      p = put_right(p, t.res_name, 3);
      *p++ = ' ';
      p = put_right(p, t.chain_id, 1);
      p = put_int(p, t.res_seq, 4);
      out.append(head.data(), static_cast<std::size_t>(p - head.data()));
      return true;
    }
    bool operator()(const Raw& r) const {
      // Raw text is written back as stored, with the padding parse added.
      out = r.text;
      return true;
    }
    bool operator()(const Model&) const {
      out = "MODEL ";
      return true;
    }
    bool operator()(const Endmdl&) const {
      out = "ENDMDL";
      return true;
    }
    bool operator()(const End&) const {
      out = "END";
      return true;
    }
  };
  // Only an atom line can fail, when its name is too long.
  if (!std::visit(Visitor{out}, value)) return std::nullopt;
  return out;
}

}  // namespace vyr
