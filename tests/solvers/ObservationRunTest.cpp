#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/Units.hpp"
#include "io/RecordGNU.hpp"
#include "model/Func.hpp"
#include "model/Norms.hpp"
#include "model/Smoothers.hpp"
#include "solvers/DaIP.hpp"
#include "support/TestSupport.hpp"

using namespace tsu::test;
using tsu::Bounds;
using tsu::Field2D;
using tsu::units::toModel;
using tsu::units::Unit;

namespace {

// 60 km by 100 km with 2 km steps (NX = 30, NY = 50), 300 s, three stations from (40, 20) to
// (50, 80) km, the rectangle 10..50 km by 10..90 km, 3 % noise.
constexpr int NX = 30, NY = 50;

InputIni settings(int dart, int dirichlet, int common) {
  return InputIni::small().set("NOISE_PCT", 3).setDataFlags(dart, dirichlet, common);
}

// Depths in km rising to the north-east, so that the speed varies and ZMAX is the corner's.
double depthKm(int i, int j) { return 3.0 + 0.02 * i + 0.01 * j; }

std::string bathymetry() {
  std::string s;
  for (int i = 0; i <= NX; ++i) {
    for (int j = 0; j <= NY; ++j) s += "0 0 " + std::to_string(depthKm(i, j)) + "\n";
    s += "\n";
  }
  return s;
}

// The two observation files, made by the procedures directly with the settings in model units.
struct Expected {
  std::string dart, dirichlet;
};
Expected expectedFiles() {
  TempDir d;
  MDCMN::Shared G;
  G.LX = toModel(60, Unit::Km), G.LY = toModel(100, Unit::Km), G.XMAX = G.LX, G.YMAX = G.LY;
  const double DX = toModel(2000, Unit::M), DY = toModel(2000, Unit::M);
  Field2D bath("BATH", Bounds{0, NX}, Bounds{0, NY}), c("C", Bounds{0, NX}, Bounds{0, NY});
  for (int j = 0; j <= NY; ++j)
    for (int i = 0; i <= NX; ++i) bath(i, j) = tsu::units::depthToModel(std::stod(std::to_string(depthKm(i, j))));
  const double ZMAX = *std::max_element(bath.data(), bath.data() + bath.size());
  MFUNC::VELOCITYC(NX, NY, bath, c);
  const double cmax = *std::max_element(c.data(), c.data() + c.size());
  const double TAU = tsu::units::timeStep(DX, DY, cmax);
  const int NT = static_cast<int>(tsu::units::levelQuotient(toModel(300, Unit::S), TAU));
  const int MX = tsu::units::windowSize(tsu::units::windowQuotient(toModel(2000, Unit::M), DX)), MY = MX;

  Field2D q("Q_EXACT", Bounds{0, NX}, Bounds{0, NY}), approx("Q_APPROX", Bounds{0, NX}, Bounds{0, NY});
  smallExactSurface(NX, NY, ZMAX, q);
  MFUNC::SMOOTHSREDNIY(NX, NY, q);
  tsu::StationCoords xy("FCOORD", Bounds{1, 3}, Bounds{1, 2});
  smallStations(xy);
  tsu::StationWindows eta("ETA", Bounds{0, MX}, Bounds{0, MY}, Bounds{0, NT}, Bounds{1, 3});
  Field2D etat("ETAT_DIRICHLET", Bounds{0, NX}, Bounds{0, NY}), noisy("F_EXACT_DIRICHLET", Bounds{0, NX}, Bounds{0, NY});
  tsu::StationSeries f("F_EXACT", Bounds{0, NT}, Bounds{1, 3});
  MDAIP::SOLVEDIRPR(G, DX, DY, TAU, NX, NY, NT, 3, 0.0, c, ZMAX, q, xy, MX, MY, eta, toModel(10, Unit::Km),
                    toModel(10, Unit::Km), toModel(50, Unit::Km), toModel(90, Unit::Km), etat, f);

  // Station noise: 3 % of the largest recorded value (rest level included) times sin(n * TAU), on
  // the samples that differ from ZMAX.
  for (int k = 1; k <= 3; ++k) {
    double M = -1e300;
    for (int n = 0; n <= NT; ++n) M = std::max(M, f(n, k));
    for (int n = 0; n <= NT; ++n)
      if (f(n, k) != ZMAX) f(n, k) = ((f(n, k) - ZMAX) + ((3.0 * M) * std::sin(n * TAU)) / 100.0) + ZMAX;
  }
  MGNU::RECORDGNU2DFILEPACK(5, d.file("dart"), 300, f, NT, 3);

  // Final-time noise: 3 % of NORM(ETAT_DIRICHLET, Q_APPROX) times sin(j * DY), the same along a row.
  smallApproximation(NX, NY, ZMAX, approx);
  const double scale = MFUNC::NORM(NX, NY, DX, DY, etat, approx);
  for (int j = 0; j <= NY; ++j)
    for (int i = 0; i <= NX; ++i) noisy(i, j) = etat(i, j) + ((3.0 * scale) * std::sin(j * DY)) / 100.0;
  std::int32_t ierr = 0;
  MGNU::RECORDGNUFILERESIZEQ(G, 6, d.file("dirichlet"), 300, ierr, 2.45, 4.5, noisy, ZMAX, NX, NY);
  return {readFile(d.file("dart")), readFile(d.file("dirichlet"))};
}

RunResult run(const InputIni& s, TempDir& dir) {
  return runExperiment(dir, s, bathymetry());
}

}  // namespace

