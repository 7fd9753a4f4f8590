/*
 * Parses MDL V2000 SDF text record by record with a line-driven state machine. Reader pulls lines
 * from Lines and hands each to the handler for its current block: header, counts, atoms, bonds,
 * properties or data items. Each handler reads fixed byte columns through field, fills the shared
 * SdfMolecule, and advances state_ once the count announced for its block is reached. A "$$$$"
 * line or the end of the text closes the record and turns it into a Conformer through
 * SdfMolecule::to_conformer. Every failure throws an SdfError carrying the block, the atom and
 * bond counts for those blocks, and the current line number.
 */
#include "formats/sdf_reader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include "base/panic.h"
#include "formats/number_field.h"

namespace vyr {

namespace {

// Indexed by SdfErrorKind::Value, so the entries must stay in the enum's order: the first text
// belongs to FormatCharge and the last to CoordinateTooWide.
constexpr std::string_view kKindTexts[] = {
    "could not format charge",
    "missing header line",
    "could not parse symbol",
    "could not parse number of atoms",
    "could not parse number of bonds",
    "could not parse x coordinate",
    "could not parse y coordinate",
    "could not parse z coordinate",
    "could not parse charge",
    "could not parse atom-atom mapping number",
    "could not parse first bond atom index",
    "could not parse second bond atom index",
    "could not parse bond type",
    "bond type not part of SDF standard",
    "could not parse property type",
    "could not parse CHG count",
    "could not parse CHG index",
    "could not parse CHG charge",
    "HG count out of range",
    "CHG index out of range",
    "CHG charge out of range",
    "could not parse data item key",
    "unsupported format, only V2000 is supported by this parser",
    "first bond atom index out of range",
    "second bond atom index out of range",
    "title holds a line end",
    "too many atoms for V2000",
    "too many bonds for V2000",
    "coordinate does not fit in 10 columns",
};

// Indexed by SdfBlock::Kind, in the same order as that enum.
constexpr std::string_view kBlockNames[] = {"HeaderBlock",    "CountsLine",
                                            "AtomBlock",      "BondBlock",
                                            "PropertiesBlock", "DataItems"};

// ---------------------------------------------------------------- text

constexpr bool is_ascii_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Length of the white-space character starting at p (0 if there is none). White space is that of
// Unicode, as for any UTF-8 text: besides ASCII, U+0085, U+00A0, U+1680, U+2000 to U+200A,
// U+2028, U+2029, U+202F, U+205F and U+3000.
inline std::size_t space_at(const char* p, const char* end) {
  // Only a byte below 0x80 is a whole character on its own; larger lead bytes are checked against
  // the multi-byte spaces below.
  auto c = static_cast<unsigned char>(p[0]);
  if (c < 0x80) return is_ascii_space(c) ? 1 : 0;
  // Bytes past end read as 0, which no case matches, so a sequence cut off by end is not a space
  // and nothing past end is read. p must be below end.
  std::size_t n = static_cast<std::size_t>(end - p);
  auto c1 = n > 1 ? static_cast<unsigned char>(p[1]) : 0u;
  auto c2 = n > 2 ? static_cast<unsigned char>(p[2]) : 0u;
  switch (c) {
    case 0xC2:
      return c1 == 0x85 || c1 == 0xA0 ? 2 : 0;
    case 0xE1:
      return c1 == 0x9A && c2 == 0x80 ? 3 : 0;
    case 0xE2:
      if (c1 == 0x80) {
        return (c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF ? 3 : 0;
      }
      return c1 == 0x81 && c2 == 0x9F ? 3 : 0;
    case 0xE3:
      return c1 == 0x80 && c2 == 0x80 ? 3 : 0;
    default:
      return 0;
  }
}

// Length of the white-space character that ends just before end (0 if there is none).
inline std::size_t space_before(const char* begin, const char* end) {
  // end must be above begin. Only a trailing ASCII space, or a whole two- or three-byte space
  // ending exactly at end, counts; a lone continuation byte gives 0.
  auto c = static_cast<unsigned char>(end[-1]);
  if (c < 0x80) return is_ascii_space(c) ? 1 : 0;
  std::size_t n = static_cast<std::size_t>(end - begin);
  if (n >= 2 && space_at(end - 2, end) == 2) return 2;
  if (n >= 3 && space_at(end - 3, end) == 3) return 3;
  return 0;
}

// Strips white space, ASCII or Unicode, from both ends; a text made only of spaces becomes empty.
inline std::string_view trim(std::string_view s) {
  const char* b = s.data();
  const char* e = b + s.size();
  while (b < e) {
    auto c = static_cast<unsigned char>(*b);
    // For ASCII the bool result serves as a length of 1 or 0.
    std::size_t k = c < 0x80 ? is_ascii_space(c) : space_at(b, e);
    if (k == 0) break;
    b += k;
  }
  while (e > b) {
    auto c = static_cast<unsigned char>(e[-1]);
    std::size_t k = c < 0x80 ? is_ascii_space(c) : space_before(b, e);
    if (k == 0) break;
    e -= k;
  }
  return std::string_view(b, static_cast<std::size_t>(e - b));
}

// An empty line counts as blank, as does one of only white space, so Reader skips both outside the
// header.
bool is_blank(std::string_view line) {
  const char* p = line.data();
  const char* end = p + line.size();
  while (p < end) {
    std::size_t k = space_at(p, end);
    if (k == 0) return false;
    p += k;
  }
  return true;
}

// True at the start of a character: position 0, any position at or past the end, or a byte that is
// not a UTF-8 continuation byte (10xxxxxx). For "é" (two bytes), position 1 is not a boundary.
bool is_boundary(std::string_view s, std::size_t i) {
  return i == 0 || i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
}

// Bytes first to last (both included) of the line as read, trimmed. A line too short for the
// field, or a cut inside a character, is a fault of the record layout that no error kind names.
inline std::string_view field(std::string_view line, std::size_t first, std::size_t last) {
  // Example: field(line, 0, 2) needs a line of at least 3 bytes and returns bytes 0, 1 and 2
  // trimmed, so "  5" gives "5".
  const std::size_t end = last + 1;
  if (end > line.size()) {
    panic("byte index " + std::to_string(end) + " is out of bounds of a line of " +
          std::to_string(line.size()) + " bytes");
  }
  if (!is_boundary(line, first) || !is_boundary(line, end)) {
    panic("byte range " + std::to_string(first) + ".." + std::to_string(end) +
          " is not on character boundaries");
  }
  return trim(line.substr(first, end - first));
}

// ---------------------------------------------------------------- numbers

// The nearest float, ties to even; beyond the float range an infinity.
float narrow(double d) {
  // FLT_MAX plus half its spacing: from here on the nearest float is the infinity.
  constexpr double kOverflow = 0x1.ffffffp127;
  const double a = std::fabs(d);
  // These two branches settle magnitudes above FLT_MAX explicitly instead of leaving them to the
  // cast.
  if (a >= kOverflow) {
    return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  }
  if (a > std::numeric_limits<float>::max()) {
    return d > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
  }
  return static_cast<float>(d);
}

// A coordinate the document's float holds: no nan, no infinity, nothing that narrows to one.
bool parse_coordinate(std::string_view s, double& out) {
  // Example: "1e39" parses as a finite double but narrows to infinity, so it is refused just like
  // "nan".
  return parse_f64(s, out) && std::isfinite(narrow(out));
}

// ---------------------------------------------------------------- lines

// Lines at "\n", each without its "\n" and a "\r" just before it; counted from 1.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}

  // Returns false once pos_ reaches the end, so text ending in "\n" gives no extra empty line and
  // empty text gives no line at all.
  bool next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    const char* data = text_.data();
    const void* nl = std::memchr(data + pos_, '\n', text_.size() - pos_);
    std::size_t end =
        nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - data) : text_.size();
    line = std::string_view(data + pos_, end - pos_);
    // The "\r" is dropped only before a "\n"; a last line ending in "\r" with no "\n" keeps it.
    if (nl && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = nl ? end + 1 : text_.size();
    ++number_;
    return true;
  }
  // The 1-based number of the line last returned, or 0 before the first.
  std::size_t number() const { return number_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t number_ = 0;
};

// ---------------------------------------------------------------- reading

class Reader {
 public:
  explicit Reader(std::string_view text) : lines_(text) {}

