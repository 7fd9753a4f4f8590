#include "formats/pdb_reader.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "base/panic.h"

namespace vyr {

namespace {

// A residue key packed so that comparing (hi, lo) orders by chain (empty first, then byte-wise),
// residue number, insertion code ("~" when blank), then residue name (byte-wise, a prefix
// first). Read columns are ASCII, so byte + 1 fits in 8 bits and 0 marks an absent byte.
struct Key {
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;
  auto operator<=>(const Key&) const = default;
};

// Key to group position: open addressing with linear probing, no allocation per entry.
class GroupIndex {
 public:
  // The position stored for key, or else `fresh`, which is then stored.
  std::uint32_t find_or_insert(const Key& key, std::uint32_t fresh) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash(key) & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.value == kEmpty) {
        s.key = key;
        s.value = fresh;
        ++size_;
        return fresh;
      }
      if (s.key == key) return s.value;
    }
  }
  void clear() {
    slots_.clear();
    size_ = 0;
  }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  struct Slot {
    Key key;
    std::uint32_t value = kEmpty;
  };
  static std::size_t hash(const Key& k) {
    std::uint64_t h = (k.hi * 0x9E3779B97F4A7C15ull) ^ k.lo;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
    size_ = 0;
    for (const Slot& s : old) {
      if (s.value != kEmpty) find_or_insert(s.key, s.value);
    }
  }
  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

std::uint8_t byte_code(std::string_view s) {
  return s.empty() ? 0 : static_cast<std::uint8_t>(static_cast<unsigned char>(s[0]) + 1);
}

Key make_key(const PdbAtomView& a) {
  Key k;
  std::uint32_t seq = static_cast<std::uint32_t>(a.res_seq) ^ 0x80000000u;
  k.hi = (std::uint64_t{byte_code(a.chain_id)} << 32) | seq;
  unsigned char icode = a.i_code ? static_cast<unsigned char>((*a.i_code)[0]) : '~';
  std::uint64_t name = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    name <<= 8;
    if (i < a.res_name.size()) name |= static_cast<unsigned char>(a.res_name[i]) + 1u;
  }
  k.lo = (std::uint64_t{icode} << 24) | name;
  return k;
}

struct Group {
  Key key;
  bool amino = false;
  AminoAcid amino_acid;
  std::int32_t res_seq = 0;
  char i_code = 0;
  bool has_i_code = false;  // of the last atom
  std::uint8_t res_name_size = 0;
  char res_name[3] = {};
};

struct Listing {
  std::uint32_t first;
  std::uint32_t second;
};

// The serials of one model: those of its atoms, and those of the atom lines the reader left out.
struct ModelSerials {
  std::vector<std::uint32_t> kept;
  std::vector<std::uint32_t> dropped;
};

// Position of the first atom carrying each serial.
class SerialIndex {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  explicit SerialIndex(const std::vector<std::uint32_t>& serials) : serials_(serials) {
    ascending_ = std::adjacent_find(serials.begin(), serials.end(),
                                    std::greater_equal<>()) == serials.end();
    if (!ascending_) {
      sorted_.reserve(serials.size());
      for (std::uint32_t i = 0; i < serials.size(); ++i) sorted_.push_back({serials[i], i});
      std::sort(sorted_.begin(), sorted_.end());
    }
  }

  // kNone when no atom carries the serial (positions stay below it: atoms are counted in 32 bits
  // and a model of 2^32 - 1 atoms does not fit in memory).
  std::uint32_t find(std::uint32_t serial) const {
    if (ascending_) {
      auto it = std::lower_bound(serials_.begin(), serials_.end(), serial);
      if (it != serials_.end() && *it == serial)
        return static_cast<std::uint32_t>(it - serials_.begin());
    } else {
      auto it = std::lower_bound(sorted_.begin(), sorted_.end(),
                                 std::pair<std::uint32_t, std::uint32_t>{serial, 0});
      if (it != sorted_.end() && it->first == serial) return it->second;
    }
    return kNone;
  }

