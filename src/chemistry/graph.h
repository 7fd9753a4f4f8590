// A small undirected graph of atoms and bonds for the fragment searches.
//
// Where a molecule is cut depends on which of several equally short paths is found, and that
// depends on the order in which neighbours are visited. The layout below fixes that order: every
// node keeps two singly linked lists of its edges, those that name it first and those that name
// it second, each with its newest edge at the head.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/conformer.h"

namespace vyr {

class BondGraph {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  explicit BondGraph(std::uint32_t node_count);

  std::uint32_t node_count() const { return static_cast<std::uint32_t>(heads_.size()); }

  // Joins a and b, remembering a as the first atom. An endpoint without a node is an internal
  // failure.
  std::uint32_t add_edge(std::uint32_t a, std::uint32_t b);

  // The first edge between a and b in a's own edge lists: those naming a first, then those
  // naming it second.
  std::optional<std::uint32_t> find_edge(std::uint32_t a, std::uint32_t b) const;

  // Unlinks the edge from both of its lists; the other edges keep their order.
  void remove_edge(std::uint32_t edge);

  // Calls f(neighbour) in neighbour order: the second atoms of the edges naming n first, newest
  // first, then the first atoms of the edges naming n second, newest first. A bond of n to itself
  // comes once, from the first pass.
  template <class F>
  void for_each_neighbour(std::uint32_t n, F&& f) const {
    const Head& h = heads_[n];
    for (std::uint32_t e = h.edge[0]; e != kNone; e = edges_[e].next[0]) f(edges_[e].node[1]);
    for (std::uint32_t e = h.edge[1]; e != kNone; e = edges_[e].next[1]) {
      if (edges_[e].node[0] != n) f(edges_[e].node[0]);
    }
  }

 private:
  struct Head {
    std::uint32_t edge[2] = {kNone, kNone};
  };
  struct Edge {
    std::uint32_t node[2];
    std::uint32_t next[2];
  };
  std::vector<Head> heads_;
  std::vector<Edge> edges_;
};

// Marks for visited nodes that are cleared in constant time: a node is marked when its stamp
// equals the current one, so starting a new search only advances the stamp.
class VisitMarks {
 public:
  explicit VisitMarks(std::uint32_t node_count) : stamps_(node_count, 0) {}
  void clear();
  bool marked(std::uint32_t n) const { return stamps_[n] == stamp_; }
  void mark(std::uint32_t n) { stamps_[n] = stamp_; }

 private:
  std::vector<std::uint32_t> stamps_;
  std::uint32_t stamp_ = 1;
};

// A connected component by its lowest and highest node.
struct ComponentSpan {
  std::uint32_t lowest = 0;
  std::uint32_t highest = 0;
};

// The connected components in ascending order of their lowest node.
std::vector<ComponentSpan> connected_components(const BondGraph& graph);

// Reusable state of the shortest path search, sized once per graph.
class PathSearch {
 public:
  explicit PathSearch(std::uint32_t node_count);

  // The nodes from start to goal, both included, along a path of fewest edges; empty when goal
  // cannot be reached. Among equally short paths the one taken follows from the neighbour order
  // and the priority queue's order (see graph.cpp).
  std::vector<std::uint32_t> shortest_path(const BondGraph& graph, std::uint32_t start,
                                           std::uint32_t goal);

 private:
  struct Entry {
    std::int32_t cost;
    std::uint32_t node;
  };
  void push(Entry entry);
  Entry pop();

  std::vector<Entry> heap_;
  std::vector<std::int32_t> cost_;
  std::vector<std::int32_t> expanded_cost_;
  std::vector<std::uint32_t> predecessor_;
  VisitMarks has_cost_;
  VisitMarks expanded_;
};

// Appends and marks the nodes reachable from seed without entering a marked node, in
// breadth-first order over the neighbour order. The seed must not be marked. marks is not
// cleared, so fills that share it never take a node twice.
void breadth_first(const BondGraph& graph, std::uint32_t seed, VisitMarks& marks,
                   std::vector<std::uint32_t>& out);

// The number of atoms that both the symbols and the geometry cover, a last incomplete
// coordinate triple counting as one; an atom whose triple is incomplete is an internal failure.
std::uint32_t covered_atom_count(const Topology& topology);

// One node per covered atom, then one edge per bond in list order.
BondGraph to_graph(const Topology& topology, std::span<const Bond> bonds);

}  // namespace vyr