  // Feeds every line of the text through the handlers and returns the molecules in text order.
  std::vector<Conformer> run() {
    std::string_view line;
    while (lines_.next(line)) {
      // The title line is taken even when blank, so blank lines are skipped only from the counts
      // line on.
      if (state_ == SdfBlock::HeaderBlock) {
        header(line);
        continue;
      }
      if (is_blank(line)) continue;
      switch (state_) {
        case SdfBlock::CountsLine:
          counts(line);
          break;
        case SdfBlock::AtomBlock:
          atom(line);
          break;
        case SdfBlock::BondBlock:
          bond(line);
          break;
        case SdfBlock::PropertiesBlock:
          property(line);
          break;
        case SdfBlock::DataItems:
          data_item(line);
          break;
        case SdfBlock::HeaderBlock:
          VYR_UNREACHABLE();
      }
    }
    // A record whose text ends without "$$$$" is still returned.
    if (open_) close();
    return std::move(result_);
  }

 private:
  // Only the atom and bond blocks carry the counts.
  SdfBlock block() const {
    SdfBlock b{state_};
    if (state_ == SdfBlock::AtomBlock || state_ == SdfBlock::BondBlock) {
      b.atoms = atoms_;
      b.bonds = bonds_;
    }
    return b;
  }

  [[noreturn]] void fail(SdfErrorKind::Value kind) const {
    // The position is the line last read, the one holding the failing field.
    throw SdfError(block(), lines_.number(), kind);
  }

