#include "formats/pdb_writer.h"

#include <algorithm>
#include <string>

#include "base/error.h"
#include "base/panic.h"
#include "formats/pdb_record.h"

namespace vyr {

namespace {

// Chain identifiers: "A" for the first subunit, then on through the printable ASCII range up to
// "~". Further subunits start again at "A", so that every line keeps its columns (a character
// past "~" would be DEL, a two-byte character or a control character such as a line feed).
constexpr std::string_view kChainChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

std::string_view chain_char(std::uint32_t subunit) {
  return kChainChars.substr(subunit % kChainChars.size(), 1);
}

// What an atom line refuses: text that would move the later columns or end the line early, so
// that the reader would refuse the text or read other values from it.
constexpr std::uint32_t kSerialLimit = 100000;  // serials below it fit in 5 columns
constexpr std::size_t kNameBytes = 4;
constexpr std::int32_t kChargeLimit = 10;  // charges strictly inside +-10 fit in 2 columns

[[noreturn]] void refuse(std::uint32_t idx, const std::string& what) {
  throw MessageError("atom " + std::to_string(idx) + ": " + what);
}

bool ascii_without_line_feed(std::string_view s) {
  for (char ch : s) {
    if (ch == '\n' || static_cast<unsigned char>(ch) >= 0x80) return false;
  }
  return true;
}

// The fault of a group's own fields, or the empty text; every atom line of the group shares it.
std::string group_fault(std::string_view res_name, std::int32_t res_seq, std::string_view i_code) {
  if (!ascii_without_line_feed(res_name)) return "residue name is not ASCII text without line ends";
  if (res_name.size() > 3) {
    return "residue name " + std::string(res_name) + " does not fit in 3 columns";
  }
  if (res_seq < -999 || res_seq > 9999) {
    return "residue number " + std::to_string(res_seq) + " does not fit in 4 columns";
  }
  if (!ascii_without_line_feed(i_code)) return "insertion code is not ASCII text without line ends";
  if (i_code.size() > 1) {
    return "insertion code " + std::string(i_code) + " does not fit in 1 column";
  }
  return {};
}

// Inside this range the three-decimal text has at most eight bytes; outside it, the text decides.
bool surely_fits(float v) { return v >= -999.0f && v <= 9999.0f; }

void check_coordinate(std::uint32_t idx, const char* axis, float v) {
  if (surely_fits(v)) return;
  std::string text = fixed_text(v, 3);
  if (text.size() > 8) refuse(idx, std::string(axis) + " " + text + " does not fit in 8 columns");
}

// Every field of a line that the quick test doubts, in column order: the first that cannot be
// written ends the call.
[[gnu::cold, gnu::noinline]] void check_line(const PdbAtomView& a, std::uint32_t idx,
                                             const std::string& group) {
  if (idx >= kSerialLimit) {
    refuse(idx, "serial " + std::to_string(idx) + " does not fit in 5 columns");
  }
  if (!ascii_without_line_feed(a.name)) {
    refuse(idx, "atom name is not ASCII text without line ends");
  }
  if (a.name.size() > kNameBytes) {
    panic("cannot format atom line: atom name \"" + std::string(a.name) +
          "\" is longer than four bytes");
  }
  if (!group.empty()) refuse(idx, group);
  check_coordinate(idx, "x", a.x);
  check_coordinate(idx, "y", a.y);
  check_coordinate(idx, "z", a.z);
  if (a.charge <= -kChargeLimit || a.charge >= kChargeLimit) {
    std::int64_t c = a.charge;
    refuse(idx, "charge " + std::to_string(c < 0 ? -c : c) + (c < 0 ? "-" : "+") +
                    " does not fit in 2 columns");
  }
}

struct Writer {
  const Topology& t;
  const OptList<std::string>& labels;
  const OptList<std::int32_t>& charges;
  const std::vector<std::uint32_t>& chain;
  std::string& out;
  // Atoms that have a line; the rest get one of their own at the end.
  std::vector<std::uint8_t> written = std::vector<std::uint8_t>(t.symbols.size(), 0);
  std::string fault = {};  // of the current group's fields

  // The atom's own fields onto a record that holds its group's.
  void atom_line(PdbAtomView& a, std::uint32_t idx) {
    if (labels && idx < labels->size()) a.name = (*labels)[idx];
    else a.name = at(t.symbols, idx).symbol();
    std::size_t base = 3 * std::size_t{idx};
    a.x = at(t.geometry, base);
    a.y = at(t.geometry, base + 1);
    a.z = at(t.geometry, base + 2);
    a.element = at(t.symbols, idx);
    std::int32_t charge = charges && idx < charges->size() ? (*charges)[idx] : 0;
    // -128 marks a charge the templates do not give: no charge to write.
    a.charge = charge == kNoTemplateCharge ? 0 : charge;
    a.chain_id = chain_char(idx < chain.size() ? chain[idx] : 0);

    const bool fits = idx < kSerialLimit && a.name.size() <= kNameBytes &&
                      ascii_without_line_feed(a.name) && fault.empty() && surely_fits(a.x) &&
                      surely_fits(a.y) && surely_fits(a.z) && a.charge > -kChargeLimit &&
                      a.charge < kChargeLimit;
    if (!fits) [[unlikely]] check_line(a, idx, fault);

    a.serial = idx;
    // check_line ended the call on a longer name, so the line is always written.
    const bool wrote = append_atom_line(out, a);
    VYR_ASSERT(wrote);
    out += '\n';
    written[idx] = 1;
  }