 private:
  const std::vector<std::uint32_t>& serials_;
  bool ascending_ = true;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sorted_;
};

// Listings become bonds: a pair listed again in the direction first recorded raises the order
// (one byte, wrapping), the other direction adds nothing. Model bonds come in ascending order of
// the pair as first recorded; file-level bonds ascending by (first atom, second atom), a fixed
// order where a hash map would give none. A listing that names an atom line the reader left out
// (residue filters, alternate locations) goes with that atom; a serial that no atom line of the
// model carries is an error.
void resolve_bonds(const std::vector<Listing>& listings, const ModelSerials& serials,
                   bool file_level, std::vector<Bond>& out) {
  if (listings.empty()) return;
  struct Rec {
    std::uint32_t lo, hi, seq, a, b;
  };
  SerialIndex index(serials.kept);
  std::optional<SerialIndex> dropped;
  // Position of the serial's atom, or kNone for a left-out atom line.
  auto resolve = [&](std::uint32_t serial) {
    std::uint32_t position = index.find(serial);
    if (position != SerialIndex::kNone) return position;
    if (!dropped) dropped.emplace(serials.dropped);
    if (dropped->find(serial) == SerialIndex::kNone) {
      throw PdbError(PdbError::InvalidConnection{serial});
    }
    return SerialIndex::kNone;
  };
  std::vector<Rec> recs;
  recs.reserve(listings.size());
  for (std::uint32_t i = 0; i < listings.size(); ++i) {
    std::uint32_t a = resolve(listings[i].first);
    std::uint32_t b = resolve(listings[i].second);
    if (a == SerialIndex::kNone || b == SerialIndex::kNone) continue;
    recs.push_back({std::min(a, b), std::max(a, b), i, a, b});
  }
  std::sort(recs.begin(), recs.end(), [](const Rec& x, const Rec& y) {
    return std::tie(x.lo, x.hi, x.seq) < std::tie(y.lo, y.hi, y.seq);
  });
  struct Pair {
    std::uint32_t a, b;
    std::uint8_t order;
  };
  std::vector<Pair> pairs;
  for (std::size_t i = 0; i < recs.size();) {
    const Rec& first = recs[i];
    std::uint8_t order = 1;
    std::size_t j = i + 1;
    for (; j < recs.size() && recs[j].lo == first.lo && recs[j].hi == first.hi; ++j) {
      if (first.a != first.b && recs[j].a == first.a) order = static_cast<std::uint8_t>(order + 1);
    }
    pairs.push_back({first.a, first.b, order});
    i = j;
  }
  if (!file_level) {
    std::sort(pairs.begin(), pairs.end(),
              [](const Pair& x, const Pair& y) { return std::tie(x.a, x.b) < std::tie(y.a, y.b); });
  }
  out.reserve(out.size() + pairs.size());
  for (const Pair& p : pairs) out.push_back({std::min(p.a, p.b), std::max(p.a, p.b), p.order});
}

std::string label_text(std::int32_t res_seq, bool has_i_code, char i_code) {
  std::string s = std::to_string(res_seq);
  if (has_i_code) s += i_code;
  return s;
}

class ModelBuilder {
 public:
  void begin(std::size_t expected_atoms) {
    symbols_.reserve(expected_atoms);
    geometry_.reserve(3 * expected_atoms);
    serials_.reserve(expected_atoms);
    labels_.reserve(expected_atoms);
    charges_.reserve(expected_atoms);
    atom_group_.reserve(expected_atoms);
    atom_chain_.reserve(expected_atoms);
  }

