#include "formats/pdb_writer.h"

#include <algorithm>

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

// Which atoms lie in some amino acid; indices past the topology are kept aside.
class AtomSet {
 public:
  AtomSet(const std::vector<IndexList>& lists, std::size_t atoms) : in_(atoms, 0) {
    for (const IndexList& list : lists) {
      for (std::uint32_t i : list) {
        if (i < atoms) in_[i] = 1;
        else beyond_.push_back(i);
      }
    }
    std::sort(beyond_.begin(), beyond_.end());
  }
  bool contains(std::uint32_t i) const {
    if (i < in_.size()) return in_[i] != 0;
    return std::binary_search(beyond_.begin(), beyond_.end(), i);
  }

 private:
  std::vector<std::uint8_t> in_;
  std::vector<std::uint32_t> beyond_;
};

struct Writer {
  const Topology& t;
  const OptList<std::string>& labels;
  const OptList<std::int32_t>& charges;
  const std::vector<std::uint32_t>& chain;
  std::string& out;
  // Atoms that have a line; the rest get one of their own at the end.
  std::vector<std::uint8_t> written = std::vector<std::uint8_t>(t.symbols.size(), 0);

  // The atom's own fields onto a record that holds its group's.
  void atom_line(PdbAtomView& a, std::uint32_t idx) {
    a.serial = idx;
    if (labels && idx < labels->size()) a.name = (*labels)[idx];
    else a.name = at(t.symbols, idx).symbol();
    std::size_t base = 3 * std::size_t{idx};
    a.x = at(t.geometry, base);
    a.y = at(t.geometry, base + 1);
    a.z = at(t.geometry, base + 2);
    a.element = at(t.symbols, idx);
    a.charge = charges && idx < charges->size() ? (*charges)[idx] : 0;
    a.chain_id = chain_char(idx < chain.size() ? chain[idx] : 0);
    if (!append_atom_line(out, a)) {
      panic("cannot format atom line: atom name \"" + std::string(a.name) +
            "\" is longer than four bytes");
    }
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
      for (std::uint32_t idx : lists[g]) atom_line(a, idx);
    }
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

  if (c.amino_acids && c.amino_acid_seq && c.amino_acid_seq_ids && c.amino_acid_labels) {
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
    bool filter = c.amino_acids && !c.amino_acids->empty();
    std::optional<AtomSet> amino;
    if (filter) amino.emplace(*c.amino_acids, n);
    for (const Bond& b : *t.connectivity) {
      if (filter && amino->contains(b.first) && amino->contains(b.second)) continue;
      std::uint32_t pair[2] = {b.first, b.second};
      append_conect_line(out, pair, 2);
      out += '\n';
    }
  }
  return out;
}

}  // namespace vyr
