// One PDB line as a typed record, its parser and its text form.
//
// Columns are 0-based byte positions [start,end). The parser works in place on the line: the
// view records point into it, and only PdbRecord (the owning form) copies texts out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.h"
#include "model/element.h"

namespace vyr {

class PdbError : public Error {
 public:
  struct InvalidLineLength {
    std::size_t expected = 0;
    std::size_t found = 0;
  };
  struct InvalidLine {
    std::string expected;
    std::string found;
  };
  struct InvalidConnection {
    std::uint32_t serial = 0;
  };
  struct InvalidSymbol {
    std::string text;
  };
  struct ExpectedInt {
    std::size_t line = 0, start = 0, end = 0;
  };
  struct ExpectedFloat {
    std::size_t line = 0, start = 0, end = 0;
  };
  // A byte outside ASCII in a column that is read: columns are byte positions, so such a line
  // cannot be cut into its fields reliably.
  struct ExpectedAscii {
    std::size_t line = 0, start = 0, end = 0;
  };
  using Value = std::variant<InvalidLineLength, InvalidLine, InvalidConnection, InvalidSymbol,
                             ExpectedInt, ExpectedFloat, ExpectedAscii>;

  explicit PdbError(Value value) : value(std::move(value)) {}
  std::string message() const override;

  Value value;
};

// The record kinds, in the order of PdbRecord's alternatives.
enum class PdbRecordKind : std::uint8_t { Seqres, Atom, Conect, Ter, Raw, Model, Endmdl, End };

template <class Text>
struct BasicPdbAtom {
  std::uint32_t serial = 0;
  Text name{};
  std::optional<Text> alt_loc;
  Text res_name{};
  Text chain_id{};
  std::int32_t res_seq = 0;
  std::optional<Text> i_code;
  float x = 0, y = 0, z = 0;
  float occupancy = 0;
  float temp_factor = 0;
  std::optional<Text> seg_id;
  Element element;
  std::int32_t charge = 0;
  bool hetatm = false;
  bool operator==(const BasicPdbAtom&) const = default;
};

template <class Text>
struct BasicPdbSeqres {
  std::uint32_t ser_num = 0;
  Text chain_id{};
  std::uint32_t num_res = 0;
  std::array<Text, 13> res_names{};
  bool operator==(const BasicPdbSeqres&) const = default;
};

template <class Text>
struct BasicPdbTer {
  std::uint32_t serial = 0;
  Text res_name{};
  Text chain_id{};
  std::int32_t res_seq = 0;
  bool operator==(const BasicPdbTer&) const = default;
};

using PdbAtom = BasicPdbAtom<std::string>;
using PdbSeqres = BasicPdbSeqres<std::string>;
using PdbTer = BasicPdbTer<std::string>;
using PdbAtomView = BasicPdbAtom<std::string_view>;
using PdbSeqresView = BasicPdbSeqres<std::string_view>;
using PdbTerView = BasicPdbTer<std::string_view>;

// A line parsed in place (texts point into the line or into `filled`); only the member of
// `kind` is meaningful. Reusing one object across
// lines keeps `conect` from allocating again.
struct PdbLineView {
  PdbRecordKind kind = PdbRecordKind::Raw;
  PdbAtomView atom;
  PdbSeqresView seqres;
  PdbTerView ter;
  std::vector<std::uint32_t> conect;
  // Raw: the line as given, not filled out.
  std::string_view raw;
  // A line shorter than 80 bytes filled out with spaces; texts of the record may point here,
  // so they stay valid only until this object parses its next line.
  char filled[80];
};

// Throws PdbError. line_number only goes into messages.
void parse_pdb_line(std::string_view line, std::size_t line_number, PdbLineView& out);

struct PdbRecord {
  using Seqres = PdbSeqres;
  using Atom = PdbAtom;
  struct Conect {
    std::vector<std::uint32_t> serials;
    bool operator==(const Conect&) const = default;
  };
  using Ter = PdbTer;
  struct Raw {
    std::string text;
    bool operator==(const Raw&) const = default;
  };
  struct Model {
    bool operator==(const Model&) const = default;
  };
  struct Endmdl {
    bool operator==(const Endmdl&) const = default;
  };
  struct End {
    bool operator==(const End&) const = default;
  };
  using Value = std::variant<Seqres, Atom, Conect, Ter, Raw, Model, Endmdl, End>;

  Value value;

  PdbRecordKind kind() const { return static_cast<PdbRecordKind>(value.index()); }
  bool operator==(const PdbRecord&) const = default;

  // Throws PdbError.
  static PdbRecord parse(std::string_view line, std::size_t line_number);
  // The line without its line end; nothing when an atom name is longer than four bytes.
  // A Conect list outside 2 to 4 numbers is an internal failure.
  std::optional<std::string> to_line() const;
};

// Text form of an atom record appended to out; false (out unchanged) when the name is longer
// than four bytes. The writer's path: no allocation beyond out's growth.
template <class Text>
bool append_atom_line(std::string& out, const BasicPdbAtom<Text>& atom);

// Fixed-point text of v with 2 or 3 decimals, as an atom line writes it, without padding.
std::string fixed_text(float v, int decimals);

// "CONECT" and the serials; 2 to 4 of them, else an internal failure.
void append_conect_line(std::string& out, const std::uint32_t* serials, std::size_t count);

extern template bool append_atom_line(std::string&, const PdbAtom&);
extern template bool append_atom_line(std::string&, const PdbAtomView&);

}  // namespace vyr