  void add_atom(const PdbAtomView& a) {
    symbols_.push_back(a.element);
    geometry_.push_back(a.x);
    geometry_.push_back(a.y);
    geometry_.push_back(a.z);
    serials_.push_back(a.serial);
    labels_.emplace_back(a.name);
    charges_.push_back(a.charge);
    atom_chain_.push_back(byte_code(a.chain_id));

    Key key = make_key(a);
    std::uint32_t g;
    if (have_last_ && key == last_key_) {
      g = last_group_;
    } else {
      auto fresh = static_cast<std::uint32_t>(groups_.size());
      g = group_index_.find_or_insert(key, fresh);
      if (g == fresh) {
        Group group;
        group.key = key;
        if (auto aa = AminoAcid::from_code(a.res_name)) {
          group.amino = true;
          group.amino_acid = *aa;
        }
        group.res_seq = a.res_seq;
        group.res_name_size = static_cast<std::uint8_t>(a.res_name.size());
        if (!a.res_name.empty()) {
          std::memcpy(group.res_name, a.res_name.data(), a.res_name.size());
        }
        groups_.push_back(group);
      }
      last_key_ = key;
      last_group_ = g;
      have_last_ = true;
    }
    // A literal "~" shares its key with a blank code; the last atom's code stands.
    groups_[g].has_i_code = a.i_code.has_value();
    groups_[g].i_code = a.i_code ? (*a.i_code)[0] : 0;
    atom_group_.push_back(g);
  }

  // An atom line that the reader left out: CONECT records may still name it.
  void add_dropped(std::uint32_t serial) { dropped_.push_back(serial); }

  void add_listing(Listing l) { listings_.push_back(l); }

  std::size_t atom_count() const { return symbols_.size(); }

