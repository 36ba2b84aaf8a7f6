// The fields of a case as they come about: each message field as it is
// decoded, each computed field as soon as its last input is there. Every
// field is written to its records at once and kept only while a field still
// to be computed needs it, so that a case never needs to be held whole.
// Message fields may arrive from several threads.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "grib2input/read/field_plan.h"

namespace i2m::grib {

class FieldStore {
 public:
  // Puts `count` values of a field, from point `first` on, at `out`.
  using Fill = std::function<void(float* out, std::size_t first, std::size_t count)>;
  // Writes record `record` (its place in the input field file) with the
  // values `fill` puts.
  using WriteRecord = std::function<void(std::size_t record, const Fill& fill)>;

  // `records` holds the field of every record, in file order.
  FieldStore(const std::vector<Node>& nodes, const std::vector<NodeId>& records, std::size_t nxy,
             WriteRecord write);

  // Computes and writes every field that needs no message.
  void start();

  // The values of message field `id`, cut and converted by `fill`: straight
  // into its records when no other field needs them.
  void deliver(NodeId id, const Fill& fill);

 private:
  using Values = std::shared_ptr<const std::vector<float>>;
  struct State {
    std::vector<std::size_t> records;
    std::vector<NodeId> users;   // one per use as an input
    std::size_t inputs_due = 0;  // inputs not yet there
    std::size_t uses_due = 0;    // uses as an input not yet computed
    Values values;               // while uses are due
  };

  void complete(NodeId id, Values v);
  std::vector<float> compute(const Node& n, const std::vector<Values>& in) const;

  const std::vector<Node>& nodes_;
  std::size_t nxy_;
  WriteRecord write_;
  std::vector<State> state_;
  std::mutex m_;
};

}  // namespace i2m::grib
