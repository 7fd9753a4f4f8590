// Small protein documents for the residue-chemistry tests.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/panic.h"
#include "formats/pdb_reader.h"
#include "model/conformer.h"
#include "data_files.h"

namespace vyr::testing_chemistry {

// Builds a conformer atom by atom. Each atom's element is read from its label (the first letter
// after any digits); atoms lie 10 Å apart on the x axis unless placed.
class ProteinBuilder {
 public:
  ProteinBuilder() {
    c_.topology.labels.emplace();
    c_.topology.formal_charges.emplace();
    c_.amino_acids.emplace();
    c_.amino_acid_seq.emplace();
    c_.amino_acid_seq_ids.emplace();
  }

  // Appends an amino acid; returns the index of its first atom.
  std::uint32_t amino_acid(AminoAcid aa, std::int32_t seq, const std::vector<std::string>& labels) {
    const std::uint32_t first = atom_count();
    IndexList atoms;
    for (const std::string& label : labels) atoms.push_back(add_atom(label));
    c_.amino_acids->push_back(atoms);
    c_.amino_acid_seq->push_back(aa);
    c_.amino_acid_seq_ids->push_back(seq);
    return first;
  }

  // Appends a residue (ligand, water) of the given atoms with explicit elements.
  std::uint32_t residue(const std::string& name, const std::vector<std::string>& labels,
                        const std::vector<Element::Value>& elements) {
    const std::uint32_t first = atom_count();
    IndexList atoms;
    for (std::size_t k = 0; k < labels.size(); ++k) atoms.push_back(add_atom(labels[k], elements[k]));
    if (!c_.residues) {
      c_.residues.emplace();
      c_.residue_seq.emplace();
    }
    c_.residues->push_back(atoms);
    c_.residue_seq->push_back(name);
    return first;
  }

  void place(std::uint32_t atom, float x, float y, float z) {
    c_.topology.geometry.at(3 * atom) = x;
    c_.topology.geometry.at(3 * atom + 1) = y;
    c_.topology.geometry.at(3 * atom + 2) = z;
  }

  void bond(std::uint32_t a, std::uint32_t b, std::uint8_t order = 1) {
    if (!c_.topology.connectivity) c_.topology.connectivity.emplace();
    c_.topology.connectivity->push_back({a, b, order});
  }

  // The index of the atom with this label within amino acid i.
  std::uint32_t atom(std::size_t i, const std::string& label) const {
    for (std::uint32_t a : c_.amino_acids->at(i)) {
      if (c_.topology.labels->at(a) == label) return a;
    }
    ADD_FAILURE() << "no atom " << label << " in amino acid " << i;
    return 0;
  }

  Conformer& conformer() { return c_; }
  Conformer build() const { return c_; }

 private:
  std::uint32_t atom_count() const {
    return static_cast<std::uint32_t>(c_.topology.symbols.size());
  }

  std::uint32_t add_atom(const std::string& label, std::optional<Element::Value> element = {}) {
    const std::uint32_t index = atom_count();
    if (!element) {
      std::size_t k = 0;
      while (k < label.size() && std::isdigit(static_cast<unsigned char>(label[k]))) ++k;
      const char letter = k < label.size() ? static_cast<char>(std::toupper(label[k])) : 'C';
      element = letter == 'H' ? Element::H
                : letter == 'N' ? Element::N
                : letter == 'O' ? Element::O
                : letter == 'S' ? Element::S
                                : Element::C;
    }
    c_.topology.symbols.push_back(*element);
    c_.topology.geometry.insert(c_.topology.geometry.end(), {10.0f * index, 0.0f, 0.0f});
    c_.topology.labels->push_back(label);
    c_.topology.formal_charges->push_back(0);
    return index;
  }

  Conformer c_;
};

// Complete residues by their labels (hydrogens included, inner chain position).
inline std::vector<std::string> labels_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

inline const char* kGly = "N CA C O H HA2 HA3";
inline const char* kAla = "N CA C O CB H HA HB1 HB2 HB3";
inline const char* kSer = "N CA C O CB OG H HA HB2 HB3 HG";
inline const char* kLys = "N CA C O CB CG CD CE NZ H HA HB2 HB3 HG2 HG3 HD2 HD3 HE2 HE3 HZ1 HZ2 HZ3";
inline const char* kPro = "N CA C O CB CG CD HA HB2 HB3 HG2 HG3 HD2 HD3";
inline const char* kCysNoHg = "N CA C O CB SG H HA HB2 HB3";

// The first model of a PDB file in the data directory.
inline Conformer first_model(const std::string& name) {
  std::vector<Conformer> models = parse_pdb(read_data_file(name), std::nullopt, std::nullopt);
  EXPECT_FALSE(models.empty()) << name;
  return models.empty() ? Conformer{} : models.front();
}

// The message of the error value that f throws, or "" when it throws none.
inline std::string error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.message();
  }
  return "";
}

// The message of the internal failure that f ends in, or "" when it ends in none.
inline std::string panic_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const Panic& p) {
    return p.message();
  }
  return "";
}

}  // namespace vyr::testing_chemistry
