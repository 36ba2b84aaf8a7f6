#include "grib2input/read/assemble.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "format/constants.h"
#include "grib2input/errors.h"

namespace i2m::grib {

namespace {

std::string hpa(float p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g hPa", static_cast<double>(p));
  return buf;
}

std::string describe(const Entry* e) {
  return "(table line " + std::to_string(e->line) + ": " + e->text + ")";
}

// Alternatives, each with its line.
std::string describe(const std::vector<const Entry*>& es) {
  if (es.size() == 1) return describe(es.front());
  std::string s = "(table lines";
  for (std::size_t i = 0; i < es.size(); ++i)
    s += (i == 0 ? " " : " or ") + std::to_string(es[i]->line) + ": " + es[i]->text;
  return s + ")";
}

// The same layer of a soil field, the alternatives for it.
bool same_layer(const Entry* a, const Entry* b) { return a->layer == b->layer; }

class Assembler {
 public:
  Assembler(const Table& t, const Collected& c, const LevelOptions& o) : t_(t), c_(c), o_(o) {
    a_.nxy = c.cut.nx() * c.cut.ny();
  }

  Assembled run() {
    choose();
    for (Field f : {Field::kU, Field::kV, Field::kZ, Field::kT, Field::kRh, Field::kQ}) air(f);
    for (Field f : {Field::kTopo, Field::kLsm, Field::kPsfc, Field::kMslp}) surface(f);
    for (Field f : {Field::kSoilt12, Field::kSoilt34, Field::kSoilm12, Field::kSoilm34}) soil(f);
    if (a_.levels.empty()) missing_.push_back("pressure levels: no 3D field has a message on any");
    if (!missing_.empty())
      throw InputError("the GRIB files lack " + std::to_string(missing_.size()) +
                           " field(s), level(s) or layer(s) that the table asks for:",
                       missing_);
    if (derive_q_) derive_q();
    a_.unused = constant(kUpstreamFlag);
    return std::move(a_);
  }

 private:
  std::size_t index(const Entry* e) const { return static_cast<std::size_t>(e - t_.entries.data()); }
  const Levels& have(const Entry* e) const { return c_.by_entry[index(e)]; }

  NodeId add(Node::Kind kind, float value = 0, std::vector<NodeId> inputs = {}) {
    Node n;
    n.kind = kind;
    n.value = value;
    n.inputs = std::move(inputs);
    a_.nodes.push_back(std::move(n));
    return a_.nodes.size() - 1;
  }
  NodeId constant(float v) { return add(Node::kConstant, v); }
  // The message field of entry e at key, added once however often it is used.
  NodeId message(const Entry* e, float key) {
    auto [it, added] = messages_.try_emplace({index(e), key}, a_.nodes.size());
    if (added) {
      add(Node::kMessage);
      a_.nodes.back().entry = index(e);
      a_.nodes.back().key = key;
    }
    return it->second;
  }
  // The first alternative that has messages, else the first.
  const Entry* chosen(const std::vector<const Entry*>& alternatives) const {
    for (const Entry* e : alternatives)
      if (!have(e).empty()) return e;
    return alternatives.front();
  }
  const Entry* entry(Field f) const { return chosen(t_.of(f)); }

  // Specific humidity does not take part: many sources give it on fewer
  // levels, and the format carries only the lowest nz − 5 of them.
  void choose() {
    std::vector<std::vector<float>> present;
    std::vector<Field> fields;
    for (Field f : {Field::kU, Field::kV, Field::kZ, Field::kT, Field::kRh}) {
      const Levels& h = have(entry(f));
      if (h.empty()) continue;
      present.emplace_back();
      fields.push_back(f);
      for (const auto& kv : h) present.back().push_back(kv.first);
      a_.present.emplace_back(f, present.back());
    }
    // Without any 3D field the per-field reports say all there is to say.
    if (present.empty() && o_.choice != LevelChoice::kList) return;
    a_.levels = choose_levels(o_.choice, o_.list, present);
    if (o_.choice == LevelChoice::kCommon) note_dropped(present, fields);
  }

  // Levels some 3D field has and the common choice leaves out, each with the
  // fields that lack it.
  void note_dropped(const std::vector<std::vector<float>>& present, const std::vector<Field>& fields) {
    std::set<float, std::greater<float>> lacking;
    for (const auto& p : present)
      for (float lev : p)
        if (std::find(a_.levels.begin(), a_.levels.end(), lev) == a_.levels.end()) lacking.insert(lev);
    if (lacking.empty()) return;
    std::string s = "--levels common leaves out " + std::to_string(lacking.size()) +
                    " level(s) that not every 3D field has:";
    for (float lev : lacking) {
      s.append(" ").append(hpa(lev)).append(" (no");
      for (std::size_t i = 0; i < fields.size(); ++i)
        if (std::find(present[i].begin(), present[i].end(), lev) == present[i].end())
          s.append(" ").append(name_of(fields[i]));
      s.append(")");
    }
    a_.dropped = s;
  }

  // The fallback of a field that no message feeds; false when it has none.
  bool fall_back(const Entry* e, NodeId& out) {
    switch (e->fallback.kind) {
      case Fallback::kNone: return false;
      case Fallback::kFlag: out = constant(kUpstreamFlag); return true;
      case Fallback::kValue: out = constant(e->fallback.value); return true;
      case Fallback::kFromRh: derive_q_ = true; return true;
    }
    return false;
  }

