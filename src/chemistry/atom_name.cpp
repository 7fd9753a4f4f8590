/*
 * Maps between atom names and their text, and builds each amino acid's rename table at compile
 * time. Name to text is a lookup in kTexts by enum value, so the order of kTexts must match the
 * order of the AtomName enum. Text to name goes through a 256-slot open-addressing table built by
 * the same key_of and slot_of that from_str uses. kNormalized starts from the identity and layers
 * the per-residue renames on top, and AtomName::normalize reads it through
 * detail::kNormalizedNames.
 */
#include "chemistry/atom_name.h"

#include <array>
#include <utility>

namespace vyr {

namespace {

using A = AtomName;
using AA = AminoAcid;

// clang-format off
constexpr std::array<std::string_view, AtomName::count> kTexts = {
    "N", "CA", "C", "O", "CB", "CG", "CG1", "CG2", "CD", "CD1",
    "CD2", "CE", "CE1", "CE2", "CE3", "CZ", "CZ2", "CZ3", "CH2", "OG",
    "OG1", "OD", "OD1", "OD2", "OE1", "OE2", "OH", "ND1", "ND2", "NE",
    "NE1", "NE2", "NZ", "NH1", "NH2", "SG", "SD", "H", "HA", "HA2",
    "HA3", "HB", "HB1", "HB2", "HB3", "HG", "HG1", "HG2", "HG3", "HG11",
    "HG12", "HG13", "HG21", "HG22", "HG23", "HD", "HD1", "HD2", "HD3", "HD11",
    "HD12", "HD13", "HD21", "HD22", "HD23", "HE", "HE1", "HE2", "HE3", "HE21",
    "HE22", "HZ", "HZ1", "HZ2", "HZ3", "HH", "HH2", "HH11", "HH12", "HH21",
    "HH22", "OXT", "HXT", "CH3", "H1", "H2", "H3", "1HA", "2HA", "3HA",
    "HH31", "HH32", "HH33", "1H", "2H", "3H", "OC1", "OC2", "HA1"};
// clang-format on

// Every name has at most four bytes: the bytes and the length packed into one integer, so that
// a text matches a name exactly when the keys are equal.
constexpr std::uint64_t key_of(std::string_view text) {
  // The length sits in the low byte and byte i is shifted by 8(i+1). For "CA" the key is 2 |
  // 'C'<<8 | 'A'<<16, and four bytes shift at most 32 bits, so every key fits in 64 bits.
  std::uint64_t key = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    key |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * (i + 1));
  }
  return key;
}

// Open addressing over 256 slots; key 0 marks an empty slot (no name has length 0).
struct Slot {
  std::uint64_t key;
  AtomName::Value name;
};

constexpr std::size_t slot_of(std::uint64_t key) {
  // The top 8 bits of the 64-bit product are used, which gives a slot from 0 to 255.
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 56);
}

constexpr std::array<Slot, 256> kSlots = [] {
  std::array<Slot, 256> table{};
  for (int i = 0; i < AtomName::count; ++i) {
    const std::uint64_t key = key_of(kTexts[i]);
    std::size_t s = slot_of(key);
    while (table[s].key != 0) s = (s + 1) % table.size();
    table[s] = {key, static_cast<AtomName::Value>(i)};
  }
  return table;
}();

struct Rename {
  A::Value from;
  A::Value to;
};

using Table = std::array<std::array<A::Value, AtomName::count>, AminoAcid::count>;

constexpr void apply(Table& t, std::initializer_list<AA::Value> codes,
                     std::initializer_list<Rename> renames) {
  for (AA::Value aa : codes) {
    // When the renames list the same from twice, the later entry overwrites the earlier one.
    for (Rename r : renames) t[aa][r.from] = r.to;
  }
}

constexpr Table kNormalized = [] {
  Table t{};
  for (int aa = 0; aa < AminoAcid::count; ++aa) {
    // The table starts as the identity, so a name without a rule normalizes to itself.
    for (int n = 0; n < AtomName::count; ++n) t[aa][n] = static_cast<A::Value>(n);
  }
  // Common rules of every code from GLY to HYP; the caps and UNK have none.
  for (int aa = AA::GLY; aa <= AA::HYP; ++aa) {
    t[aa][A::H1] = A::H;
    t[aa][A::OC1] = A::O;
    t[aa][A::OC2] = A::OXT;
  }
  // In GLY, HA1 becomes HA3.
  apply(t, {AA::GLY}, {{A::HA1, A::HA3}});
  apply(t,
        {AA::LEU, AA::SER, AA::ASN, AA::PHE, AA::TYR, AA::TYD, AA::TRP, AA::ASP, AA::ASH, AA::HIS,
         AA::HIN, AA::HID, AA::HIE, AA::HIP},
        {{A::HB1, A::HB3}});
  apply(t, {AA::ILE},
        {{A::CD, A::CD1}, {A::HG11, A::HG13}, {A::HD1, A::HD11}, {A::HD2, A::HD12},
         {A::HD3, A::HD13}});
  apply(t, {AA::PRO, AA::ARG, AA::ARN}, {{A::HB1, A::HB3}, {A::HG1, A::HG3}, {A::HD1, A::HD3}});
  apply(t, {AA::GLN, AA::CYS, AA::CYD, AA::CYX, AA::MET, AA::GLU, AA::GLH},
        {{A::HB1, A::HB3}, {A::HG1, A::HG3}});
  apply(t, {AA::LYS, AA::LYD, AA::LYN},
        {{A::HB1, A::HB3}, {A::HG1, A::HG3}, {A::HD1, A::HD3}, {A::HE1, A::HE3}});
  apply(t, {AA::HYP}, {{A::HB1, A::HB3}, {A::HD1, A::HD3}});
  // In ACE, both spellings of the methyl hydrogens, HH31 to HH33 and 1H to 3H, become H1 to H3.
  apply(t, {AA::ACE},
        {{A::HH31, A::H1}, {A::HH32, A::H2}, {A::HH33, A::H3}, {A::_1H, A::H1}, {A::_2H, A::H2},
         {A::_3H, A::H3}});
  // In NME, the methyl carbon CH3 becomes C.
  apply(t, {AA::NME}, {{A::CH3, A::C}, {A::HH31, A::H1}, {A::HH32, A::H2}, {A::HH33, A::H3}});
  return t;
}();

}  // namespace

// constinit makes the table fully initialized at compile time, so normalize can be called from any
// translation unit during static initialization.
constinit const Table detail::kNormalizedNames = kNormalized;

std::string_view AtomName::as_str() const { return kTexts[value]; }

std::optional<AtomName> AtomName::from_str(std::string_view text) {
  // Empty text is rejected because key 0 marks an empty slot. Text longer than four bytes cannot
  // match, because no name is longer than that.
  if (text.empty() || text.size() > 4) return std::nullopt;
  const std::uint64_t key = key_of(text);
  // Probing starts at the hash slot and stops at the first match or empty slot, and the table
  // always has empty slots, so the loop ends.
  for (std::size_t s = slot_of(key);; s = (s + 1) % kSlots.size()) {
    if (kSlots[s].key == key) return AtomName(kSlots[s].name);
    if (kSlots[s].key == 0) return std::nullopt;
  }
}

AtomNameSet AtomNameSet::normalized(AminoAcid aa) const {
  AtomNameSet out;
  // Different names can normalize to the same name, so out can be smaller than this set. For GLY,
  // {HA1, HA3} becomes {HA3}.
  for_each([&](AtomName n) { out.insert(n.normalize(aa)); });
  return out;
}

}  // namespace vyr