TEST(ObservationRun, WritesTheNoisyStationAndFinalTimeData) {
  const Expected e = expectedFiles();
  TempDir dir;
  const RunResult r = run(settings(1, 1, 0), dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(dir.file("Model_f_DART.dat")), e.dart);
  EXPECT_EQ(readFile(dir.file("Model_f_Dirichlet.dat")), e.dirichlet);
  const auto out = crlfLines(r.out);
  const auto dart = std::find(out.begin(), out.end(), " f for DART");
  ASSERT_NE(dart, out.end());
  EXPECT_EQ(*(dart + 1), " f for Dirichlet");

  // One record per level, the level then a g15.8 field per station; no wave has reached the
  // third station at level 1 yet, so that sample is the rest level without noise.
  const auto rows = crlfLines(e.dart);
  ASSERT_GT(rows.size(), 40u);
  EXPECT_EQ(rows[1].size(), 60u);
  EXPECT_EQ(rows[1].substr(0, 15), "              1");
  EXPECT_EQ(rows[1].substr(45), " 0.41000000    ");  // ZMAX = 4.1 km
}

TEST(ObservationRun, TheFlagsChooseTheNoiseSteps) {
  const struct {
    int dart, dirichlet, common;
    bool stations, finalTime;
  } cases[] = {{0, 0, 1, true, true}, {0, 1, 0, false, true}, {1, 0, 0, true, false}, {0, 0, 0, false, false},
               {2, 2, 2, false, false}};
  for (const auto& c : cases) {
    TempDir dir;
    const RunResult r = run(settings(c.dart, c.dirichlet, c.common), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fileExists(dir.file("Model_f_DART.dat")), c.stations) << c.dart << c.dirichlet << c.common;
    EXPECT_EQ(r.out.find(" f for DART\r\n") != std::string::npos, c.stations);
    EXPECT_EQ(fileExists(dir.file("Model_f_Dirichlet.dat")), c.finalTime);
    EXPECT_EQ(r.out.find(" f for Dirichlet\r\n") != std::string::npos, c.finalTime);
  }
}

// The final-time data file is guarded by IERR1 (the status of "Model_InitSurf.dat") although its
// own open status goes to IERR2: a folder in the way of the first file skips it, one in the way of
// "Model_InitSurf_approx.dat" does not.
TEST(ObservationRun, TheFinalTimeFileFollowsTheFirstStatusChain) {
  for (const char* blocked : {"Model_InitSurf.dat", "Model_InitSurf_approx.dat"}) {
    TempDir dir;
    ASSERT_TRUE(std::filesystem::create_directory(dir.file(blocked)));
    const RunResult r = run(settings(1, 1, 0), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fileExists(dir.file("Model_f_Dirichlet.dat")), std::string(blocked) != "Model_InitSurf.dat") << blocked;
    EXPECT_NE(r.out.find(" f for Dirichlet\r\n"), std::string::npos);
  }
}
