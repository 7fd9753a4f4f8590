/*
 * Builds residue templates from a compact text table, each only when it is first asked for.
 * kServes maps each amino-acid code named in the table to the row that serves it, whether the code
 * names the row itself or one of its protonation states. for_amino_acid looks up that row and
 * calls its builder, whose function-local static parses the row once. Heavy atoms are indexed
 * first; then come hydrogens, bonds and protonation states, and the states need the heavy-atom
 * positions for their charges. Built templates live until the program ends, so returned pointers
 * stay valid.
 */
#include "chemistry/templates.h"

#include <array>
#include <charconv>
#include <utility>

#include "base/panic.h"

namespace vyr {

namespace {

using AA = AminoAcid;

// The template data as text, read once when a template is first asked for. Names are separated
// by blanks; a bond is "A-B" with ":2", ":254" or ":255" for an order other than single; a charge
// is "NAME:Q".
struct StateText {
  // The code the state is known by, e.g. HIE within the HIS row.
  AA::Value name;
  // Null only in the unused entries of a row's states array; "" is a real state with no charges.
  const char* charges;
  const char* absent;
};

struct TemplateText {
  AA::Value amino_acid;
  // A heavy atom's position in this list is the slot of its charge in every protonation state of
  // the row.
  const char* heavy;
  const char* hydrogens;
  const char* bonds;
  // Empty for the templates with one neutral state named like the template.
  std::array<StateText, 5> states;
};

// Reading a row: "CD1-CG:255" is a bond of CD1 and CG with order 255, and "N-CA" one of order 1;
// "ND1:1" in a state gives ND1 a charge of 1; a state's absent list names the template hydrogens
// that state lacks.
constexpr std::array<TemplateText, 24> kTemplates = {{
    {AA::GLY, "N CA C O", "H HA2 HA3", "N-CA C-O:2 CA-C N-H CA-HA2 CA-HA3", {}},
    {AA::ALA, "N CA C O CB", "H HA HB1 HB2 HB3",
     "N-CA C-O:2 CA-C CB-CA N-H CA-HA CB-HB1 CB-HB2 CB-HB3", {}},
    {AA::VAL, "N CA C O CB CG1 CG2", "H HA HB HG11 HG12 HG13 HG21 HG22 HG23",
     "N-CA C-O:2 CA-C CB-CA CG1-CB CG2-CB CA-HA CB-HB CG1-HG11 CG1-HG12 CG1-HG13 CG2-HG21 "
     "CG2-HG22 CG2-HG23 N-H",
     {}},
    {AA::LEU, "N CA C O CB CG CD1 CD2", "H HA HB2 HB3 HG HD11 HD12 HD13 HD21 HD22 HD23",
     "N-CA C-O:2 CA-C CB-CA CG-CB CD1-CG CD2-CG N-H CA-HA CB-HB2 CB-HB3 CG-HG CD1-HD11 "
     "CD1-HD12 CD1-HD13 CD2-HD21 CD2-HD22 CD2-HD23",
     {}},
    {AA::ILE, "N CA C O CB CG1 CG2 CD1", "H HA HB HG12 HG13 HG21 HG22 HG23 HD11 HD12 HD13",
     "N-CA C-O:2 CA-C CB-CA CG1-CB CG2-CB CD1-CG1 N-H CA-HA CB-HB CG1-HG12 CG1-HG13 CG2-HG21 "
     "CG2-HG22 CG2-HG23 CD1-HD11 CD1-HD12 CD1-HD13",
     {}},
    {AA::PRO, "N CA C O CB CG CD", "HA HB2 HB3 HG2 HG3 HD2 HD3",
     "N-CA C-O:2 CA-C CB-CA CG-CB CD-CG CD-N CA-HA CB-HB2 CB-HB3 CG-HG2 CG-HG3 CD-HD2 CD-HD3",
     {}},
    {AA::SER, "N CA C O CB OG", "H HA HB2 HB3 HG",
     "N-CA C-O:2 CA-C CB-CA OG-CB N-H CA-HA CB-HB2 CB-HB3 OG-HG", {}},
    {AA::THR, "N CA C O CB OG1 CG2", "H HA HB HG1 HG21 HG22 HG23",
     "N-CA C-O:2 CA-C CB-CA OG1-CB CG2-CB N-H CA-HA CB-HB OG1-HG1 CG2-HG21 CG2-HG22 CG2-HG23",
     {}},
    {AA::ASN, "N CA C O CB CG OD1 ND2", "H HA HB2 HB3 HD21 HD22",
     "N-CA C-O:2 CA-C CB-CA CG-CB OD1-CG:2 ND2-CG N-H CA-HA CB-HB2 CB-HB3 ND2-HD21 ND2-HD22",
     {}},
    {AA::GLN, "N CA C O CB CG CD OE1 NE2", "H HA HB2 HB3 HG2 HG3 HE21 HE22",
     "N-CA C-O:2 CA-C CB-CA CG-CB CD-CG OE1-CD:2 NE2-CD N-H CA-HA CB-HB2 CB-HB3 CG-HG2 CG-HG3 "
     "NE2-HE21 NE2-HE22",
     {}},
    {AA::CYS, "N CA C O CB SG", "H HA HB2 HB3 HG",
     "N-CA C-O:2 CA-C CB-CA SG-CB N-H CA-HA CB-HB2 CB-HB3 SG-HG",
     {{{AA::CYS, "", ""}, {AA::CYD, "SG:-1", "HG"}, {AA::CYX, "SG:-1", "HG"}}}},
    {AA::MET, "N CA C O CB CG SD CE", "H HA HB2 HB3 HG2 HG3 HE1 HE2 HE3",
     "N-CA C-O:2 CA-C CB-CA CG-CB SD-CG CE-SD N-H CA-HA CB-HB2 CB-HB3 CG-HG2 CG-HG3 CE-HE1 "
     "CE-HE2 CE-HE3",
     {}},
    {AA::PHE, "N CA C O CB CG CD1 CD2 CE1 CE2 CZ", "H HA HB2 HB3 HD1 HD2 HE1 HE2 HZ",
     "N-CA C-O:2 CA-C CB-CA CG-CB CD1-CG:255 CD2-CG:255 CE1-CD1:255 CE2-CD2:255 CZ-CE1:255 "
     "CZ-CE2:255 N-H CA-HA CB-HB2 CB-HB3 CD1-HD1 CD2-HD2 CE1-HE1 CE2-HE2 CZ-HZ",
     {}},
    {AA::TYR, "N CA C O CB CG CD1 CD2 CE1 CE2 CZ OH", "H HA HB2 HB3 HD1 HD2 HE1 HE2 HH",
     "N-CA C-O:2 CA-C CB-CA CG-CB CD1-CG:255 CD2-CG:255 CE1-CD1:255 CE2-CD2:255 CZ-CE1:255 "
     "CZ-CE2:255 OH-CZ N-H CA-HA CB-HB2 CB-HB3 CD1-HD1 CD2-HD2 CE1-HE1 CE2-HE2 OH-HH",
     {{{AA::TYR, "", ""}, {AA::TYD, "OH:-1", "HH"}}}},
    {AA::TRP, "N CA C O CB CG CD1 CD2 NE1 CE2 CE3 CZ2 CZ3 CH2",
     "H HA HB2 HB3 HD1 HE1 HE3 HZ2 HZ3 HH2",
     "N-CA C-O:2 CA-C CB-CA CG-CB CD1-CG:255 CD2-CG:255 NE1-CD1:255 CE2-CD2:255 CE2-NE1:255 "
     "CE3-CD2:255 CZ2-CE2:255 CZ3-CE3:255 CH2-CZ2:255 CH2-CZ3:255 N-H CA-HA CB-HB2 CB-HB3 "
     "CD1-HD1 NE1-HE1 CE3-HE3 CZ2-HZ2 CZ3-HZ3 CH2-HH2",
     {}},
    {AA::ASP, "N CA C O CB CG OD1 OD2", "H HA HB2 HB3 HD2",
     "N-CA C-O:2 CA-C CB-CA CG-CB OD1-CG:254 OD2-CG:254 N-H CA-HA CB-HB2 CB-HB3 OD2-HD2",
     {{{AA::ASP, "OD2:-1", "HD2"}, {AA::ASH, "", ""}}}},
    {AA::GLU, "N CA C O CB CG CD OE1 OE2", "H HA HB2 HB3 HG2 HG3 HE2",
     "N-CA C-O:2 CA-C CB-CA CG-CB CD-CG OE1-CD:254 OE2-CD:254 N-H CA-HA CB-HB2 CB-HB3 CG-HG2 "
     "CG-HG3 OE2-HE2",
     {{{AA::GLU, "OE2:-1", "HE2"}, {AA::GLH, "", ""}}}},
    {AA::HIS, "N CA C O CB CG ND1 CD2 CE1 NE2", "H HA HB2 HB3 HD1 HD2 HE1 HE2",
     "N-CA C-O:2 CA-C CB-CA CG-CB ND1-CG:255 CD2-CG:255 CE1-ND1:255 NE2-CD2:255 NE2-CE1:255 "
     "N-H CA-HA CB-HB2 CB-HB3 ND1-HD1 CD2-HD2 CE1-HE1 NE2-HE2",
     {{{AA::HIS, "", "HD1"},
       {AA::HIN, "ND1:-1", "HD1 HE2"},
       {AA::HID, "", "HE2"},
       {AA::HIE, "", "HD1"},
       {AA::HIP, "ND1:1", ""}}}},
    {AA::LYS, "N CA C O CB CG CD CE NZ", "H HA HB2 HB3 HG2 HG3 HD2 HD3 HE2 HE3 HZ1 HZ2 HZ3",
     "N-CA C-O:2 CA-C CB-CA CG-CB CD-CG CE-CD NZ-CE N-H CA-HA CB-HB2 CB-HB3 CG-HG2 CG-HG3 "
     "CD-HD2 CD-HD3 CE-HE2 CE-HE3 NZ-HZ1 NZ-HZ2 NZ-HZ3",
     {{{AA::LYS, "NZ:1", ""}, {AA::LYD, "", "HZ3"}, {AA::LYN, "", "HZ3"}}}},
    {AA::ARG, "N CA C O CB CG CD NE CZ NH1 NH2",
     "H HA HB2 HB3 HG2 HG3 HD2 HD3 HE HH11 HH12 HH21 HH22",
     "N-CA C-O:2 CA-C CB-CA CG-CB CD-CG NE-CD CZ-NE NH1-CZ:254 NH2-CZ:254 N-H CA-HA CB-HB2 "
     "CB-HB3 CG-HG2 CG-HG3 CD-HD2 CD-HD3 NE-HE NH1-HH11 NH1-HH12 NH2-HH21 NH2-HH22",
     {{{AA::ARG, "NH2:1", ""}, {AA::ARN, "", "HH12"}}}},
    {AA::HYP, "N CA C O CB CG CD OD", "HA HB2 HB3 HG HD2 HD3 HD",
     "N-CA C-O:2 CA-C CB-CA CG-CB CD-CG CD-N OD-CG CA-HA CB-HB2 CB-HB3 CG-HG CD-HD2 CD-HD3 "
     "OD-HD",
     {}},
    {AA::ACE, "CH3 C O", "H1 H2 H3", "C-CH3 C-O:2 CH3-H1 CH3-H2 CH3-H3", {}},
    {AA::NME, "N C", "H H1 H2 H3", "N-C N-H C-H1 C-H2 C-H3", {}},
    {AA::NMA, "N CA", "H 1HA 2HA 3HA", "N-CA N-H CA-1HA CA-2HA CA-3HA", {}},
}};

// The position in kTemplates of the template that serves each code; -1 for UNK.
constexpr std::array<std::int8_t, AminoAcid::count> kServes = [] {
  std::array<std::int8_t, AminoAcid::count> serves{};
  // Codes that no row names stay -1, so for_amino_acid returns nullptr for them.
  for (auto& s : serves) s = -1;
  for (std::size_t k = 0; k < kTemplates.size(); ++k) {
    // A code that is both a row's template and one of its states (CYS in the CYS row) points to
    // the same row either way.
    serves[kTemplates[k].amino_acid] = static_cast<std::int8_t>(k);
    for (const StateText& state : kTemplates[k].states) {
      // Unused state entries are value-initialised, so without this check their name would claim
      // whatever code has the value 0.
      if (state.charges != nullptr) serves[state.name] = static_cast<std::int8_t>(k);
    }
  }
  return serves;
}();

// Calls f on each blank-separated word of text.
template <class F>
void for_each_word(std::string_view text, F&& f) {
  // Runs of blanks give empty words, which are skipped: "N  CA" yields N then CA, and an empty
  // text yields nothing.
  while (!text.empty()) {
    const std::size_t end = text.find(' ');
    const std::string_view word = text.substr(0, end);
    if (!word.empty()) f(word);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

AtomName name_of(std::string_view text) {
  std::optional<AtomName> name = AtomName::from_str(text);
  // Every name in the table must parse; a bad one is an internal failure.
  VYR_ASSERT(name.has_value());
  return *name;
}

// "WORD:NUMBER" split at the colon; a word without a colon has no number.
std::pair<std::string_view, std::optional<int>> split_number(std::string_view word) {
  const std::size_t colon = word.find(':');
  if (colon == std::string_view::npos) return {word, std::nullopt};
  int value = 0;
  // from_chars reads a leading minus: "SG:-1" gives ("SG", -1) and "C-O:2" gives ("C-O", 2).
  std::from_chars(word.data() + colon + 1, word.data() + word.size(), value);
  return {word.substr(0, colon), value};
}

AtomNameSet name_set(std::string_view text) {
  AtomNameSet set;
  for_each_word(text, [&](std::string_view w) { set.insert(name_of(w)); });
  return set;
}

ProtonationState make_state(const ResidueTemplate& t, const StateText& text) {
  ProtonationState state;
  state.name = AminoAcid(text.name).code();
  // One charge per heavy atom, zero unless listed: in the HIS row the HIP state "ND1:1" sets slot
  // 6, ND1 being the seventh heavy atom.
  state.charges.assign(t.heavy_atoms.size(), 0);
  for_each_word(text.charges, [&](std::string_view w) {
    auto [name, charge] = split_number(w);
    const int position = t.heavy_position(name_of(name));
    // A position of -1 means the name is not a heavy atom of this template.
    VYR_ASSERT(position >= 0 && charge.has_value());
    state.charges[static_cast<std::size_t>(position)] = static_cast<std::int8_t>(*charge);
  });
  state.absent_hydrogens = name_set(text.absent);
  return state;
}

ResidueTemplate build(const TemplateText& text) {
  ResidueTemplate t;
  t.amino_acid = text.amino_acid;
  for_each_word(text.heavy, [&](std::string_view w) { t.heavy_atoms.push_back(name_of(w)); });
  // Must come before make_state below, which finds charge slots through heavy_position.
  t.index_heavy_atoms();
  t.hydrogens = name_set(text.hydrogens);
  for_each_word(text.bonds, [&](std::string_view w) {
    auto [pair, order] = split_number(w);
    // Split at the first dash, so "CE2-NE1:255" gives CE2 and NE1; a word without a number is a
    // bond of order 1.
    const std::size_t dash = pair.find('-');
    VYR_ASSERT(dash != std::string_view::npos);
    t.bonds.push_back({name_of(pair.substr(0, dash)), name_of(pair.substr(dash + 1)),
                       static_cast<std::uint8_t>(order.value_or(1))});
  });
  // A row with no listed states gets one state named like the template, with no charges and no
  // absent hydrogens. Otherwise the listed states are kept in row order, which is the order
  // match_protonation_state tries them in.
  if (text.states[0].charges == nullptr) {
    t.protonation_states.push_back(make_state(t, {text.amino_acid, "", ""}));
  } else {
    for (const StateText& s : text.states) {
      if (s.charges != nullptr) t.protonation_states.push_back(make_state(t, s));
    }
  }
  return t;
}

// Each template has its own one-time guard: the function-local static of its instantiation.
template <std::size_t K>
const ResidueTemplate& built() {
  // A function-local static is initialised once, safely across threads, on the first call, so each
  // row's template is built only when first needed and never rebuilt.
  static const ResidueTemplate t = build(kTemplates[K]);
  return t;
}

template <std::size_t... K>
constexpr std::array<const ResidueTemplate& (*)(), sizeof...(K)> builders(
    std::index_sequence<K...>) {
  // One builder per row, in row order, so position k of kBuilders builds kTemplates[k].
  return {&built<K>...};
}

constexpr auto kBuilders = builders(std::make_index_sequence<kTemplates.size()>());

}  // namespace

void ResidueTemplate::index_heavy_atoms() {
  // Resetting first lets a repeated call start afresh; a name listed twice would keep its later
  // position.
  heavy_position_.fill(-1);
  heavy_set_ = AtomNameSet();
  for (std::size_t i = 0; i < heavy_atoms.size(); ++i) {
    heavy_position_[heavy_atoms[i].value] = static_cast<std::int8_t>(i);
    heavy_set_.insert(heavy_atoms[i]);
  }
}

const ResidueTemplate* ResidueTemplate::for_amino_acid(AminoAcid aa) {
  const int k = kServes[aa.value];
  if (k < 0) return nullptr;
  // k comes from kServes, so it is a valid row; the reference returned refers to a static that
  // outlives every caller.
  return &kBuilders[static_cast<std::size_t>(k)]();
}

}  // namespace vyr
