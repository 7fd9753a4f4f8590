#include "json/writer.h"

#include <algorithm>

namespace vyr::json {

void Out::grow(std::size_t k) {
  // Geometric in what this writer has written itself: a text that holds several documents is
  // cut back after each, and growing by the whole text would clear it again for every document.
  s_.resize(n_ + std::max(k + 256, (n_ - start_) / 2));
}

void write_string(Out& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Worst case every byte becomes a six-byte \u escape.
  char* p = out.room(text.size() * 6 + 2);
  *p++ = '"';
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != '"' && c != '\\') {
      *p++ = ch;
      continue;
    }
    *p++ = '\\';
    switch (c) {
      case '"': *p++ = '"'; break;
      case '\\': *p++ = '\\'; break;
      case 0x08: *p++ = 'b'; break;
      case 0x09: *p++ = 't'; break;
      case 0x0A: *p++ = 'n'; break;
      case 0x0C: *p++ = 'f'; break;
      case 0x0D: *p++ = 'r'; break;
      default:
        std::memcpy(p, "u00", 3);
        p[3] = kHex[c >> 4];
        p[4] = kHex[c & 15];
        p += 5;
    }
  }
  *p++ = '"';
  out.commit(p);
}

namespace {

// A rough size of the written document, so that the text is sized once for large documents.
std::size_t estimate(const Conformer& c) {
  const Topology& t = c.topology;
  std::size_t n = 256 + t.symbols.size() * 5 + t.geometry.size() * 10;
  if (t.velocities) n += t.velocities->size() * 10;
  if (t.partial_charges) n += t.partial_charges->size() * 10;
  if (t.connectivity) n += t.connectivity->size() * 20;
  for (const auto* l : {&t.formal_charges, &t.atom_charges}) {
    if (*l) n += (*l)->size() * 3;
  }
  for (const auto* l : {&t.labels, &t.atom_labels}) {
    if (*l) n += (*l)->size() * 7;
  }
  for (const auto* groups : {&t.fragments, &c.amino_acids, &c.residues, &c.subunits}) {
    if (!*groups) continue;
    n += (*groups)->size() * 3;
    for (const IndexList& g : **groups) n += g.size() * 8;
  }
  for (const auto* l : {&c.amino_acid_seq_ids, &c.residue_seq_ids}) {
    if (*l) n += (*l)->size() * 6;
  }
  if (c.amino_acid_seq) n += c.amino_acid_seq->size() * 6;
  for (const auto* l : {&c.amino_acid_insertion_codes, &c.residue_seq, &c.residue_insertion_codes}) {
    if (*l) n += (*l)->size() * 6;
  }
  for (const auto* l : {&c.amino_acid_labels, &c.residue_labels}) {
    if (*l) n += (*l)->size() * 16;
  }
  return n;
}

}  // namespace

}  // namespace vyr::json

namespace vyr {

void Conformer::to_json(std::string& out) const {
  json::Out o(out);
  o.expect(json::estimate(*this));
  json::write_value(o, *this);
}

std::string Conformer::to_json() const {
  std::string out;
  to_json(out);
  return out;
}

std::string conformers_to_json(const std::vector<Conformer>& conformers) {
  std::string out;
  out.push_back('[');
  for (std::size_t i = 0; i < conformers.size(); ++i) {
    if (i) out.push_back(',');
    conformers[i].to_json(out);
  }
  out.push_back(']');
  return out;
}

}  // namespace vyr
