// MDL V2000 SDF text into conformer documents, one per molecule record; the error kinds that the
// SDF writer shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "model/conformer.h"

namespace vyr {

// What went wrong, without a position. The writer throws its kinds bare; the reader wraps every
// kind it throws in an SdfError.
class SdfErrorKind : public Error {
 public:
  enum Value : std::uint8_t {
    FormatCharge,
    HeaderLine,
    ParseSymbol,
    ParseNumAtoms,
    ParseNumBonds,
    ParseX,
    ParseY,
    ParseZ,
    ParseCharge,
    ParseAtomAtomMappingNumber,
    ParseBondAtom1,
    ParseBondAtom2,
    ParseBondType,
    BondTypeNotAllowed,
    ParsePropertyType,
    ParsePropertyCHGCount,
    ParsePropertyCHGIndex,
    ParsePropertyCHGCharge,
    PropertyCHGCount,
    PropertyCHGIndex,
    PropertyCHGCharge,
    ParseDataKey,
    UnsupportedFormat,
    BondAtom1OutOfRange,
    BondAtom2OutOfRange,
    TitleHoldsLineEnd,
    TooManyAtoms,
    TooManyBonds,
    CoordinateTooWide,
  };

  SdfErrorKind(Value v) : value(v) {}
  operator Value() const { return value; }

  std::string_view text() const;
  std::string message() const override { return std::string(text()); }

  Value value;
};

// The block of a record being read; the atom and bond counts of the counts line travel with the
// atom and bond blocks.
struct SdfBlock {
  enum Kind : std::uint8_t {
    HeaderBlock, CountsLine, AtomBlock, BondBlock, PropertiesBlock, DataItems
  };

  Kind kind = HeaderBlock;
  std::size_t atoms = 0;  // AtomBlock and BondBlock only
  std::size_t bonds = 0;

  // The variant name alone, without the counts.
  std::string_view name() const;
  bool operator==(const SdfBlock&) const = default;
};

class SdfError : public Error {
 public:
  SdfError(SdfBlock block, std::size_t line, SdfErrorKind kind)
      : block(block), line(line), kind(kind) {}
  // "line {line} state {block}: {kind}"
  std::string message() const override;

  SdfBlock block;
  std::size_t line;  // 1-based
  SdfErrorKind kind;
};

struct SdfAtom {
  double x = 0, y = 0, z = 0;
  Element element;
  std::int32_t charge = 0;
};

struct SdfBond {
  std::uint64_t first = 0;  // atom number of the line minus one, below the atom count
  std::uint64_t second = 0;
  std::uint32_t bond_type = 1;  // 1 to 4
};

// One molecule as read. Data items are checked and skipped, never kept: nothing reads them.
struct SdfMolecule {
  std::string title;
  std::vector<SdfAtom> atoms;
  std::vector<SdfBond> bonds;

  // One residue "LIG" and one fragment holding every atom; bond type 4 becomes aromatic (255).
  Conformer to_conformer() &&;
};

// Molecules in text order; throws SdfError at the first failure. Field cuts past the end of a line
// or inside a multi-byte character, charge code 4 and a non-zero atom-atom mapping number are
// internal failures (Panic).
std::vector<Conformer> parse_sdf(std::string_view text);

}  // namespace vyr
