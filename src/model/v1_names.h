// Read-only access to a topology's lists under their V1 names, without copying the topology.
// It sees exactly what a V1 copy would: the V0-named lists when the topology resolves to V0.
#pragma once

#include <cstdint>
#include <string>

#include "model/conformer.h"

namespace vyr {

struct V1Names {
  const OptList<std::int32_t>& formal_charges;
  const OptList<std::string>& labels;
  const OptList<std::int32_t>& fragment_formal_charges;

  explicit V1Names(const Topology& t)
      : V1Names(t, t.resolved_version() == TopologyVersion::V1) {}

 private:
  V1Names(const Topology& t, bool v1)
      : formal_charges(v1 ? t.formal_charges : t.atom_charges),
        labels(v1 ? t.labels : t.atom_labels),
        fragment_formal_charges(v1 ? t.fragment_formal_charges : t.fragment_charges) {}
};

}  // namespace vyr
