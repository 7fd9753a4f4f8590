/*
 * Checks each amino acid of a conformer against the residue template for its code. Labels must
 * name atoms and no name may appear twice. Every template heavy atom must be present once names
 * are normalised. A serine may not keep a labelled HG when a heavy atom of the conformer's
 * residues lies within 2.5 Å of its OG oxygen. At the strictest level, the missing hydrogens must
 * match one protonation state. The serine distance scan reports each hit on standard error, using
 * the float texts defined here: shortest round-trip digits in a debug or a plain layout.
 */
#include "chemistry/template_check.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "base/diagnostics.h"
#include "base/panic.h"
#include "model/amino_acid_error.h"
#include "model/debug_text.h"
#include "model/v1_names.h"

namespace vyr {

namespace {

// Shortest round-trip digits of a finite nonzero magnitude, without dot or trailing zeros, and
// p such that the value is 0.DIGITS times 10^p.
int shortest_digits(float value, char* digits, int& p) {
  char buf[48];
  // The shortest scientific form, e.g. 2.5 gives "2.5e+00" and 0.025 gives "2.5e-02"; the
  // characters before 'e' without the dot are the significant digits.
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const char* e = static_cast<const char*>(std::memchr(buf, 'e', res.ptr - buf));
  int n = 0;
  for (const char* c = buf; c < e; ++c) {
    if (*c != '.') digits[n++] = *c;
  }
  int exp = 0;
  // from_chars accepts a leading minus but not a plus, so a '+' after 'e' is stepped over.
  std::from_chars(e + 1 + (e[1] == '+'), res.ptr, exp);
  while (n > 1 && digits[n - 1] == '0') --n;
  // d.ddd times 10^exp equals 0.dddd times 10^(exp+1): 2.5 gives digits "25" with p = 1, and 0.025
  // gives "25" with p = -1.
  p = exp + 1;
  return n;
}

// Positional layout of the digits: whole numbers get ".0" only when asked to.
void append_positional(std::string& out, const char* d, int n, int p, bool whole_fraction) {
  // 250 (digits "25", p = 3) becomes "250", plus ".0" when asked; 2.5 (p = 1) takes the middle
  // branch as "2.5"; 0.025 (p = -1) takes the last as "0.", one zero, then "25".
  if (p >= n) {
    out.append(d, n);
    out.append(p - n, '0');
    if (whole_fraction) out += ".0";
  } else if (p > 0) {
    out.append(d, p);
    out += '.';
    out.append(d + p, n - p);
  } else {
    out += "0.";
    out.append(-p, '0');
    out.append(d, n);
  }
}

// Texts for non-finite values and zero, shared by both layouts; false when value is neither.
bool special_float(std::string& out, float value, bool whole_fraction) {
  // NaN is written without a sign.
  if (std::isnan(value)) {
    out += "NaN";
    return true;
  }
  // The sign is written even when false is returned, so callers append only the magnitude after
  // it; -0 gives "-0.0" or "-0".
  if (std::signbit(value)) out += '-';
  if (std::isinf(value)) {
    out += "inf";
    return true;
  }
  if (value == 0) {
    out += whole_fraction ? "0.0" : "0";
    return true;
  }
  return false;
}

void append_point(std::string& out, const std::array<float, 3>& point) {
  out += '[';
  for (int k = 0; k < 3; ++k) {
    if (k > 0) out += ", ";
    out += debug_float_text(point[k]);
  }
  out += ']';
}

}  // namespace

std::string debug_float_text(float value) {
  std::string out;
  if (special_float(out, value, true)) return out;
  char d[16];
  int p = 0;
  // Any minus sign was already written by special_float, so only the magnitude is laid out here.
  const int n = shortest_digits(std::fabs(value), d, p);
  // Exponent form below 1e-4 and from 1e16 on.
  if (p <= -4 || p >= 17) {
    out += d[0];
    if (n > 1) {
      out += '.';
      out.append(d + 1, n - 1);
    }
    out += 'e';
    out += std::to_string(p - 1);
  } else {
    append_positional(out, d, n, p, true);
  }
  return out;
}

std::string plain_float_text(float value) {
  std::string out;
  if (special_float(out, value, false)) return out;
  char d[16];
  int p = 0;
  const int n = shortest_digits(std::fabs(value), d, p);
  // Never exponent form and no ".0" on whole numbers: 2 gives "2", 2.4999998 stays "2.4999998".
  append_positional(out, d, n, p, false);
  return out;
}

std::string BadTerminusError::debug_text() const {
  return "BadTerminusError(" + debug_list(names) + ")";
}

AtomNameSet present_names(const std::vector<std::string>& labels,
                          std::span<const std::uint32_t> atoms, AminoAcid aa,
                          std::optional<std::int32_t> seq) {
  AtomNameSet present;
  for (std::uint32_t atom : atoms) {
    const std::string& label = at(labels, atom);
    std::optional<AtomName> name = AtomName::from_str(label);
    if (!name) throw AminoAcidError::BadAtomLabel(label);
    // insert returns false when the name is already in the set, so the second atom with that name
    // triggers the error.
    if (!present.insert(*name)) {
      throw AminoAcidError::DuplicateAtoms(aa, seq, {std::string(name->as_str())});
    }
  }
  return present;
}

IndexList atoms_within(const Topology& topology, std::span<const std::uint32_t> atoms,
                       const std::array<float, 3>& centre, float limit) {
  IndexList hits;
  for (std::uint32_t atom : atoms) {
    const std::size_t base = 3 * std::size_t{atom};
    const std::array<float, 3> position = {at(topology.geometry, base),
                                           at(topology.geometry, base + 1),
                                           at(topology.geometry, base + 2)};
    const float dx = position[0] - centre[0];
    const float dy = position[1] - centre[1];
    const float dz = position[2] - centre[2];
    // The sum is formed as (dx² + dy²) + dz², so the float rounding follows that order.
    const float d = std::sqrt((dx * dx + dy * dy) + dz * dz);
    // The limit is inclusive. Each hit prints "[centre] :: [position] :: distance".
    if (d <= limit) {
      std::string line;
      append_point(line, centre);
      line += " :: ";
      append_point(line, position);
      line += " :: ";
      line += plain_float_text(d);
      write_stderr_line(line);
      hits.push_back(atom);
    }
  }
  return hits;
}

AtomNameSet covalent_binder_atoms(const Conformer& conformer, AminoAcid aa,
                                  std::span<const std::uint32_t> atoms) {
  if (aa != AminoAcid::SER) return {};
  const V1Names v1(conformer.topology);
  VYR_ASSERT(v1.labels.has_value());
  std::optional<std::uint32_t> oxygen;
  for (std::uint32_t atom : atoms) {
    // When several atoms are labelled OG, the last one in the list becomes the centre.
    if (at(*v1.labels, atom) == "OG") oxygen = atom;
  }
  if (!oxygen) panic("serine without an atom labelled OG");
  const std::size_t base = 3 * std::size_t{*oxygen};
  const std::array<float, 3> centre = {at(conformer.topology.geometry, base),
                                       at(conformer.topology.geometry, base + 1),
                                       at(conformer.topology.geometry, base + 2)};
  bool hydrogen = false;
  bool heavy = false;
  // Every atom of every residue list counts, whatever residue it is in; without residue lists
  // nothing is found and the result is empty.
  if (conformer.residues) {
    for (const IndexList& residue : *conformer.residues) {
      for (std::uint32_t hit : atoms_within(conformer.topology, residue, centre, 2.5f)) {
        if (at(conformer.topology.symbols, hit) == Element::H) {
          hydrogen = true;
        } else {
          heavy = true;
        }
      }
    }
  }
  // The warning appears at most once per call and does not keep a heavy hit from returning HG.
  if (hydrogen) {
    write_stderr_line(
        "WARNING: hydrogen in non-protein residue (e.g. water) clashes with protein atom. Check "
        "the protonation of your ligands and waters.");
  }
  if (heavy) return AtomNameSet{AtomName::HG};
  return {};
}

const ProtonationState* match_protonation_state(const ResidueTemplate& residue_template,
                                                const AtomNameSet& present,
                                                const AtomNameSet& binder) {
  AtomNameSet known = present;
  known |= binder;
  // Example: a histidine labelled with HE2 but not HD1 misses {HD1}; HIS and HIE both list exactly
  // that, and HIS, tried first, is returned. A serine with a binder counts HG as known, so nothing
  // is missing and its one empty-absent state matches.
  const AtomNameSet missing =
      residue_template.hydrogens.minus(known.normalized(residue_template.amino_acid));
  for (const ProtonationState& state : residue_template.protonation_states) {
    if (state.absent_hydrogens == missing) return &state;
  }
  return nullptr;
}

void check_amino_acids(Conformer& conformer, MissingAtomStrictness strictness) {
  // At None the naming version is not touched either.
  if (strictness == MissingAtomStrictness::None) return;
  // The scope's destructor restores V0 on every exit, including a throw below.
  V1Scope v1(conformer.topology);
  if (!conformer.amino_acids || !conformer.amino_acid_seq || !conformer.topology.labels ||
      conformer.amino_acids->empty()) {
    return;
  }
  const std::vector<std::string>& labels = *conformer.topology.labels;
  for (std::size_t i = 0; i < conformer.amino_acids->size(); ++i) {
    const AminoAcid aa = at(*conformer.amino_acid_seq, i);
    const ResidueTemplate* residue_template = ResidueTemplate::for_amino_acid(aa);
    if (residue_template == nullptr) throw AminoAcidError::MissingTemplate(aa);
    std::optional<std::int32_t> seq;
    if (conformer.amino_acid_seq_ids) seq = at(*conformer.amino_acid_seq_ids, i);
    const IndexList& atoms = (*conformer.amino_acids)[i];

    // The checks run as labels, heavy atoms, binder clash, then protonation, so the first failing
    // one decides the error thrown.
    const AtomNameSet present = present_names(labels, atoms, aa, seq);
    const AtomNameSet normalized = present.normalized(aa);
    AminoAcidError::Names missing;
    for (AtomName heavy : residue_template->heavy_atoms) {
      if (!normalized.contains(heavy)) missing.emplace_back(heavy.as_str());
    }
    if (!missing.empty()) throw AminoAcidError::MissingHeavyAtoms(aa, seq, std::move(missing));

    const AtomNameSet binder = covalent_binder_atoms(conformer, aa, atoms);
    AminoAcidError::Names clashes;
    binder.for_each([&](AtomName n) {
      // The clash test uses the names as labelled, not the normalised ones.
      if (present.contains(n)) clashes.emplace_back(n.as_str());
    });
    if (!clashes.empty()) throw AminoAcidError::CovalentBinderClash(aa, seq, std::move(clashes));

    if (strictness == MissingAtomStrictness::All &&
        match_protonation_state(*residue_template, present, binder) == nullptr) {
      AminoAcidError::Names hydrogens;
      present.for_each([&](AtomName n) {
        // The error lists every present name starting with 'H'; with none, the residue counts as
        // unprotonated.
        if (n.as_str().front() == 'H') hydrogens.emplace_back(n.as_str());
      });
      if (hydrogens.empty()) throw AminoAcidError::Unprotonated(aa, seq);
      throw AminoAcidError::BadProtonationState(aa, seq, std::move(hydrogens));
    }
  }
}

}  // namespace vyr
