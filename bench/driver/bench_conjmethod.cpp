// Cost of the reconstruction: CONJMETHOD on the bundled example's grid and data (8 updates of the combined
// kind, each two direct solves and two conjugate solves), and the whole example run from Input.ini to the
// end lines.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/FatalError.hpp"
#include "base/MDCMN.hpp"
#include "base/Units.hpp"
#include "driver/Main.hpp"
#include "inversion/ConjMethod.hpp"
#include "model/Func.hpp"
#include "model/Smoothers.hpp"
#include "model/Stations.hpp"
#include "solvers/DaIP.hpp"

namespace fs = std::filesystem;
using tsu::Bounds;

namespace {

// A scratch folder that is the working directory while the object lives, with stdout sent to /dev/null.
class QuietScratch {
 public:
  // mkdtemp replaces the trailing X characters of templ in place and returns null on failure,
  // which ends the process.
  QuietScratch() {
    std::string templ = (fs::temp_directory_path() / "tsu-bench-XXXXXX").string();
    if (!::mkdtemp(templ.data())) std::abort();
    dir_ = templ;
    old_ = fs::current_path();
    fs::current_path(dir_);
    // Flushing before the swap sends output already buffered to the real standard output, not to
    // /dev/null.
    std::fflush(stdout);
    // A duplicate of descriptor 1 is kept so the destructor can put the original standard output
    // back.
    saved_ = ::dup(1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::close(null);
  }
  // Undoes the constructor in reverse: flush what went to /dev/null, restore descriptor 1, leave
  // the folder, then remove it. Leaving comes first because the folder is still the working
  // directory until then. Removal errors are caught in ec, not thrown.
  ~QuietScratch() {
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_, old_;
  int saved_ = -1;
};

// The example's settings in model units, its depth (FUNBATH from 3 to 5 km) and data without noise.
struct ExampleSetUp {
  MDCMN::Shared G;
  tsu::Field2D Q0{"Q_APPROX"};

  ExampleSetUp() {
    G.LX = G.LY = 15.0;
    G.TMAX = 9.0;
    G.DX = G.DY = 0.06;
    G.NX = static_cast<std::int32_t>(tsu::units::nodeQuotient(G.LX, G.DX));
    G.NY = static_cast<std::int32_t>(tsu::units::nodeQuotient(G.LY, G.DY));
    G.RWIN = 0.18;
    G.MX = tsu::units::windowSize(tsu::units::windowQuotient(G.RWIN, G.DX));
    G.MY = tsu::units::windowSize(tsu::units::windowQuotient(G.RWIN, G.DY));
    G.XMAX = G.LX;
    G.YMAX = G.LY;
    const Bounds bx{0, G.NX}, by{0, G.NY};
    G.BATH.allocate(bx, by);
    G.C.allocate(bx, by);
    MFUNC::FUNBATH(G.LX, G.LY, G.NX, G.NY, 0.3, 0.5, G.BATH);
    // Each value below comes from one above it: ZMAX from the depth, C from the depth, TAU from
    // the largest C, and NT from TAU, so the order of these lines matters.
    G.ZMAX = tsu::maxOf(G.BATH);
    MFUNC::VELOCITYC(G.NX, G.NY, G.BATH, G.C);
    const double cmax = tsu::maxOf(G.C);
    G.TAU = tsu::units::timeStep(G.DX, G.DY, cmax);
    G.NT = static_cast<std::int32_t>(tsu::units::levelQuotient(G.TMAX, G.TAU));

    G.SRC_WIDTH_UP = G.SRC_WIDTH_DOWN = 2.0;
    G.SRC_Y_SOUTH = G.SRC_Y_NORTH = 2.5;
    G.APP_WIDTH_UP = G.APP_WIDTH_DOWN = 2.5;
    G.Q_EXACT.allocate(bx, by);
    Q0.allocate(bx, by);
    // The exact source uses amplitudes 0.0002 and 0.0001 and is then smoothed. The starting guess
    // Q0 uses half those amplitudes, the approximation widths and 3.0 where the source has 2.5,
    // and is not smoothed.
    MFUNC::FUNCINIT(G.LX, G.LY, G.NX, G.NY, G.ZMAX, 0.0002, 0.0001, G.SRC_WIDTH_UP, G.SRC_WIDTH_DOWN, G.SRC_Y_SOUTH,
                    G.SRC_Y_NORTH, 1.0, G.Q_EXACT);
    MFUNC::SMOOTHSREDNIY(G.NX, G.NY, G.Q_EXACT);
    MFUNC::FUNCINIT(G.LX, G.LY, G.NX, G.NY, G.ZMAX, 0.0001, 0.00005, G.APP_WIDTH_UP, G.APP_WIDTH_DOWN, 3.0, 3.0, 1.0,
                    Q0);

    G.NS = 6;
    G.FCOORD.allocate(Bounds{1, G.NS}, Bounds{1, 2});
    MFUNC::GETDART(10.0, 3.0, 12.5, 12.0, G.NS, G.FCOORD);
    G.X1 = G.Y1 = 3.0;
    G.X2 = G.Y2 = 12.0;
    G.F_EXACT.allocate(Bounds{0, G.NT}, Bounds{1, G.NS});
    G.FREAL.allocate(Bounds{0, G.NT}, Bounds{1, G.NS});
    G.ETA.allocate(Bounds{0, G.MX}, Bounds{0, G.MY}, Bounds{0, G.NT}, Bounds{1, G.NS});
    G.ETAT_DIRICHLET.allocate(bx, by);
    // A direct solve from the exact source gives the noise-free station records F_EXACT and the
    // field ETAT_DIRICHLET, whose copy becomes the Dirichlet observations.
    MDAIP::SOLVEDIRPR(G, G.DX, G.DY, G.TAU, G.NX, G.NY, G.NT, G.NS, G.RWIN, G.C, G.ZMAX, G.Q_EXACT, G.FCOORD, G.MX,
                      G.MY, G.ETA, G.X1, G.Y1, G.X2, G.Y2, G.ETAT_DIRICHLET, G.F_EXACT);
    G.F_EXACT_DIRICHLET = G.ETAT_DIRICHLET;
  }
};

void BM_ConjMethodExample(benchmark::State& state) {
  ExampleSetUp e;
  MDCMN::Shared& G = e.G;
  const std::int32_t MAXITER = 8;
  tsu::Field2D Q("Q_");
  // Created after the set-up, so only the output and files of the timed loop go to /dev/null and
  // the scratch folder.
  QuietScratch scratch;
  for (auto _ : state) {
    // Restoring the starting guess is left out of the timing, and every iteration starts
    // CONJMETHOD from the same Q0.
    state.PauseTiming();
    Q = e.Q0;
    state.ResumeTiming();
    MGRADMETHOD::CONJMETHOD(G, G.DX, G.DY, G.TAU, G.NX, G.NY, G.NT, G.NS, G.C, G.ZMAX, 1, 1, 1, G.FCOORD, G.F_EXACT,
                            G.X1, G.Y1, G.X2, G.Y2, G.F_EXACT_DIRICHLET, G.RWIN, G.MX, G.MY, G.ETA,
                            G.ETAT_DIRICHLET, G.FREAL, MAXITER, G.Q_EXACT, G.APP_WIDTH_UP, G.APP_WIDTH_DOWN, Q);
    benchmark::DoNotOptimize(Q.data());
  }
  // Node updates of the wave solves: per update two direct and two conjugate solves, plus the first
  // direct solve.
  const double solves = 1.0 + 4.0 * MAXITER;
  // With MAXITER = 8 there are 33 solves, so the counter is 33*(NX+1)*(NY+1)*(NT-1) node updates
  // per iteration. kIsRate divides that total by the elapsed time.
  state.counters["solver_node_updates_per_s"] = benchmark::Counter(
      solves * (G.NX + 1.0) * (G.NY + 1.0) * (G.NT - 1.0) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  state.counters["NT"] = G.NT;
}
// Two fixed iterations in seconds, timed by wall clock rather than CPU time.
BENCHMARK(BM_ConjMethodExample)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

void BM_ExampleRun(benchmark::State& state) {
  // TSU_SOURCE_DIR comes from the build. The run needs the example's settings and its depth grid.
  const fs::path example = fs::path(TSU_SOURCE_DIR) / "examples" / "default";
  if (!fs::exists(example / "Model_Bath.dat")) {
    state.SkipWithError("examples/default/Model_Bath.dat is missing");
    return;
  }
  QuietScratch scratch;
  for (auto _ : state) {
    state.PauseTiming();
    // Both inputs are copied fresh before each run, overwriting the previous iteration's copies,
    // outside the timing.
    for (const char* f : {"Input.ini", "Model_Bath.dat"})
      fs::copy_file(example / f, scratch.dir() / f, fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    // A FatalError from MAIN ends this benchmark with its message instead of ending the process.
    try {
      MDCMN::Shared G;
      tsu::MAIN(G);
    } catch (const tsu::FatalError& e) {
      state.SkipWithError(e.what());
      return;
    }
  }
}
BENCHMARK(BM_ExampleRun)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

}  // namespace