  // The conformer of this model; its serials go to serials_out. Throws InvalidConnection.
  Conformer close(ModelSerials& serials_out) {
    Conformer c;
    Topology& t = c.topology;
    t.version = TopologyVersion::V1;
    serials_out.kept = std::move(serials_);
    serials_out.dropped = std::move(dropped_);
    std::vector<Bond> bonds;
    resolve_bonds(listings_, serials_out, false, bonds);

    const std::size_t n = symbols_.size();
    const std::size_t ng = groups_.size();
    std::vector<std::uint32_t> order(ng);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
      const Group& gx = groups_[x];
      const Group& gy = groups_[y];
      if (gx.amino != gy.amino) return gx.amino;
      return gx.key < gy.key;
    });
    std::vector<std::uint32_t> position(ng);
    for (std::uint32_t i = 0; i < ng; ++i) position[order[i]] = i;

    // Group lists in fragment order (amino acids first), filled in input order.
    std::vector<IndexList> lists(ng);
    {
      std::vector<std::uint32_t> counts(ng, 0);
      for (std::uint32_t g : atom_group_) ++counts[position[g]];
      for (std::size_t i = 0; i < ng; ++i) lists[i].reserve(counts[i]);
    }
    std::vector<std::uint32_t> sums(ng, 0);
    for (std::uint32_t i = 0; i < n; ++i) {
      std::uint32_t p = position[atom_group_[i]];
      lists[p].push_back(i);
      sums[p] += static_cast<std::uint32_t>(charges_[i]);  // wraps like 32-bit sums
    }
    std::size_t na = 0;
    while (na < ng && groups_[order[na]].amino) ++na;

    t.fragments.emplace(lists);
    t.fragment_formal_charges.emplace();
    t.fragment_formal_charges->reserve(ng);
    for (std::uint32_t s : sums) t.fragment_formal_charges->push_back(static_cast<std::int32_t>(s));

    c.amino_acids.emplace();
    c.amino_acid_seq.emplace();
    c.amino_acid_seq_ids.emplace();
    c.amino_acid_insertion_codes.emplace();
    c.amino_acid_labels.emplace();
    c.residues.emplace();
    c.residue_seq.emplace();
    c.residue_seq_ids.emplace();
    c.residue_insertion_codes.emplace();
    c.residue_labels.emplace();
    c.amino_acids->reserve(na);
    c.amino_acid_seq->reserve(na);
    c.amino_acid_seq_ids->reserve(na);
    c.amino_acid_insertion_codes->reserve(na);
    c.amino_acid_labels->reserve(na);
    c.residues->reserve(ng - na);
    c.residue_seq->reserve(ng - na);
    c.residue_seq_ids->reserve(ng - na);
    c.residue_insertion_codes->reserve(ng - na);
    c.residue_labels->reserve(ng - na);
    for (std::size_t i = 0; i < ng; ++i) {
      const Group& g = groups_[order[i]];
      std::string code = g.has_i_code ? std::string(1, g.i_code) : std::string();
      if (i < na) {
        auto number = static_cast<std::uint32_t>(i);
        c.amino_acids->push_back(std::move(lists[i]));
        c.amino_acid_seq->push_back(g.amino_acid);
        c.amino_acid_seq_ids->push_back(g.res_seq);
        c.amino_acid_insertion_codes->push_back(std::move(code));
        c.amino_acid_labels->push_back({number, label_text(g.res_seq, g.has_i_code, g.i_code)});
      } else {
        auto number = static_cast<std::uint32_t>(i - na);
        c.residues->push_back(std::move(lists[i]));
        c.residue_seq->emplace_back(g.res_name, g.res_name_size);
        c.residue_seq_ids->push_back(g.res_seq);
        c.residue_insertion_codes->push_back(std::move(code));
        c.residue_labels->push_back({number, label_text(g.res_seq, g.has_i_code, g.i_code)});
      }
    }

    // Chains in byte-wise order of their texts, the empty one first.
    std::uint32_t chain_counts[256] = {};
    for (std::uint8_t code : atom_chain_) ++chain_counts[code];
    std::int32_t chain_position[256];
    c.subunits.emplace();
    for (int code = 0; code < 256; ++code) {
      chain_position[code] = -1;
      if (chain_counts[code] == 0) continue;
      chain_position[code] = static_cast<std::int32_t>(c.subunits->size());
      c.subunits->emplace_back().reserve(chain_counts[code]);
    }
    for (std::uint32_t i = 0; i < n; ++i) {
      (*c.subunits)[static_cast<std::size_t>(chain_position[atom_chain_[i]])].push_back(i);
    }

    t.symbols = std::move(symbols_);
    t.geometry = std::move(geometry_);
    t.connectivity.emplace(std::move(bonds));
    t.formal_charges.emplace(std::move(charges_));
    t.labels.emplace(std::move(labels_));
    shrink(t.symbols);
    shrink(t.geometry);
    shrink(*t.formal_charges);
    shrink(*t.labels);
    shrink(serials_out.kept);
    clear();
    return c;
  }

  void clear() {
    symbols_.clear();
    geometry_.clear();
    serials_.clear();
    dropped_.clear();
    labels_.clear();
    charges_.clear();
    atom_group_.clear();
    atom_chain_.clear();
    groups_.clear();
    group_index_.clear();
    listings_.clear();
    have_last_ = false;
  }

 private:
  // The first model reserves for the rest of the text; give back what it did not use.
  template <class V>
  static void shrink(V& v) {
    if (v.capacity() > 2 * v.size() + 1024) v.shrink_to_fit();
  }

  std::vector<Element> symbols_;
  std::vector<float> geometry_;
  std::vector<std::uint32_t> serials_;
  std::vector<std::uint32_t> dropped_;
  std::vector<std::string> labels_;
  std::vector<std::int32_t> charges_;
  std::vector<std::uint32_t> atom_group_;
  std::vector<std::uint8_t> atom_chain_;
  std::vector<Group> groups_;
  GroupIndex group_index_;
  Key last_key_;
  std::uint32_t last_group_ = 0;
  bool have_last_ = false;
  std::vector<Listing> listings_;
};

// Residue-name filters; atoms of one residue come in runs, so the last answer is kept.
class ResidueFilter {
 public:
  ResidueFilter(const std::optional<ResidueNameSet>& keep,
                const std::optional<ResidueNameSet>& skip)
      : keep_(keep), skip_(skip) {}