  // Starts a record: the given line becomes its title.
  void header(std::string_view title) {
    molecule_.title.assign(title);
    open_ = true;
    charges_reset_ = false;
    // The program and comment lines are not read.
    std::string_view skipped;
    for (int k = 0; k < 2; ++k) {
      if (!lines_.next(skipped)) {
        throw SdfError(block(), lines_.number() + 1, SdfErrorKind::HeaderLine);
      }
    }
    state_ = SdfBlock::CountsLine;
  }

  void counts(std::string_view line) {
    // A "V3000" anywhere in the line refuses the record before the counts are read.
    if (line.find("V3000") != std::string_view::npos) fail(SdfErrorKind::UnsupportedFormat);
    std::uint64_t atoms, bonds;
    // The counts sit in bytes 0-2 and 3-5.
    if (!parse_unsigned(field(line, 0, 2), atoms)) fail(SdfErrorKind::ParseNumAtoms);
    if (!parse_unsigned(field(line, 3, 5), bonds)) fail(SdfErrorKind::ParseNumBonds);
    // Three digits at most each, so reserving is cheap.
    molecule_.atoms.reserve(atoms);
    molecule_.bonds.reserve(bonds);
    atoms_ = atoms;
    bonds_ = bonds;
    // Empty blocks are skipped: "  0  0" goes straight to the properties, and "  0  2" goes to the
    // bonds.
    state_ = atoms > 0   ? SdfBlock::AtomBlock
             : bonds > 0 ? SdfBlock::BondBlock
                         : SdfBlock::PropertiesBlock;
  }

  // Columns: x, y and z in bytes 0-9, 10-19 and 20-29, the symbol in 30-32, the charge code in
  // 36-38 and the mapping number in 56-58.
  void atom(std::string_view line) {
    SdfAtom a;
    if (!parse_coordinate(field(line, 0, 9), a.x)) fail(SdfErrorKind::ParseX);
    if (!parse_coordinate(field(line, 10, 19), a.y)) fail(SdfErrorKind::ParseY);
    if (!parse_coordinate(field(line, 20, 29), a.z)) fail(SdfErrorKind::ParseZ);
    auto element = Element::from_symbol(field(line, 30, 32));
    if (!element) fail(SdfErrorKind::ParseSymbol);
    a.element = *element;
    std::int32_t code;
    if (!parse_i32(field(line, 36, 38), code)) fail(SdfErrorKind::ParseCharge);
    // Codes count down from +3: 1 is +3, 3 is +1, 5 is -1 and 7 is -3; 0 is no charge.
    switch (code) {
      case 0: a.charge = 0; break;
      case 1: a.charge = 3; break;
      case 2: a.charge = 2; break;
      case 3: a.charge = 1; break;
      case 4: panic("not implemented");  // doublet radical: no formal charge to give
      case 5: a.charge = -1; break;
      case 6: a.charge = -2; break;
      case 7: a.charge = -3; break;
      default: fail(SdfErrorKind::ParseCharge);
    }
    // The mapping number is read only from lines long enough to reach its columns.
    if (line.size() >= 57) {
      std::string_view mapping = field(line, 56, 58);
      // A blank mapping field means no mapping.
      if (!mapping.empty()) {
        std::uint64_t number;
        if (!parse_unsigned(mapping, number)) fail(SdfErrorKind::ParseAtomAtomMappingNumber);
        if (number != 0) panic("unimplemented");
      }
    }
    molecule_.atoms.push_back(a);
    // The molecule itself counts the atoms, so the block ends after exactly the announced number
    // of non-blank lines.
    if (molecule_.atoms.size() == atoms_) {
      state_ = bonds_ > 0 ? SdfBlock::BondBlock : SdfBlock::PropertiesBlock;
    }
  }