  static PdbAtomView record(bool hetatm) {
    PdbAtomView a;
    a.occupancy = 1.0f;
    a.temp_factor = 0.0f;
    a.hetatm = hetatm;
    return a;
  }

  template <class Name>
  void group_lines(const std::vector<IndexList>& lists, Name res_name,
                   const std::vector<std::int32_t>& seq_ids, const OptList<std::string>& i_codes,
                   bool hetatm) {
    PdbAtomView a = record(hetatm);
    for (std::size_t g = 0; g < lists.size(); ++g) {
      a.res_name = res_name(g);
      a.res_seq = seq_ids[g];
      a.i_code = i_codes && g < i_codes->size() ? std::string_view((*i_codes)[g])
                                                : std::string_view();
      fault = group_fault(a.res_name, a.res_seq, *a.i_code);
      for (std::uint32_t idx : lists[g]) atom_line(a, idx);
    }
    fault.clear();
  }

  // Atoms in no written group, as unknown ligand atoms, so that no atom is lost and every CONECT
  // line names a serial that the text carries.
  void ungrouped_lines() {
    PdbAtomView a = record(true);
    a.res_name = "UNL";
    a.res_seq = 0;
    a.i_code = std::string_view();
    for (std::uint32_t idx = 0; idx < written.size(); ++idx) {
      if (!written[idx]) atom_line(a, idx);
    }
  }
};

std::size_t atoms_in(const OptList<IndexList>& lists) {
  std::size_t n = 0;
  if (lists) {
    for (const IndexList& l : *lists) n += l.size();
  }
  return n;
}

}  // namespace

std::string write_pdb(const Conformer& c) {
  const Topology& t = c.topology;
  // Read under the V1 names without copying: a V0 topology's lists serve as the V1 ones.
  bool v1 = t.resolved_version() == TopologyVersion::V1;
  const OptList<std::string>& labels = v1 ? t.labels : t.atom_labels;
  const OptList<std::int32_t>& charges = v1 ? t.formal_charges : t.atom_charges;
  const std::size_t n = t.symbols.size();

  // Subunit position per atom; an atom in several subunits keeps the last.
  std::vector<std::uint32_t> chain(n, 0);
  if (c.subunits) {
    for (std::uint32_t p = 0; p < c.subunits->size(); ++p) {
      for (std::uint32_t i : (*c.subunits)[p]) {
        if (i < n) chain[i] = p;
      }
    }
  }

  std::string out;
  std::size_t bonds = t.connectivity ? t.connectivity->size() : 0;
  out.reserve(std::max(n, atoms_in(c.amino_acids) + atoms_in(c.residues)) * 81 + bonds * 17);
  Writer w{t, labels, charges, chain, out};

  const bool amino_lines =
      c.amino_acids && c.amino_acid_seq && c.amino_acid_seq_ids && c.amino_acid_labels;
  if (amino_lines) {
    const auto& lists = *c.amino_acids;
    const auto& seq = *c.amino_acid_seq;
    VYR_ASSERT(seq.size() == lists.size());
    VYR_ASSERT(c.amino_acid_seq_ids->size() == lists.size());
    VYR_ASSERT(c.amino_acid_labels->size() == lists.size());
    w.group_lines(lists, [&](std::size_t g) { return seq[g].code(); }, *c.amino_acid_seq_ids,
                  c.amino_acid_insertion_codes, false);
  }
  if (c.residues && c.residue_seq && c.residue_seq_ids && c.residue_labels) {
    const auto& lists = *c.residues;
    const auto& names = *c.residue_seq;
    VYR_ASSERT(names.size() == lists.size());
    VYR_ASSERT(c.residue_seq_ids->size() == lists.size());
    VYR_ASSERT(c.residue_labels->size() == lists.size());
    w.group_lines(lists, [&](std::size_t g) { return std::string_view(names[g]); },
                  *c.residue_seq_ids, c.residue_insertion_codes, true);
  }
  w.ungrouped_lines();

  if (t.connectivity) {
    const std::vector<Bond>& bonds = *t.connectivity;
    // Every CONECT number must name a serial written above.
    for (std::size_t k = 0; k < bonds.size(); ++k) {
      for (std::uint32_t j : {bonds[k].first, bonds[k].second}) {
        if (j >= n) {
          throw MessageError("bond " + std::to_string(k) + ": atom " + std::to_string(j) +
                             " is not in the topology");
        }
      }
    }
    // Bonds inside the amino acids are implied by their ATOM lines; when the amino-acid atoms
    // were written as UNL lines, their bonds need CONECT lines like any other.
    std::vector<std::uint8_t> amino;
    if (amino_lines && !c.amino_acids->empty()) {
      amino.assign(n, 0);
      // Every index here already had its atom line, which ended the call on one outside the
      // topology, so each is below n.
      for (const IndexList& list : *c.amino_acids) {
        for (std::uint32_t i : list) amino[i] = 1;
      }
    }
    for (const Bond& b : bonds) {
      if (!amino.empty() && amino[b.first] && amino[b.second]) continue;
      std::uint32_t pair[2] = {b.first, b.second};
      append_conect_line(out, pair, 2);
      out += '\n';
    }
  }
  return out;
}

}  // namespace vyr