  bool passes(std::string_view res_name) {
    if (!keep_ && !skip_) return true;
    // Residue names are at most three bytes (one column range); the line's text is not kept.
    if (last_size_ >= 0 &&
        res_name == std::string_view(last_name_, static_cast<std::size_t>(last_size_))) {
      return last_answer_;
    }
    bool ok = true;
    if (keep_ && !keep_->contains(res_name)) ok = false;
    if (ok && skip_ && skip_->contains(res_name)) ok = false;
    last_size_ = -1;
    if (res_name.size() <= sizeof last_name_) {
      if (!res_name.empty()) std::memcpy(last_name_, res_name.data(), res_name.size());
      last_size_ = static_cast<int>(res_name.size());
    }
    last_answer_ = ok;
    return ok;
  }

 private:
  const std::optional<ResidueNameSet>& keep_;
  const std::optional<ResidueNameSet>& skip_;
  char last_name_[3] = {};
  int last_size_ = -1;
  bool last_answer_ = true;
};

// Bytes of one full atom line with its line feed.
constexpr std::size_t kAtomLineBytes = 81;

}  // namespace

std::vector<Conformer> parse_pdb(std::string_view text,
                                 const std::optional<ResidueNameSet>& keep_residues,
                                 const std::optional<ResidueNameSet>& skip_residues) {
  std::vector<Conformer> result;
  std::vector<ModelSerials> serial_lists;
  std::vector<Listing> file_listings;
  ModelBuilder model;
  ResidueFilter filter(keep_residues, skip_residues);
  bool open = false;
  std::size_t previous_atoms = 0;
  bool first_model = true;
  PdbLineView line;

  auto open_model = [&](std::size_t pos) {
    if (open) return;
    open = true;
    model.begin(first_model ? (text.size() - pos) / kAtomLineBytes + 1 : previous_atoms);
  };
  auto close_model = [&] {
    ModelSerials serials;
    result.push_back(model.close(serials));
    serial_lists.push_back(std::move(serials));
    previous_atoms = result.back().topology.symbols.size();
    first_model = false;
    open = false;
  };

  std::size_t pos = 0;
  std::size_t number = 0;
  const char* data = text.data();
  while (pos < text.size()) {
    const void* nl = std::memchr(data + pos, '\n', text.size() - pos);
    std::size_t end =
        nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - data) : text.size();
    std::string_view l(data + pos, end - pos);
    if (nl && !l.empty() && l.back() == '\r') l.remove_suffix(1);
    std::size_t line_start = pos;
    pos = nl ? end + 1 : text.size();
    ++number;
    parse_pdb_line(l, number, line);
    switch (line.kind) {
      case PdbRecordKind::Atom: {
        open_model(line_start);
        const PdbAtomView& a = line.atom;
        if (filter.passes(a.res_name) && (!a.alt_loc || *a.alt_loc == "A")) {
          model.add_atom(a);
        } else {
          model.add_dropped(a.serial);
        }
        break;
      }
      case PdbRecordKind::Model:
        open_model(line_start);
        break;
      case PdbRecordKind::Endmdl:
        if (open) close_model();
        break;
      case PdbRecordKind::Conect: {
        const auto& s = line.conect;
        for (std::size_t i = 1; i < s.size(); ++i) {
          if (open) model.add_listing({s[0], s[i]});
          else file_listings.push_back({s[0], s[i]});
        }
        break;
      }
      case PdbRecordKind::Seqres:
      case PdbRecordKind::Ter:
      case PdbRecordKind::Raw:
      case PdbRecordKind::End:
        break;
    }
  }
  if (open) close_model();

  if (!file_listings.empty()) {
    for (std::size_t i = 0; i < result.size(); ++i) {
      resolve_bonds(file_listings, serial_lists[i], true, *result[i].topology.connectivity);
    }
  }
  return result;
}

}  // namespace vyr
