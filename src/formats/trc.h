// The TRC document: a flatter second form of one conformer (topology with a schema version,
// amino acids and residues merged into one residue list, chains as residue positions). It is
// only built and written, never read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/conformer.h"

namespace vyr {

// A semantic version; its text is "major.minor.patch", then "-pre" and "+build" when present.
struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // dot-separated pre-release identifiers, empty for none
  std::string build;  // dot-separated build metadata, empty for none
  std::string to_string() const;
  bool operator==(const SemVer&) const = default;
};

// A bond order of the TRC topology: 0 to 6 or 250 to 255.
class BondOrder {
 public:
  // The order of the same number; 7 to 249 name no bond order and end in an internal failure.
  static BondOrder from_u8(std::uint8_t order);
  std::uint8_t value() const { return value_; }
  bool operator==(const BondOrder&) const = default;

 private:
  explicit BondOrder(std::uint8_t v) : value_(v) {}
  std::uint8_t value_;
};

struct TrcBond {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  BondOrder order = BondOrder::from_u8(1);
  bool operator==(const TrcBond&) const = default;
};

struct TrcTopology {
  SemVer schema_version;
  std::vector<Element> symbols;
  std::vector<float> geometry;
  OptList<std::string> labels;
  OptList<float> partial_charges;
  OptList<std::int32_t> formal_charges;
  OptList<TrcBond> connectivity;
  OptList<float> velocities;
  OptList<IndexList> fragments;
  OptList<std::int32_t> fragment_formal_charges;
  OptList<float> fragment_partial_charges;
  OptList<std::uint8_t> fragment_multiplicities;

  // Takes the V1-named lists as they stand: the version, the V0-named lists and the alts are
  // dropped, and nothing is converted between versions.
  static TrcTopology from_topology(Topology topology);
};

struct TrcResidues {
  std::vector<IndexList> residues;
  std::vector<std::string> seqs;
  std::vector<std::int32_t> seq_ns;
  std::vector<std::string> insertion_codes;
  OptList<std::uint32_t> labeled;
  OptList<std::vector<std::string>> labels;
};

struct TrcChains {
  std::vector<IndexList> chains;
  OptList<std::uint32_t> alpha_helices;
  OptList<std::uint32_t> beta_sheets;
  OptList<std::uint32_t> labeled;
  OptList<std::vector<std::string>> labels;
};

struct Trc {
  TrcTopology topology;
  TrcResidues residues;
  TrcChains chains;

  // Compact JSON, with the value forms of the conformer document.
  std::string to_json() const;
};

// The conformer is consumed.
Trc conformer_to_trc(Conformer conformer);

// The positions, ascending, of the residues whose first atom lies in the chain's atom list. A
// residue without atoms met while a non-empty chain is examined is an internal failure.
IndexList residues_in_chain(const TrcResidues& residues, const IndexList& chain);

}  // namespace vyr