  std::string fallback_note(const Entry* e) const {
    std::string s(name_of(e->field));
    s +=
        ": no message " + describe(is_soil(e->field) ? std::vector<const Entry*>{e} : t_.of(e->field)) + "; ";
    switch (e->fallback.kind) {
      case Fallback::kFlag: return s + "written as the upstream missing flag";
      case Fallback::kFromRh: return s + "derived from rh and t";
      default: {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", static_cast<double>(e->fallback.value));
        return s + "written as the value " + buf;
      }
    }
  }

  void air(Field f) {
    const Entry* e = entry(f);
    const Levels& h = have(e);
    const std::size_t nz = a_.levels.size();
    std::size_t n = f == Field::kQ ? static_cast<std::size_t>(q_levels(static_cast<int32_t>(nz))) : nz;
    auto& out = a_.air[static_cast<std::size_t>(f)];
    out.resize(n);
    std::string name(name_of(f));
    if (h.empty()) {
      if (n == 0) return;
      bool ok = true;
      for (auto& lev : out) ok = fall_back(e, lev);
      if (ok)
        a_.notes.push_back(fallback_note(e));
      else
        missing_.push_back(name + ": no message " + describe(t_.of(f)));
      return;
    }
    // The levels a field lacks first, while interpolation can still read
    // every level it has; then those it has, moved rather than copied.
    std::vector<float> derived;
    for (std::size_t k = 0; k < n; ++k) {
      float p = a_.levels[k];
      if (h.contains(p)) continue;
      if (f == Field::kQ && e->fallback.kind == Fallback::kFromRh) {
        derive_q_level(k, out[k]);
        derived.push_back(p);
        continue;
      }
      switch (o_.fill) {
        case Fill::kError: missing_.push_back(name + " at " + hpa(p) + " " + describe(e)); break;
        case Fill::kFlag:
          out[k] = constant(kUpstreamFlag);
          a_.notes.push_back(name + " at " + hpa(p) + ": no message; written as the upstream missing flag");
          break;
        case Fill::kInterpolate:
          if (auto around = enclosing_levels(h, p)) {
            auto [lower, upper] = *around;
            out[k] =
                add(Node::kInterpolate, logp_weight(lower, upper, p), {message(e, lower), message(e, upper)});
            a_.notes.push_back(name + " at " + hpa(p) + ": no message; interpolated in log pressure");
          } else {
            out[k] = constant(kUpstreamFlag);
            a_.notes.push_back(
                name + " at " + hpa(p) +
                ": no message and no level on both sides; written as the upstream missing flag");
          }
          break;
      }
    }
    if (!derived.empty()) {
      std::string s = name + " at";
      for (float p : derived) s.append(" ").append(hpa(p));
      a_.notes.push_back(s + ": no message; derived from rh and t");
    }
    for (std::size_t k = 0; k < n; ++k)
      if (h.contains(a_.levels[k])) out[k] = message(e, a_.levels[k]);
  }

  NodeId& slot(Field f) {
    return a_.surface[static_cast<std::size_t>(f) - static_cast<std::size_t>(Field::kTopo)];
  }

  void surface(Field f) {
    const Entry* e = entry(f);
    const Levels& h = have(e);
    if (!h.empty()) {
      slot(f) = message(e, h.begin()->first);
    } else if (fall_back(e, slot(f))) {
      a_.notes.push_back(fallback_note(e));
    } else {
      missing_.push_back(std::string(name_of(f)) + ": no message " + describe(t_.of(f)));
    }
  }

  // Source layers averaged weighted by their thickness; a point flagged in
  // any layer stays flagged.
  void soil(Field f) {
    // Each layer from the first of its alternatives that has messages.
    std::vector<const Entry*> layers;
    std::vector<std::string> lacking;
    std::vector<const Entry*> all = t_.of(f);
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (std::any_of(all.begin(), all.begin() + i, [&](const Entry* e) { return same_layer(e, all[i]); }))
        continue;
      std::vector<const Entry*> alternatives;
      for (const Entry* e : all)
        if (same_layer(e, all[i])) alternatives.push_back(e);
      layers.push_back(chosen(alternatives));
      if (have(layers.back()).empty())
        lacking.push_back(std::string(name_of(f)) + ": no message " + describe(alternatives));
    }
    NodeId& out = slot(f);
    if (!lacking.empty()) {
      if (fall_back(layers.front(), out))
        a_.notes.push_back(fallback_note(layers.front()));
      else
        missing_.insert(missing_.end(), lacking.begin(), lacking.end());
      return;
    }
    if (layers.size() == 1) {
      out = message(layers.front(), have(layers.front()).begin()->first);
      return;
    }
    std::vector<NodeId> inputs;
    std::vector<double> weights;
    for (const Entry* e : layers) {
      inputs.push_back(message(e, have(e).begin()->first));
      weights.push_back((*e->layer)[1] - (*e->layer)[0]);
    }
    out = add(Node::kSoilMean, 0, std::move(inputs));
    a_.nodes.back().weights = std::move(weights);
  }

  void derive_q() {
    auto& q = a_.air[static_cast<std::size_t>(Field::kQ)];
    for (std::size_t k = 0; k < q.size(); ++k) derive_q_level(k, q[k]);
  }

  // rh and t are assembled before q.
  void derive_q_level(std::size_t k, NodeId& q) {
    q = add(Node::kFromRh, a_.levels[k], {a_.levels_of(Field::kRh)[k], a_.levels_of(Field::kT)[k]});
  }

  const Table& t_;
  const Collected& c_;
  const LevelOptions& o_;
  Assembled a_;
  std::vector<std::string> missing_;
  bool derive_q_ = false;
  std::map<std::pair<std::size_t, float>, NodeId> messages_;
};

}  // namespace

Assembled assemble(const Table& table, const Collected& c, const LevelOptions& opt) {
  return Assembler(table, c, opt).run();
}

}  // namespace i2m::grib