  void bond(std::string_view line) {
    std::uint64_t type, first, second;
    // The type is checked before the atom indices, so a line wrong in both reports the type.
    if (!parse_unsigned(field(line, 6, 8), type)) fail(SdfErrorKind::ParseBondType);
    if (type < 1 || type > 4) fail(SdfErrorKind::BondTypeNotAllowed);
    // From 1 to the atom count, which the atoms before the bond block have all filled: the index
    // taken below neither wraps nor names a missing atom.
    if (!parse_unsigned(field(line, 0, 2), first)) fail(SdfErrorKind::ParseBondAtom1);
    if (first == 0 || first > atoms_) fail(SdfErrorKind::BondAtom1OutOfRange);
    if (!parse_unsigned(field(line, 3, 5), second)) fail(SdfErrorKind::ParseBondAtom2);
    if (second == 0 || second > atoms_) fail(SdfErrorKind::BondAtom2OutOfRange);
    (void)field(line, 9, 11);  // stereo: not used, but the line must hold it
    // Stored 0-based: atom 1 on the line becomes index 0.
    molecule_.bonds.push_back({first - 1, second - 1, static_cast<std::uint32_t>(type)});
    if (molecule_.bonds.size() == bonds_) state_ = SdfBlock::PropertiesBlock;
  }

  void property(std::string_view line) {
    // Bytes 3-5 hold the property name after the "M  " prefix, as in "M  END".
    std::string_view name = field(line, 3, 5);
    if (name == "END") {
      state_ = SdfBlock::DataItems;
      return;
    }
    // Any property other than END and CHG fails the record.
    if (name != "CHG") fail(SdfErrorKind::ParsePropertyType);
    // Charge lines replace the atom-block codes rather than adding to them.
    if (!charges_reset_) {
      for (SdfAtom& a : molecule_.atoms) a.charge = 0;
      charges_reset_ = true;
    }
    // A three-digit count (byte 8 not a space) moves the entries one byte to the right. Example:
    // "M  CHG  2   1   4   2  -4" has '2' at byte 8, so the count is read from bytes 6-8 and the
    // entries start at byte 9.
    const bool wide = !is_ascii_space(static_cast<unsigned char>(at(line, 8)));
    std::string_view count_text = wide ? field(line, 6, 8) : field(line, 6, 7);
    const std::size_t start = wide ? 9 : 8;
    std::uint64_t count;
    if (!parse_unsigned(count_text, count)) fail(SdfErrorKind::ParsePropertyCHGCount);
    if (count < 1 || count > 8) fail(SdfErrorKind::PropertyCHGCount);
    for (std::size_t k = 0; k < count; ++k) {
      // Each entry takes 8 bytes: with start 9, entry 0 reads its atom number from bytes 9-12 and
      // its charge from 13-16, and entry 1 from 17-20 and 21-24.
      const std::size_t s = start + 8 * k;
      std::uint64_t number;
      std::int32_t charge;
      if (!parse_unsigned(field(line, s, s + 3), number)) fail(SdfErrorKind::ParsePropertyCHGIndex);
      if (!parse_i32(field(line, s + 4, s + 7), charge)) fail(SdfErrorKind::ParsePropertyCHGCharge);
      // Only atoms already read can be charged; a later entry for the same atom overwrites an
      // earlier one.
      if (number == 0 || number > molecule_.atoms.size()) fail(SdfErrorKind::PropertyCHGIndex);
      molecule_.atoms[number - 1].charge = charge;
    }
  }

