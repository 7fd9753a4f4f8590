#include "chemistry/graph.h"

#include <algorithm>
#include <limits>

#include "base/panic.h"

namespace vyr {

BondGraph::BondGraph(std::uint32_t node_count) : heads_(node_count) {}

std::uint32_t BondGraph::add_edge(std::uint32_t a, std::uint32_t b) {
  VYR_ASSERT(edges_.size() < kNone);
  const auto e = static_cast<std::uint32_t>(edges_.size());
  Head& ha = at(heads_, a);
  Head& hb = at(heads_, b);
  edges_.push_back({{a, b}, {ha.edge[0], hb.edge[1]}});
  ha.edge[0] = e;
  hb.edge[1] = e;
  return e;
}

std::optional<std::uint32_t> BondGraph::find_edge(std::uint32_t a, std::uint32_t b) const {
  const Head& h = at(heads_, a);
  for (int side = 0; side < 2; ++side) {
    for (std::uint32_t e = h.edge[side]; e != kNone; e = edges_[e].next[side]) {
      if (edges_[e].node[1 - side] == b) return e;
    }
  }
  return std::nullopt;
}

void BondGraph::remove_edge(std::uint32_t edge) {
  Edge& removed = at(edges_, edge);
  for (int side = 0; side < 2; ++side) {
    std::uint32_t* link = &heads_[removed.node[side]].edge[side];
    while (*link != edge) {
      VYR_ASSERT(*link != kNone);
      link = &edges_[*link].next[side];
    }
    *link = removed.next[side];
    removed.next[side] = kNone;
  }
}

void VisitMarks::clear() {
  if (++stamp_ == 0) {
    std::fill(stamps_.begin(), stamps_.end(), 0);
    stamp_ = 1;
  }
}

std::vector<ComponentSpan> connected_components(const BondGraph& graph) {
  std::vector<ComponentSpan> components;
  VisitMarks marks(graph.node_count());
  std::vector<std::uint32_t> queue;
  for (std::uint32_t n = 0; n < graph.node_count(); ++n) {
    if (marks.marked(n)) continue;
    ComponentSpan span{n, n};
    queue.assign(1, n);
    marks.mark(n);
    for (std::size_t front = 0; front < queue.size(); ++front) {
      graph.for_each_neighbour(queue[front], [&](std::uint32_t next) {
        if (marks.marked(next)) return;
        marks.mark(next);
        span.highest = std::max(span.highest, next);
        queue.push_back(next);
      });
    }
    components.push_back(span);
  }
  return components;
}

PathSearch::PathSearch(std::uint32_t node_count)
    : cost_(node_count),
      expanded_cost_(node_count),
      predecessor_(node_count),
      has_cost_(node_count),
      expanded_(node_count) {}

// A binary min-heap on cost alone. Equal costs are not ordered further, so the exact moves below
// decide which of several equally short paths is found first.
void PathSearch::push(Entry entry) {
  std::size_t pos = heap_.size();
  heap_.push_back(entry);
  while (pos > 0) {
    const std::size_t parent = (pos - 1) / 2;
    if (!(entry.cost < heap_[parent].cost)) break;
    heap_[pos] = heap_[parent];
    pos = parent;
  }
  heap_[pos] = entry;
}

PathSearch::Entry PathSearch::pop() {
  Entry last = heap_.back();
  heap_.pop_back();
  if (heap_.empty()) return last;
  const Entry top = heap_[0];
  // Sink the hole at the root to the bottom, always towards the cheaper child (the second one
  // on a tie), then put the former last entry there and let it rise.
  const std::size_t end = heap_.size();
  std::size_t hole = 0;
  std::size_t child = 1;
  while (child + 1 < end) {
    if (heap_[child + 1].cost <= heap_[child].cost) ++child;
    heap_[hole] = heap_[child];
    hole = child;
    child = 2 * hole + 1;
  }
  if (child == end - 1) {
    heap_[hole] = heap_[child];
    hole = child;
  }
  while (hole > 0) {
    const std::size_t parent = (hole - 1) / 2;
    if (!(last.cost < heap_[parent].cost)) break;
    heap_[hole] = heap_[parent];
    hole = parent;
  }
  heap_[hole] = last;
  return top;
}

std::vector<std::uint32_t> PathSearch::shortest_path(const BondGraph& graph, std::uint32_t start,
                                                     std::uint32_t goal) {
  // A uniform-cost search with unit edge costs.
  heap_.clear();
  has_cost_.clear();
  expanded_.clear();
  cost_[start] = 0;
  predecessor_[start] = BondGraph::kNone;
  has_cost_.mark(start);
  push({0, start});
  while (!heap_.empty()) {
    const Entry entry = pop();
    const std::uint32_t node = entry.node;
    if (node == goal) {
      std::vector<std::uint32_t> path;
      for (std::uint32_t n = goal; n != BondGraph::kNone; n = predecessor_[n]) path.push_back(n);
      std::reverse(path.begin(), path.end());
      return path;
    }
    if (expanded_.marked(node) && expanded_cost_[node] <= entry.cost) continue;
    expanded_.mark(node);
    expanded_cost_[node] = entry.cost;
    // Costs cannot overflow: a path has fewer edges than the graph has nodes, and the node count
    // of any topology that fits in memory is far below the range of the cost type.
    const std::int32_t next_cost = cost_[node] + 1;
    graph.for_each_neighbour(node, [&](std::uint32_t next) {
      if (has_cost_.marked(next) && cost_[next] <= next_cost) return;
      has_cost_.mark(next);
      cost_[next] = next_cost;
      predecessor_[next] = node;
      push({next_cost, next});
    });
  }
  return {};
}

void breadth_first(const BondGraph& graph, std::uint32_t seed, VisitMarks& marks,
                   std::vector<std::uint32_t>& out) {
  VYR_ASSERT(!marks.marked(seed));
  const std::size_t begin = out.size();
  marks.mark(seed);
  out.push_back(seed);
  // out doubles as the queue: atoms are taken in the order they were queued.
  for (std::size_t front = begin; front < out.size(); ++front) {
    graph.for_each_neighbour(out[front], [&](std::uint32_t next) {
      if (marks.marked(next)) return;
      marks.mark(next);
      out.push_back(next);
    });
  }
}

std::uint32_t covered_atom_count(const Topology& topology) {
  const std::size_t floats = topology.geometry.size();
  const std::size_t triples = floats / 3 + (floats % 3 != 0 ? 1 : 0);
  const std::size_t count = std::min(topology.symbols.size(), triples);
  const std::size_t short_triple = floats % 3;
  if (short_triple != 0 && count == triples) {
    // The last covered atom has only one or two coordinates: reading the next one fails.
    panic_index(short_triple, short_triple, __FILE__, __LINE__);
  }
  VYR_ASSERT(count < std::numeric_limits<std::uint32_t>::max());
  return static_cast<std::uint32_t>(count);
}

BondGraph to_graph(const Topology& topology, std::span<const Bond> bonds) {
  BondGraph graph(covered_atom_count(topology));
  for (const Bond& b : bonds) graph.add_edge(b.first, b.second);
  return graph;
}

}  // namespace vyr
