// Puts the collected GRIB fields together into what the input field file
// holds: the chosen levels, every 3D field on them, the surface fields and
// the two soil layer pairs, with the fills and fallbacks the user allows.
// This is decided from the message headers alone; the values follow.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "grib2input/read/field_plan.h"
#include "grib2input/read/grib_source.h"
#include "grib2input/read/levels.h"
#include "grib2input/read/table.h"

namespace i2m::grib {

// What a level that a 3D field lacks becomes.
enum class Fill {
  kError,        // reported, the run fails
  kFlag,         // the upstream missing flag
  kInterpolate,  // linear in ln p between its neighbours; the flag outside them
};

struct LevelOptions {
  LevelChoice choice = LevelChoice::kCommon;
  std::vector<float> list;  // for LevelChoice::kList
  Fill fill = Fill::kError;
};

struct Assembled {
  std::size_t nxy = 0;        // points of one field
  std::vector<float> levels;  // hPa, bottom up
  std::vector<Node> nodes;    // every field the case needs, inputs first
  // 3D fields by Field (u … q), one field per level; q holds only the lowest
  // nz − 5 levels, the only ones the format carries.
  std::array<std::vector<NodeId>, 6> air;
  // Surface and soil fields by Field (topo … soilm34).
  std::array<NodeId, 8> surface{};
  NodeId unused = 0;               // the flag, for the records no program reads
  std::vector<std::string> notes;  // every fill and fallback used
  std::string dropped;             // the levels --levels common leaves out, if any
  // The pressure levels (hPa, bottom up) that each 3D field but q has
  // messages on, for the fields that have any.
  std::vector<std::pair<Field, std::vector<float>>> present;

  const std::vector<NodeId>& levels_of(Field f) const { return air[static_cast<std::size_t>(f)]; }
  NodeId field(Field f) const {
    return surface[static_cast<std::size_t>(f) - static_cast<std::size_t>(Field::kTopo)];
  }
};

// Throws InputError listing, all at once, every field, level and layer that
// the table asks for and neither the files nor a fill or fallback provide.
// A q entry with the from-rh fallback also derives the levels that its
// messages lack.
Assembled assemble(const Table& table, const Collected& c, const LevelOptions& opt);

}  // namespace i2m::grib
