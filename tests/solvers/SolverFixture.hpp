#pragma once
// Small wave problems for the solver tests: a non-uniform speed, a surface that varies along the
// edges, stations whose windows overlap and touch the grid edge, a rectangle reaching past the grid.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "base/Array.hpp"
#include "base/MDCMN.hpp"
#include "base/Units.hpp"

namespace fixture {

using tsu::Bounds;

struct Problem {
  MDCMN::Shared G;  // XMIN = YMIN = 0
  int NX = 0, NY = 0, NT = 0, NS = 0, MX = 4, MY = 4;
  double DX = 0.05, DY = 0.04, TAU = 0, ZMAX = 0;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  tsu::Field2D C{"C"}, Q{"Q"};
  tsu::StationCoords XY{"XY"};

  // Outputs of a direct solve, shaped for this problem.
  tsu::StationWindows ETA{"ETA"};
  tsu::Field2D ETAT{"ETAT_DIRICHLET"};
  tsu::StationSeries FS{"FS"};
  void shapeOutputs() {
    ETA.allocate(Bounds{0, MX}, Bounds{0, MY}, Bounds{0, NT}, Bounds{1, NS});
    ETAT.allocate(Bounds{0, NX}, Bounds{0, NY});
    FS.allocate(Bounds{0, NT}, Bounds{1, NS});
  }
  double x(double i) const { return i * DX; }
  double y(double j) const { return j * DY; }
};

// Station k sits a little inside the node (IX, IY), so that its cell is that node.
inline void placeStations(Problem& p, const std::vector<std::pair<int, int>>& cells) {
  p.NS = static_cast<int>(cells.size());
  p.XY.allocate(Bounds{1, p.NS}, Bounds{1, 2});
  for (int k = 1; k <= p.NS; ++k) {
    p.XY(k, 1) = p.x(cells[k - 1].first + 0.4);
    p.XY(k, 2) = p.y(cells[k - 1].second + 0.4);
  }
  p.shapeOutputs();
}

// `wavy` puts a small ripple on every node, edges included, besides the central bump.
inline Problem makeProblem(int NX, int NY, int NT, bool wavy = true) {
  Problem p;
  p.NX = NX;
  p.NY = NY;
  p.NT = NT;
  p.C.allocate(Bounds{0, NX}, Bounds{0, NY});
  p.Q.allocate(Bounds{0, NX}, Bounds{0, NY});
  double cmax = 0;
  for (int j = 0; j <= NY; ++j)
    for (int i = 0; i <= NX; ++i) {
      const double depth = 0.3 + 0.2 * i / (NX > 0 ? NX : 1) + 0.05 * std::sin(3.0 * j / (NY > 0 ? NY : 1));
      p.ZMAX = std::max(p.ZMAX, depth);
      p.C(i, j) = std::sqrt(9.81 * depth);
      cmax = std::max(cmax, p.C(i, j));
    }
  p.TAU = tsu::units::timeStep(p.DX, p.DY, cmax);
  for (int j = 0; j <= NY; ++j)
    for (int i = 0; i <= NX; ++i) {
      const double di = i - 0.45 * NX, dj = j - 0.55 * NY;
      double q = p.ZMAX + 0.01 * std::exp(-(di * di + dj * dj) / 6.0);
      if (wavy) q += 0.001 * (std::cos(0.7 * i) + std::sin(0.5 * j + 0.3));
      p.Q(i, j) = q;
    }
  p.X1 = p.x(3.5);
  p.Y1 = p.y(-2.0);
  p.X2 = p.x(NX + 5.0);
  p.Y2 = p.y(0.6 * NY);
  placeStations(p, {});
  return p;
}

template <class A>
bool sameBits(const A& a, const A& b) {
  if (a.size() != b.size()) return false;
  return a.size() == 0 || std::memcmp(a.data(), b.data(), sizeof(double) * static_cast<std::size_t>(a.size())) == 0;
}

}  // namespace fixture
