#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/panic.h"
#include "model/conformer.h"
#include "model/v1_names.h"

namespace vyr {

namespace {

// Position of the first amino acid whose atom list holds the atom.
std::optional<std::size_t> amino_acid_of(const Conformer& c, std::uint32_t atom) {
  if (!c.amino_acids) return std::nullopt;
  // A linear scan over every amino acid's atoms, so each call costs the total atom-list length. An
  // atom listed in two amino acids reports the lower position.
  for (std::size_t i = 0; i < c.amino_acids->size(); ++i)
    for (std::uint32_t a : (*c.amino_acids)[i])
      if (a == atom) return i;
  return std::nullopt;
}

// Width is counted in characters: UTF-8 continuation bytes do not count.
void append_padded(std::string& out, std::string_view text, std::size_t width) {
  std::size_t chars = 0;
  // For example, "Cα" is three bytes but counts as two characters, so padding to 4 adds two
  // spaces. Text already wider than width is not cut.
  for (unsigned char ch : text) chars += (ch & 0xC0) != 0x80;
  out.append(text);
  if (chars < width) out.append(width - chars, ' ');
}

struct BondText {
  std::string_view symbol;
  std::string_view word;
};

// Orders 1 to 3 and the codes 254 and 255 are named; any other value prints as "?".
BondText bond_text(std::uint8_t order) {
  switch (order) {
    case 1: return {"-", "single bond"};
    case 2: return {"=", "double bond"};
    case 3: return {"\u2261", "triple bond"};
    case 254: return {"\u2239", "1.5 bond"};
    case 255: return {"\u23E3", "aromatic bond"};
    default: return {"?", "unknown bond"};
  }
}

}  // namespace

std::string Conformer::describe_atom(std::uint32_t atom) const {
  std::optional<std::size_t> group = amino_acid_of(*this, atom);
  if (!group) return std::to_string(atom);
  std::size_t i = *group;

  std::string amino_acid;
  amino_acid += amino_acid_seq_ids ? std::to_string(at(*amino_acid_seq_ids, i)) : "???";
  if (amino_acid_insertion_codes) amino_acid += at(*amino_acid_insertion_codes, i);
  amino_acid += " (";
  amino_acid += amino_acid_seq ? at(*amino_acid_seq, i).code() : "???";
  amino_acid += ')';

  V1Names v1(topology);
  std::string out;
  std::string_view symbol = at(topology.symbols, atom).symbol();
  if (v1.labels) {
    append_padded(out, at(*v1.labels, atom), 4);
    out += " (";
    out += symbol;
    out += ')';
  } else {
    append_padded(out, symbol, 8);
  }
  if (v1.formal_charges) {
    std::int32_t charge = at(*v1.formal_charges, atom);
    // kNoTemplateCharge prints no charge at all. A zero charge prints as +0, because the sign is
    // added for any non-negative value.
    if (charge != kNoTemplateCharge) {
      out += ", charge: ";
      if (charge >= 0) out += '+';
      out += std::to_string(charge);
    }
  }
  out += " @ ";
  out += amino_acid;
  return out;
}

std::string Conformer::describe_bond(const Bond& bond) const {
  BondText text = bond_text(bond.order);
  // All three lists are needed for the membership text. Without any one of them, the bond prints
  // as indices only, e.g. "4  =  7".
  if (!amino_acids || !amino_acid_seq || !amino_acid_seq_ids) {
    std::string out = std::to_string(bond.first);
    out += "  ";
    out += text.symbol;
    out += "  ";
    out += std::to_string(bond.second);
    return out;
  }

  struct Membership {
    std::string_view code;
    std::int32_t seq;
  };
  auto member = [&](std::uint32_t atom) -> std::optional<Membership> {
    std::optional<std::size_t> i = amino_acid_of(*this, atom);
    if (!i) return std::nullopt;
    return Membership{at(*amino_acid_seq, *i).code(), at(*amino_acid_seq_ids, *i)};
  };
  std::optional<Membership> first = member(bond.first);
  std::optional<Membership> second = member(bond.second);

  V1Names v1(topology);
  auto append_atom = [&](std::string& out, std::uint32_t atom) {
    std::string_view symbol = at(topology.symbols, atom).symbol();
    if (v1.labels) {
      out += at(*v1.labels, atom);
      out += " (";
      out += symbol;
      out += ')';
    } else {
      out += symbol;
    }
  };

  std::string out;
  append_atom(out, bond.first);
  out += ' ';
  out += text.symbol;
  out += ' ';
  append_atom(out, bond.second);
  out += " [";
  out += text.word;
  out += ']';
  if (first && second) {
    // Only the numbers are compared: two amino acids sharing a number read as one.
    auto append_member = [&](const Membership& m) {
      out += std::to_string(m.seq);
      out += " (";
      out += m.code;
      out += ')';
    };
    out += " @ ";
    append_member(*first);
    if (second->seq != first->seq) {
      out += " & ";
      append_member(*second);
    }
  }
  return out;
}

}  // namespace vyr
