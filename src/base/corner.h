// The process corners every curve is simulated at (typical, minimum,
// maximum), in the order the jobs of a curve run them, and a small holder
// of one value per corner.
#pragma once

#include <array>
#include <cstddef>

namespace tarsel {

enum class corner : int { typ = 0, min = 1, max = 2 };

// The corners in run order.
inline constexpr std::array<corner, 3> kCorners{corner::typ, corner::min, corner::max};

// 0 typ, 1 min, 2 max: the index of the corner's value in a per_corner.
constexpr std::size_t cornerindex(corner c) { return static_cast<std::size_t>(c); }

// The column of a corner in a table row whose column 0 is the voltage or
// the time: 1 typ, 2 min, 3 max.
constexpr int cornercolumn(corner c) { return static_cast<int>(c) + 1; }

// One value for each corner.
template <class T>
struct per_corner {
  std::array<T, 3> values{};
  T& operator[](corner c) { return values[cornerindex(c)]; }
  const T& operator[](corner c) const { return values[cornerindex(c)]; }
};

}  // namespace tarsel
