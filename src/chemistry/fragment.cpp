#include "chemistry/fragment.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>

#include "base/diagnostics.h"
#include "base/panic.h"
#include "chemistry/graph.h"

namespace vyr {

namespace {

constexpr std::uint64_t kDefaultTerminalSize = 5;

// The bonds the backbone search walks: disulfide bridges would join chains and shortcut loops,
// so every sulfur-sulfur bond is left out. Sorted so that the graph, and with it every
// tie between equally short paths, does not depend on the order the bonds were listed in.
std::vector<Bond> backbone_bonds(const Topology& t) {
  std::vector<Bond> bonds;
  if (!t.connectivity) return bonds;
  bonds.reserve(t.connectivity->size());
  for (const Bond& b : *t.connectivity) {
    if (at(t.symbols, b.first) == Element::S && at(t.symbols, b.second) == Element::S) continue;
    bonds.push_back(b);
  }
  std::stable_sort(bonds.begin(), bonds.end(), [](const Bond& x, const Bond& y) {
    if (x.first != y.first) return x.first < y.first;
    if (x.second != y.second) return x.second < y.second;
    return x.order < y.order;
  });
  return bonds;
}

}  // namespace

std::vector<IndexList> fragment(const Conformer& conformer, std::uint64_t backbone_steps,
                                std::optional<std::uint64_t> terminal_fragment_sidechain_size) {
  const Topology& t = conformer.topology;
  const std::uint64_t size = terminal_fragment_sidechain_size.value_or(kDefaultTerminalSize);
  const std::vector<Bond> bonds = backbone_bonds(t);
  BondGraph graph = to_graph(t, bonds);

  std::vector<ComponentSpan> components = connected_components(graph);
  if (components.size() >= 2) {
    write_stderr_line("WARNING: Backbone broken into " + std::to_string(components.size()) +
                      " sections!");
  }

  std::vector<IndexList> fragments;
  PathSearch search(graph.node_count());
  VisitMarks marks(graph.node_count());
  std::vector<std::uint32_t> seeds;
  // The molecule holding atom 0 comes last.
  for (auto it = components.rbegin(); it != components.rend(); ++it) {
    const std::vector<std::uint32_t> path = search.shortest_path(graph, it->lowest, it->highest);
    if (path.empty()) continue;  // cannot happen within a component
    seeds.assign(1, it->lowest);
    const std::uint64_t length = path.size();
    const std::uint64_t tail = length >= size ? size : 0;
    std::uint64_t i = backbone_steps;
    while (i < length - tail) {
      const std::uint32_t here = path[i];
      if (t.symbols[here] == Element::C && i + 1 < length &&
          t.symbols[path[i + 1]] == Element::C) {
        const std::optional<std::uint32_t> edge = graph.find_edge(here, path[i + 1]);
        // Only reachable with backbone_steps 0, which revisits a pair it has just cut.
        if (!edge) {
          panic("no bond left to cut between atoms " + std::to_string(here) + " and " +
                std::to_string(path[i + 1]));
        }
        graph.remove_edge(*edge);
        seeds.push_back(path[i + 1]);
        i += backbone_steps;
      } else {
        i += 1;
      }
    }
    // A cut on a ring bond leaves its two sides joined, so two fills can reach the same atoms;
    // after the cuts they reach either the same atoms or none in common, and a seed that an
    // earlier fill took would only repeat that fragment.
    marks.clear();
    for (std::uint32_t seed : seeds) {
      if (marks.marked(seed)) continue;
      IndexList& out = fragments.emplace_back();
      breadth_first(graph, seed, marks, out);
    }
  }
  return fragments;
}

void fragment_by_label(Conformer& conformer) {
  Topology& t = conformer.topology;
  const bool was_v1 = t.to_v1();
  if (!t.labels) panic("fragmenting by labels needs atom labels");
  const std::vector<std::string>& labels = *t.labels;

  // Atoms of the kept bonds, in bond order; later compacted to dense numbers.
  std::vector<std::uint32_t> ends;
  if (t.connectivity) {
    ends.reserve(2 * t.connectivity->size());
    for (const Bond& b : *t.connectivity) {
      const std::string_view first = at(labels, b.first);
      if (first == "CA" || first == "C") {
        const std::string_view second = at(labels, b.second);
        if ((first == "CA" && second == "C") || (first == "C" && second == "CA")) continue;
      }
      ends.push_back(b.first);
      ends.push_back(b.second);
    }
  }

  // Groups are the connected components of the kept bonds. Union-find over the atoms that have
  // a bond gives the same sets as a walk over an adjacency map, and listing the atoms in
  // ascending order makes each group sorted and the groups ordered by their smallest atom.
  std::vector<std::uint32_t> atoms = ends;
  std::sort(atoms.begin(), atoms.end());
  atoms.erase(std::unique(atoms.begin(), atoms.end()), atoms.end());
  auto dense = [&](std::uint32_t atom) {
    return static_cast<std::size_t>(std::lower_bound(atoms.begin(), atoms.end(), atom) -
                                    atoms.begin());
  };
  std::vector<std::size_t> parent(atoms.size());
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  auto root = [&](std::size_t x) {
    while (parent[x] != x) {
      parent[x] = parent[parent[x]];
      x = parent[x];
    }
    return x;
  };
  for (std::size_t k = 0; k < ends.size(); k += 2) {
    const std::size_t a = root(dense(ends[k]));
    const std::size_t b = root(dense(ends[k + 1]));
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  }

  std::vector<IndexList> groups;
  std::vector<std::size_t> group_of(atoms.size(), 0);
  for (std::size_t x = 0; x < atoms.size(); ++x) {
    const std::size_t r = root(x);
    if (r == x) {
      group_of[x] = groups.size();
      groups.emplace_back();
    }
    // A root is always the smallest member, so it has been given its group already.
    groups[group_of[r]].push_back(atoms[x]);
  }

  t.fragment_formal_charges.emplace(groups.size(), 0);
  t.fragments = std::move(groups);
  if (!was_v1) t.to_v0();
}

}  // namespace vyr
