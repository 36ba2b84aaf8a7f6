#include "grib2input/decode/field_store.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <mutex>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

#include "format/constants.h"
#include "grib2input/decode/humidity.h"

namespace i2m::grib {
namespace {

using V = std::vector<float>;

Node node(Node::Kind kind, float value = 0, std::vector<NodeId> inputs = {}) {
  Node n;
  n.kind = kind;
  n.value = value;
  n.inputs = std::move(inputs);
  return n;
}

// Message fields 0 to 5 (rh, t at two levels, two soil layers), and what
// is computed from them: q at both levels, the soil mean, a constant.
struct Graph {
  static constexpr std::size_t kPoints = 3;
  std::vector<Node> nodes;
  std::vector<V> messages = {{0.5f, 0.9f, kUpstreamFlag}, {290, 280, 270},
                             {0.3f, 0.2f, 0.1f},          {260, 250, 240},
                             {280, kUpstreamFlag, 282},   {284, 286, 288}};
  std::vector<NodeId> records;

  Graph() {
    for (std::size_t i = 0; i < messages.size(); ++i) nodes.push_back(node(Node::kMessage));
    nodes.push_back(node(Node::kFromRh, 1000, {0, 1}));  // 6
    nodes.push_back(node(Node::kFromRh, 500, {2, 3}));   // 7
    nodes.push_back(node(Node::kSoilMean, 0, {4, 5}));   // 8
    nodes.back().weights = {10, 30};
    nodes.push_back(node(Node::kConstant, kUpstreamFlag));  // 9
    // Every field a record, the constant twice, as the unused records are.
    records = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9};
  }
};

// Each record as written, once.
std::vector<V> run(const Graph& g, const std::vector<NodeId>& order, unsigned threads) {
  std::vector<V> out(g.records.size());
  std::vector<int> writes(g.records.size(), 0);
  std::mutex m;
  FieldStore store(g.nodes, g.records, Graph::kPoints, [&](std::size_t r, const FieldStore::Fill& fill) {
    V v(Graph::kPoints);
    fill(v.data(), 0, Graph::kPoints);
    std::lock_guard lock(m);
    out[r] = v;
    ++writes[r];
  });
  store.start();
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      for (std::size_t i = t; i < order.size(); i += threads) {
        const V& v = g.messages[order[i]];
        store.deliver(order[i], [&v](float* dst, std::size_t first, std::size_t count) {
          std::copy_n(v.data() + first, count, dst);
        });
      }
    });
  for (auto& p : pool) p.join();
  for (int w : writes) EXPECT_EQ(w, 1);
  return out;
}

TEST(FieldStore, ComputesEachFieldOnceItsInputsAreThereInAnyOrder) {
  Graph g;
  std::vector<NodeId> order(g.messages.size());
  std::iota(order.begin(), order.end(), 0);
  std::vector<V> want = run(g, order, 1);
  EXPECT_EQ(want[6],
            (V{specific_humidity(0.5f, 290, 1000), specific_humidity(0.9f, 280, 1000), kUpstreamFlag}));
  EXPECT_EQ(want[8][0], static_cast<float>((10 * 280.0 + 30 * 284.0) / 40));
  EXPECT_EQ(want[8][1], kUpstreamFlag);  // a flag in any layer flags the point
  EXPECT_EQ(want[10], (V(3, kUpstreamFlag)));
  std::mt19937 shuffle(7);
  for (int round = 0; round < 200; ++round) {
    std::shuffle(order.begin(), order.end(), shuffle);
    ASSERT_EQ(run(g, order, 4), want) << "round " << round;
  }
}

}  // namespace
}  // namespace i2m::grib