  void data_item(std::string_view line) {
    // "$$$$" ends the record, so the next line is read as the next record's title.
    if (line == "$$$$") {
      close();
      state_ = SdfBlock::HeaderBlock;
      return;
    }
    // Blank lines never reach this point, so line[0] exists.
    if (line[0] != '>') fail(SdfErrorKind::ParseDataKey);
    std::size_t open = line.find('<');
    // A key line needs '>' first and then a '<' with a '>' after it, as in "> <NAME>".
    if (open == std::string_view::npos || line.find('>', open + 1) == std::string_view::npos) {
      fail(SdfErrorKind::ParseDataKey);
    }
    // The values run to the first blank line; nothing keeps them.
    std::string_view value;
    // The loop also stops at the end of the text; the skipped lines still advance the line count.
    while (lines_.next(value) && !is_blank(value)) {
    }
  }

  // Hands the molecule to result_ and leaves a fresh one for the next record.
  void close() {
    result_.push_back(std::move(molecule_).to_conformer());
    molecule_ = SdfMolecule{};
    open_ = false;
  }

  Lines lines_;
  SdfBlock::Kind state_ = SdfBlock::HeaderBlock;
  // The atom block ends when molecule_ holds this many atoms, and bond atom numbers may not exceed
  // it.
  std::uint64_t atoms_ = 0;  // as announced by the counts line
  std::uint64_t bonds_ = 0;
  SdfMolecule molecule_;
  // Set by a title line and cleared by close, so at the end of the text run closes only a record
  // still being read.
  bool open_ = false;
  // Whether this record's atom-block charges were already zeroed by its first CHG line.
  bool charges_reset_ = false;
  std::vector<Conformer> result_;
};

}  // namespace

std::string_view SdfErrorKind::text() const { return kKindTexts[value]; }

std::string_view SdfBlock::name() const { return kBlockNames[kind]; }

std::string SdfError::message() const {
  std::string s = "line ";
  s += std::to_string(line);
  s += " state ";
  s += block.name();
  s += ": ";
  s += kind.text();
  return s;
}

// Consumes the molecule: the title is moved into the residue label.
Conformer SdfMolecule::to_conformer() && {
  Conformer c;
  Topology& t = c.topology;
  const std::size_t n = atoms.size();
  t.version = TopologyVersion::V1;
  t.symbols.reserve(n);
  // Geometry is flat: atom i's x, y and z sit at 3i, 3i+1 and 3i+2.
  t.geometry.reserve(3 * n);
  std::vector<std::int32_t> charges;
  charges.reserve(n);
  for (const SdfAtom& a : atoms) {
    t.symbols.push_back(a.element);
    t.geometry.push_back(narrow(a.x));
    t.geometry.push_back(narrow(a.y));
    t.geometry.push_back(narrow(a.z));
    charges.push_back(a.charge);
  }
  // Connectivity is set even for a molecule with no bonds, as an empty list.
  t.connectivity.emplace();
  t.connectivity->reserve(bonds.size());
  for (const SdfBond& b : bonds) {
    // Types 1 to 3 pass through unchanged as bond orders; for example, type 2 stays 2.
    std::uint8_t order = b.bond_type == 4 ? 255 : static_cast<std::uint8_t>(b.bond_type);
    t.connectivity->push_back(
        {static_cast<std::uint32_t>(b.first), static_cast<std::uint32_t>(b.second), order});
  }
  t.formal_charges.emplace(std::move(charges));
  IndexList all(n);
  std::iota(all.begin(), all.end(), 0u);
  // The fragment takes a copy of all, which must happen before all is moved into the residues
  // below.
  t.fragments.emplace(1, all);
  // Computed only after the formal charges and the fragment are set.
  t.fragment_formal_charges = t.compute_fragment_formal_charges();
  c.residues.emplace();
  c.residues->push_back(std::move(all));
  // The single residue gets sequence number 0, and its label, at position 0, holds the record
  // title.
  c.residue_seq.emplace(1, "LIG");
  c.residue_seq_ids.emplace(1, 0);
  c.residue_labels.emplace();
  c.residue_labels->push_back(Label{0, std::move(title)});
  return c;
}

// Each call gets a temporary Reader, so calls share no state.
std::vector<Conformer> parse_sdf(std::string_view text) { return Reader(text).run(); }

}  // namespace vyr
