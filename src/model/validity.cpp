/*
 * Checks that a conformer and its topology agree with themselves, printing one stderr line for the
 * first violation found and returning false. Conformer::is_valid runs the amino acid checks, then
 * the residue checks, then Topology::is_valid, and stops at the first failure. Topology::is_valid
 * first rejects field names of the wrong naming version, and only then builds the V1Names view
 * that the atom and fragment checks read charges and labels through. Optional lists are compared
 * against the list they describe only when present, so an absent list passes and a present one of
 * the wrong length fails.
 */
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/diagnostics.h"
#include "base/panic.h"
#include "model/conformer.h"
#include "model/v1_names.h"

namespace vyr {

namespace {

// Writes the message as one stderr line and returns false, so a check can report and fail in a
// single return.
bool fail(std::string_view message) {
  write_stderr_line(message);
  return false;
}

std::string num(std::size_t n) { return std::to_string(n); }

// A violation of the naming version is reported with a second line.
bool fail_version(std::string_view message) {
  write_stderr_line(message);
  write_stderr_line("Topology version is incorrect");
  return false;
}

template <class A, class B>
bool length_differs(const OptList<A>& list, const OptList<B>& other) {
  // True only when both lists are present and their sizes differ; an absent list on either side
  // never counts as a mismatch.
  return list && other && list->size() != other->size();
}

// With no amino acid seq, none of the three lists describing it may be present. With a seq, amino
// acids must exist and match its length exactly, while ids, insertion codes and labels are
// compared to the seq only when present.
bool amino_acids_valid(const Conformer& c) {
  if (!c.amino_acid_seq) {
    if (c.amino_acid_seq_ids) return fail("cannot have amino acid seq ids without amino acid seq");
    if (c.amino_acid_insertion_codes)
      return fail("cannot have amino acid insertion codes without amino acid seq");
    if (c.amino_acid_labels) return fail("cannot have amino acid labels without amino acid seq");
    return true;
  }
  if (!c.amino_acids) return fail("cannot have amino acid seq without amino acids");
  if (c.amino_acid_seq->size() != c.amino_acids->size())
    return fail("mismatched amino acid seq and amino acids");
  if (length_differs(c.amino_acid_seq_ids, c.amino_acid_seq))
    return fail("mismatched amino acid seq ids and amino acid seq");
  if (length_differs(c.amino_acid_insertion_codes, c.amino_acid_seq))
    return fail("mismatched amino acid insertion codes and amino acid seq");
  if (length_differs(c.amino_acid_labels, c.amino_acid_seq))
    return fail("mismatched amino acid labels and amino acid seq");
  return true;
}

// Residue seq and seq ids are each measured against residues, but insertion codes and labels
// against residue seq, so residues may exist without a seq while codes and labels may not.
bool residues_valid(const Conformer& c) {
  if (c.residue_seq) {
    if (!c.residues) return fail("cannot have residue seq without residues");
    if (c.residue_seq->size() != c.residues->size())
      return fail("mismatched residue seq and residues");
  }
  if (c.residue_seq_ids) {
    if (!c.residues) return fail("cannot have residue seq ids without residues");
    if (c.residue_seq_ids->size() != c.residues->size())
      return fail("mismatched residue seq ids and residues");
  }
  if (c.residue_insertion_codes) {
    if (!c.residue_seq) return fail("cannot have residue insertion codes without residue seq");
    if (c.residue_insertion_codes->size() != c.residue_seq->size())
      return fail("mismatched residue insertion codes and residue seq");
  }
  if (c.residue_labels) {
    if (!c.residue_seq) return fail("cannot have residue labels without residue seq");
    if (c.residue_labels->size() != c.residue_seq->size())
      return fail("mismatched residue labels and residue seq");
  }
  return true;
}

// Under V1 the v0 names must be absent, and under any other resolved version the V1 names must be
// absent.
bool version_consistent(const Topology& t) {
  if (t.resolved_version() == TopologyVersion::V1) {
    if (t.atom_charges) return fail_version("atom_charges are formal_charges in v1");
    if (t.atom_labels) return fail_version("atom_labels are labels v1");
    if (t.fragment_charges)
      return fail_version("fragment_charges are fragment_formal_charges in v1");
  } else {
    if (t.formal_charges) return fail_version("formal_charges are atom_charges in v0");
    if (t.labels) return fail_version("Labels are atom_labels v0");
    if (t.fragment_formal_charges)
      return fail_version("fragment_formal_charges are fragment_charges in v0");
  }
  return true;
}

bool atom_lists_valid(const Topology& t, const V1Names& v1) {
  std::size_t n = t.symbols.size();
  std::size_t g = t.geometry.size();
  // Divisibility is tested before the count, so 7 values give the first message, while 6 values
  // with 3 symbols give "Geometry length must be 3 times the number of symbols (3) but is 6".
  if (g % 3 != 0) return fail("Geometry length must be a multiple of 3 but is " + num(g));
  if (g != 3 * n)
    return fail("Geometry length must be 3 times the number of symbols (" + num(n) + ") but is " +
                num(g));
  // Formal and partial charges share this message, so it does not say which list was wrong; formal
  // charges are checked first.
  auto charges = [&](std::size_t len) {
    return fail("Atom charges length must be the same as the number of symbols (" + num(n) +
                ") but is " + num(len));
  };
  if (v1.formal_charges && v1.formal_charges->size() != n) return charges(v1.formal_charges->size());
  if (t.partial_charges && t.partial_charges->size() != n) return charges(t.partial_charges->size());
  if (v1.labels && v1.labels->size() != n)
    return fail("Atom labels length must be the same as the number of symbols (" + num(n) +
                ") but is " + num(v1.labels->size()));
  return true;
}

// The first shared or repeated atom in the order of a pairwise scan (for each fragment i, each
// other fragment j, each atom of i in its stored order), found from one sorted list of
// (atom, fragment) keys rather than by comparing every pair of fragments.
bool fragments_disjoint(const std::vector<IndexList>& fragments) {
  // Fragment indices are packed into the low 32 bits of each key, so their count must fit in 32
  // bits.
  VYR_ASSERT(fragments.size() <= UINT32_MAX);
  std::vector<std::uint64_t> keys;
  std::size_t total = 0;
  for (const IndexList& f : fragments) total += f.size();
  keys.reserve(total);
  for (std::size_t i = 0; i < fragments.size(); ++i)
    for (std::uint32_t a : fragments[i]) keys.push_back(std::uint64_t{a} << 32 | i);
  std::sort(keys.begin(), keys.end());
  auto atom_of = [](std::uint64_t key) { return static_cast<std::uint32_t>(key >> 32); };
  auto fragment_of = [](std::uint64_t key) { return static_cast<std::uint32_t>(key); };
  auto holds = [&](std::uint32_t fragment, std::uint32_t atom) {
    return std::binary_search(keys.begin(), keys.end(), std::uint64_t{atom} << 32 | fragment);
  };

  // For a shared atom, its lowest fragment f0 and the next one f1 > f0. The reported pair is the
  // least (f0, f1): no fragment below f0 shares anything, and f1 is the lowest partner of f0.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> pair;
  std::optional<std::uint32_t> repeated;  // lowest fragment that holds an atom twice
  // Each pass handles one run [s, e) of keys for the same atom, whose first key carries the lowest
  // fragment f0 holding it.
  for (std::size_t s = 0; s < keys.size();) {
    std::size_t e = s + 1;
    while (e < keys.size() && atom_of(keys[e]) == atom_of(keys[s])) ++e;
    std::uint32_t f0 = fragment_of(keys[s]);
    bool partner_seen = false;
    for (std::size_t p = s + 1; p < e; ++p) {
      std::uint32_t f = fragment_of(keys[p]);
      // Fragments ascend within a run, so two neighbouring equal fragments mean that fragment
      // holds the atom more than once.
      if (f == fragment_of(keys[p - 1])) {
        if (!repeated || f < *repeated) repeated = f;
      } else if (!partner_seen) {
        partner_seen = true;
        std::pair<std::uint32_t, std::uint32_t> candidate{f0, f};
        if (!pair || candidate < *pair) pair = candidate;
      }
    }
    s = e;
  }

  // A shared pair is reported before any repeat, naming the first atom of fragment i in stored
  // order that j also holds; in the example fragment 0 is scanned as 5, then 2, giving "Atom 2 is
  // in both fragments 0 and 1".
  if (pair) {
    auto [i, j] = *pair;
    for (std::uint32_t a : fragments[i])
      if (holds(j, a))
        return fail("Atom " + num(a) + " is in both fragments " + num(i) + " and " + num(j));
  }
  if (repeated) {
    const IndexList& f = fragments[*repeated];
    // The sorted copy gives each atom's count by equal_range while the original is scanned in
    // stored order, so the first repeated atom in that order is named.
    IndexList sorted = f;
    std::sort(sorted.begin(), sorted.end());
    for (std::uint32_t a : f) {
      auto [lo, hi] = std::equal_range(sorted.begin(), sorted.end(), a);
      if (hi - lo > 1)
        return fail("Atom " + num(a) + " is in fragment " + num(*repeated) + " multiple times");
    }
  }
  return true;
}

// Overlaps and repeats are checked before the per-fragment list lengths, each of which must equal
// the fragment count k.
bool fragments_valid(const Topology& t, const V1Names& v1) {
  if (!t.fragments) {
    if (v1.fragment_formal_charges) return fail("Fragment charges cannot be set without fragments");
    if (t.fragment_multiplicities)
      return fail("Fragment multiplicities cannot be set without fragments");
    return true;
  }
  if (!fragments_disjoint(*t.fragments)) return false;
  std::size_t k = t.fragments->size();
  if (v1.fragment_formal_charges && v1.fragment_formal_charges->size() != k)
    return fail("Fragment charges length must be the same as the number of fragments (" + num(k) +
                ") but is " + num(v1.fragment_formal_charges->size()));
  if (t.fragment_multiplicities && t.fragment_multiplicities->size() != k)
    return fail("Fragment multiplicities length must be the same as the number of fragments (" +
                num(k) + ") but is " + num(t.fragment_multiplicities->size()));
  return true;
}

// A bond fails if it joins an atom to itself or its order lies in 4 through 253 inclusive; orders
// below 4 or above 253 pass.
bool bonds_valid(const Topology& t) {
  if (!t.connectivity) return true;
  for (const Bond& b : *t.connectivity) {
    if (b.first == b.second) return fail("Atom " + num(b.first) + " is bonded to itself");
    if (b.order >= 4 && b.order <= 253)
      return fail("Atom " + num(b.first) + " has a bond of order " + num(b.order));
  }
  return true;
}

}  // namespace

// Each stage runs only if every earlier one passed, so only the first failure is printed.
bool Topology::is_valid() const {
  if (!version_consistent(*this)) return false;
  // The remaining checks read the V1 names, as a V1 copy would show them.
  V1Names v1(*this);
  return atom_lists_valid(*this, v1) && fragments_valid(*this, v1) && bonds_valid(*this);
}

bool Conformer::is_valid() const {
  return amino_acids_valid(*this) && residues_valid(*this) && topology.is_valid();
}

}  // namespace vyr
