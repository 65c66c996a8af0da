// The wave solvers on square grids of 101^2, 501^2 and 1001^2 nodes, NT = 200, beside the direct
// problem in its literal form (levels shifted node by node, four divisions per interior node). The
// rate counts (NX+1)*(NY+1)*(NT-1) node updates per second of the solver call alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

#include "base/MDCMN.hpp"
#include "base/Units.hpp"
#include "model/Func.hpp"
#include "solvers/DaIP.hpp"
#include "solvers/LiteralSolvers.hpp"

namespace {

using tsu::Bounds;

// One grid's inputs, reference records and solver workspace, shared by the four benchmarks through
// setup().
struct Setup {
  MDCMN::Shared G;
  // N is the last node index, so 101 nodes give N = 100 and a side of L = 100*0.06 = 6.0.
  int N = 0, NT = 200, NS = 6, MX = 6, MY = 6;
  double DX = 0.06, DY = 0.06, TAU = 0, ZMAX = 0, X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  tsu::Field2D C{"C"}, Q{"Q"}, ETAT{"ETAT_DIRICHLET"}, OBS{"F_EXACT_DIRICHLET"};
  tsu::StationCoords XY{"FCOORD"};
  tsu::StationWindows ETA{"ETA"}, ETA0{"ETA"};
  tsu::StationSeries FS{"FS"}, F{"F_EXACT"};
  tsu::AdjointField PSI{"PSI"};
  MDAIP::Workspace W;

  explicit Setup(int nodes) : N(nodes - 1) {
    const Bounds b{0, N};
    const double L = N * DX;
    tsu::Field2D bath("BATH", b, b);
    MFUNC::FUNBATH(L, L, N, N, 0.3, 0.5, bath);
    C.allocate(b, b);
    MFUNC::VELOCITYC(N, N, bath, C);
    ZMAX = *std::max_element(bath.data(), bath.data() + bath.size());
    const double cmax = *std::max_element(C.data(), C.data() + C.size());
    TAU = tsu::units::timeStep(DX, DY, cmax);
    // The example's exact source (LX = 15 model units) scaled to this domain.
    const double s = L / 15.0;
    Q.allocate(b, b);
    MFUNC::FUNCINIT(L, L, N, N, ZMAX, 0.0002, 0.0001, 2.0 * s, 2.0 * s, 2.5 * s, 2.5 * s, 1.0 * s, Q);
    XY.allocate(Bounds{1, NS}, Bounds{1, 2});
    for (int k = 1; k <= NS; ++k) {
      // For k = 1 to 6, stations run from 0.65L to 0.90L in x and from 0.27L to 0.87L in y.
      XY(k, 1) = L * (0.60 + 0.05 * k);
      XY(k, 2) = L * (0.15 + 0.12 * k);
    }
    X1 = Y1 = 0.25 * L;
    X2 = Y2 = 0.75 * L;
    ETA.allocate(Bounds{0, MX}, Bounds{0, MY}, Bounds{0, NT}, Bounds{1, NS});
    ETAT.allocate(b, b);
    FS.allocate(Bounds{0, NT}, Bounds{1, NS});
    PSI.allocate(b, b, Bounds{0, 2});
    // Observations: the records of a slightly different surface.
    tsu::Field2D q2 = Q;
    // Each node's offset from ZMAX is scaled by 0.8, so ZMAX + 0.0001 becomes ZMAX + 0.00008.
    for (std::ptrdiff_t m = 0; m < q2.size(); ++m) q2.data()[m] = ZMAX + 0.8 * (Q.data()[m] - ZMAX);
    // The records of q2 are copied into F and OBS before the solve of Q overwrites FS and ETAT.
    // ETA0 keeps the windows of the Q solve.
    direct(q2);
    F = FS;
    OBS = ETAT;
    direct(Q);
    ETA0 = ETA;
  }
  // Passes 0.0 where the example's run passes RWIN.
  void direct(const tsu::Field2D& q) {
    MDAIP::SOLVEDIRPR(G, DX, DY, TAU, N, N, NT, NS, 0.0, C, ZMAX, q, XY, MX, MY, ETA, X1, Y1, X2, Y2, ETAT, FS, W);
  }
  // For 101 nodes and NT = 200: 101*101*199 = 2029999 updates.
  double updates() const { return double(N + 1) * double(N + 1) * double(NT - 1); }
};

// One cached Setup, rebuilt only when the node count changes. The reset frees the old grid before
// the new one is built, so only one is held at a time.
Setup& setup(int nodes) {
  static std::unique_ptr<Setup> s;
  if (!s || s->N != nodes - 1) {
    s.reset();
    s = std::make_unique<Setup>(nodes);
  }
  return *s;
}

// The iteration-invariant rate multiplies by the iteration count and divides by the time, giving
// millions of node updates per second.
void rate(benchmark::State& state, double updates) {
  state.counters["Mupd/s"] =
      benchmark::Counter(updates * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SOLVEDIRPR(benchmark::State& state) {
  Setup& s = setup(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    s.direct(s.Q);
    benchmark::DoNotOptimize(s.ETAT.data());
  }
  rate(state, s.updates());
}

void BM_SOLVEDIRPR_literal(benchmark::State& state) {
  Setup& s = setup(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    literal::SOLVEDIRPR(0, 0, s.DX, s.DY, s.TAU, s.N, s.N, s.NT, s.NS, s.C, s.ZMAX, s.Q, s.XY, s.MX, s.MY, s.ETA, s.X1,
                        s.Y1, s.X2, s.Y2, s.ETAT, s.FS);
    benchmark::DoNotOptimize(s.ETAT.data());
  }
  rate(state, s.updates());
}

void BM_SOLVECONJPR(benchmark::State& state) {
  Setup& s = setup(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    s.ETA = s.ETA0;  // the call consumes the windows of the direct solve
    state.ResumeTiming();
    MDAIP::SOLVECONJPR(s.G, s.DX, s.DY, s.TAU, s.N, s.N, s.NT, s.NS, s.C, s.ZMAX, s.F, s.XY, s.MX, s.MY, s.ETA, s.PSI,
                       s.W);
    benchmark::DoNotOptimize(s.PSI.data());
  }
  rate(state, s.updates());
}

void BM_SOLVECONJPR4DIRICHLET(benchmark::State& state) {
  Setup& s = setup(static_cast<int>(state.range(0)));
  // ETAT is refreshed by the workspace solver, because the literal benchmark on the same cached
  // setup also writes it.
  s.direct(s.Q);
  for (auto _ : state) {
    MDAIP::SOLVECONJPR4DIRICHLET(s.G, s.DX, s.DY, s.TAU, s.N, s.N, s.NT, s.C, s.ZMAX, s.X1, s.Y1, s.X2, s.Y2, s.OBS,
                                 s.ETAT, s.PSI, s.W);
    benchmark::DoNotOptimize(s.PSI.data());
  }
  rate(state, s.updates());
}

// Appended to each registration below: the three node counts, milliseconds and wall-clock timing.
#define GRIDS ->Arg(101)->Arg(501)->Arg(1001)->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_SOLVEDIRPR) GRIDS;
BENCHMARK(BM_SOLVEDIRPR_literal) GRIDS;
BENCHMARK(BM_SOLVECONJPR) GRIDS;
BENCHMARK(BM_SOLVECONJPR4DIRICHLET) GRIDS;

}  // namespace
