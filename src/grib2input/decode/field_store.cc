#include "grib2input/decode/field_store.h"

#include <algorithm>

#include "format/constants.h"
#include "grib2input/decode/humidity.h"
#include "grib2input/narrow.h"
#include "grib2input/read/levels.h"

namespace i2m::grib {

FieldStore::FieldStore(const std::vector<Node>& nodes, const std::vector<NodeId>& records, std::size_t nxy,
                       WriteRecord write)
    : nodes_(nodes), nxy_(nxy), write_(std::move(write)), state_(nodes.size()) {
  for (std::size_t r = 0; r < records.size(); ++r) state_[records[r]].records.push_back(r);
  for (NodeId id = 0; id < nodes.size(); ++id) {
    state_[id].inputs_due = nodes[id].inputs.size();
    for (NodeId in : nodes[id].inputs) {
      state_[in].users.push_back(id);
      ++state_[in].uses_due;
    }
  }
}

void FieldStore::start() {
  for (NodeId id = 0; id < nodes_.size(); ++id)
    if (nodes_[id].kind != Node::kMessage && nodes_[id].inputs.empty())
      complete(id, std::make_shared<const std::vector<float>>(compute(nodes_[id], {})));
}

void FieldStore::deliver(NodeId id, const Fill& fill) {
  if (state_[id].users.empty()) {
    for (std::size_t r : state_[id].records) write_(r, fill);
    return;
  }
  auto v = std::make_shared<std::vector<float>>(nxy_);
  fill(v->data(), 0, nxy_);
  complete(id, std::move(v));
}

void FieldStore::complete(NodeId id, Values v) {
  for (std::size_t r : state_[id].records)
    write_(r, [&v](float* out, std::size_t first, std::size_t count) {
      std::copy_n(v->data() + first, count, out);
    });
  std::vector<NodeId> ready;
  {
    std::lock_guard lock(m_);
    if (state_[id].uses_due > 0) state_[id].values = v;
    for (NodeId u : state_[id].users)
      if (--state_[u].inputs_due == 0) ready.push_back(u);
  }
  v.reset();
  for (NodeId u : ready) {
    const Node& n = nodes_[u];
    std::vector<Values> in;
    {
      std::lock_guard lock(m_);
      for (NodeId i : n.inputs) in.push_back(state_[i].values);
    }
    Values out = std::make_shared<const std::vector<float>>(compute(n, in));
    in.clear();
    {
      std::lock_guard lock(m_);
      for (NodeId i : n.inputs)
        if (--state_[i].uses_due == 0) state_[i].values.reset();
    }
    complete(u, std::move(out));
  }
}

std::vector<float> FieldStore::compute(const Node& n, const std::vector<Values>& in) const {
  std::vector<float> out(nxy_);
  switch (n.kind) {
    case Node::kMessage: break;
    case Node::kConstant: out.assign(nxy_, n.value); break;
    case Node::kInterpolate: interpolate(in[0]->data(), in[1]->data(), n.value, out.data(), nxy_); break;
    case Node::kFromRh: {
      const std::vector<float>& rh = *in[0];
      const std::vector<float>& t = *in[1];
      for (std::size_t p = 0; p < nxy_; ++p) out[p] = specific_humidity(rh[p], t[p], n.value);
      break;
    }
    case Node::kSoilMean: {
      double total = 0;
      for (double w : n.weights) total += w;
      for (std::size_t p = 0; p < nxy_; ++p) {
        double sum = 0;
        bool flagged = false;
        for (std::size_t i = 0; i < in.size(); ++i) {
          float v = (*in[i])[p];
          flagged = flagged || v == kUpstreamFlag;
          sum += n.weights[i] * static_cast<double>(v);
        }
        out[p] = flagged ? kUpstreamFlag : to_float(sum / total);
      }
      break;
    }
  }
  return out;
}

}  // namespace i2m::grib
