// The three singular-value studies on the bundled example's sizes (250 by 250 nodes, about 590 levels,
// 6 stations, K = 0, 1, 3) and on a larger grid (NX = 400, NT = 1500, NS = 8).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "base/MDCMN.hpp"
#include "base/Units.hpp"
#include "inversion/GetMatrix.hpp"
#include "model/Func.hpp"

namespace {

using tsu::Bounds;

struct Case {
  double LX, TMAX;
  std::int32_t NX, NT, NS, MDIR;
  tsu::Profile1D C1D{"C1D"};
  tsu::StationCoords FCOORD{"FCOORD"};
  tsu::IntArray1 K_IND{"K_IND"};
};

// The example's depth (FUNBATH with H1 = 0.3, H2 = 0.5), its wave speed along row 0, its time step and
// its station line; the larger case keeps the depth profile and the Courant number on a longer grid.
Case makeCase(std::int32_t NX, double DX, std::int32_t NT, std::int32_t NS, double tmaxOrZero) {
  Case c;
  c.NX = NX;
  c.LX = NX * DX;
  tsu::Field2D bath("BATH", Bounds{0, NX}, Bounds{0, 2}), speed("C", Bounds{0, NX}, Bounds{0, 2});
  MFUNC::FUNBATH(c.LX, c.LX, NX, 2, 0.3, 0.5, bath);
  MFUNC::VELOCITYC(NX, 2, bath, speed);
  c.C1D.allocate(Bounds{0, NX});
  double cmax = 0;
  for (std::int32_t i = 0; i <= NX; ++i) {
    c.C1D(i) = speed(i, 0);
    cmax = std::fmax(cmax, c.C1D(i));
  }
  const double TAU = tsu::units::timeStep(DX, DX, cmax);
  c.TMAX = tmaxOrZero > 0 ? tmaxOrZero : NT * TAU;
  c.NT = tmaxOrZero > 0 ? static_cast<std::int32_t>(tsu::units::levelQuotient(c.TMAX, TAU)) : NT;
  c.NS = NS;
  // Stations from 2/3 to 5/6 of the domain, the final-time rows over 3/5 of it.
  const double x1 = c.LX * (2.0 / 3.0), x2 = c.LX * (5.0 / 6.0);
  c.FCOORD.allocate(Bounds{1, NS}, Bounds{1, 2});
  for (std::int32_t k = 1; k <= NS; ++k) c.FCOORD(k, 1) = x1 + (x2 - x1) / NS * k;
  c.MDIR = static_cast<std::int32_t>(0.6 * NX);
  c.K_IND.allocate(Bounds{1, 3});
  c.K_IND(1) = 0;
  c.K_IND(2) = 1;
  c.K_IND(3) = 3;
  return c;
}

Case& example() {
  static Case c = makeCase(250, 0.06, 0, 6, 9.0);
  return c;
}
Case& large() {
  static Case c = makeCase(400, 0.06, 1500, 8, 0.0);
  return c;
}

void Study(benchmark::State& state, MGETA::Study study, Case& (*pick)()) {
  Case& c = pick();
  MDCMN::Shared G;
  for (auto _ : state) {
    tsu::SingularValueTable S("SV");
    switch (study) {
      case MGETA::Study::DART:
        MGETA::SVDMATRIX(G, c.LX, c.TMAX, c.NX, c.NT, c.C1D, 3, c.K_IND, c.NS, c.FCOORD, G.NSV, S);
        break;
      case MGETA::Study::DIRICHLET:
        MGETA::SVDMATRIX_DIRICHLET(G, c.LX, c.TMAX, c.NX, c.NT, c.C1D, 3, c.MDIR, c.K_IND, G.NSV, S);
        break;
      case MGETA::Study::COMMON:
        MGETA::SVDMATRIX_COMMON(G, c.LX, c.TMAX, c.NX, c.NT, c.C1D, 3, c.MDIR, c.K_IND, c.NS, c.FCOORD, G.NSV, S);
        break;
    }
    benchmark::DoNotOptimize(S.data());
  }
  state.counters["NT"] = c.NT;
}

// The three studies in a run's order with every flag set, as MAIN calls them.
void Run(benchmark::State& state, Case& (*pick)()) {
  Case& c = pick();
  MDCMN::Shared G;
  G.DART_FLAG = G.DIRICHLET_FLAG = G.COMMON_FLAG = 1;
  for (auto _ : state) {
    tsu::SingularValueTable SD("SV_DART"), SR("SV_DIR"), SC("SV_COMMON");
    MGETA::SVDMATRIX(G, c.LX, c.TMAX, c.NX, c.NT, c.C1D, 3, c.K_IND, c.NS, c.FCOORD, G.NSV, SD);
    MGETA::SVDMATRIX_DIRICHLET(G, c.LX, c.TMAX, c.NX, c.NT, c.C1D, 3, c.MDIR, c.K_IND, G.NSV, SR);
    MGETA::SVDMATRIX_COMMON(G, c.LX, c.TMAX, c.NX, c.NT, c.C1D, 3, c.MDIR, c.K_IND, c.NS, c.FCOORD, G.NSV, SC);
    benchmark::DoNotOptimize(SC.data());
  }
  state.counters["NT"] = c.NT;
}

BENCHMARK_CAPTURE(Study, dart_example, MGETA::Study::DART, example)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Study, dirichlet_example, MGETA::Study::DIRICHLET, example)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Study, common_example, MGETA::Study::COMMON, example)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Run, all_flags_example, example)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Study, dart_nx400_nt1500_ns8, MGETA::Study::DART, large)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Study, dirichlet_nx400_nt1500_ns8, MGETA::Study::DIRICHLET, large)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Study, common_nx400_nt1500_ns8, MGETA::Study::COMMON, large)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Run, all_flags_nx400_nt1500_ns8, large)->Unit(benchmark::kMillisecond);

}  // namespace
