#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/FatalError.hpp"
#include "base/Records.hpp"
#include "model/TestSource.hpp"
#include "solvers/Studies.hpp"
#include "support/TestSupport.hpp"

using tsu::Bounds;
using tsu::test::crlfLines;
using tsu::test::InDir;
using tsu::test::readFile;
using tsu::test::TempDir;

namespace {

const std::string ZERO = "  0.000000000000000E+000";

// One call of the noise-level study in a scratch folder, with speed 1 everywhere.
struct NoiseStudy {
  double LX = 4, LY = 4, DX = 0.1, DY = 0.1, TAU = 0.05;
  std::int32_t NX = 40, NY = 40, NT = 4, MX = 2, MY = 2, NMODES = 3;
  double AMP = 1, R0 = 1;
  std::vector<std::pair<double, double>> stations;
  // Results.
  double NOISE = -1;
  std::vector<std::string> console;
  TempDir dir;

  void run() {
    MDCMN::Shared G;
    const auto NS = static_cast<std::int32_t>(stations.size());
    tsu::Field2D C("C", Bounds{0, NX}, Bounds{0, NY}), ETAT("ETAT_DIRICHLET", Bounds{0, NX}, Bounds{0, NY});
    C.fill(1.0);
    tsu::StationCoords XY("XY", Bounds{1, NS}, Bounds{1, 2});
    for (std::int32_t k = 1; k <= NS; ++k) XY(k, 1) = stations[k - 1].first, XY(k, 2) = stations[k - 1].second;
    InDir in(dir.path());
    testing::internal::CaptureStdout();
    try {
      MDAIP::COMPNOISELEVEL(G, LX, LY, DX, DY, TAU, NX, NY, NT, NS, 0.0, C, 0.0, 0.0, 0.0, LX, LY, ETAT, AMP, R0, XY,
                            MX, MY, NMODES, NOISE);
    } catch (...) {
      console = crlfLines(testing::internal::GetCapturedStdout());
      throw;
    }
    console = crlfLines(testing::internal::GetCapturedStdout());
  }
  std::vector<std::string> lines(const char* name) const { return crlfLines(readFile(dir.file(name))); }
  std::string text(const char* name) const { return readFile(dir.file(name)); }
  // The summed error of the "NoiseLev1 =" line.
  double sumErr() const { return std::strtod(console.back().substr(12).c_str(), nullptr); }
};

std::string join(const std::vector<std::string>& recs) {
  std::string s;
  for (const auto& r : recs) s += r + "\r\n";
  return s;
}

}  // namespace

// Every study file of a 3 by 3 grid, written out whole. Cap radius 1.5 on a grid of step 1:
// 1 at the centre, 0.5*(cos(pi/1.5) + 1) = 0.25 at the edge midpoints, 8.048702595771895E-3 at the
// corners (distance sqrt(2)); NR = int(0.5*sqrt(8)) = 1, so Simpson has no pair of intervals and A_1 = 0.
TEST(NoiseLevel, StudyFilesOfATinyGrid) {
  NoiseStudy s;
  s.LX = s.LY = 2, s.DX = s.DY = 1, s.TAU = 0.5, s.NX = s.NY = 2, s.NT = 2, s.NMODES = 1, s.R0 = 1.5;
  s.run();
  const std::string one = "   1.00000000000000     ", two = "   2.00000000000000     ";
  const std::string q = "  0.250000000000000     ", c = "  8.048702595771895E-003";
  EXPECT_EQ(s.text("Q_model_NoiseLev.dat"), join({ZERO + ZERO + c, ZERO + one + q, ZERO + two + c, " ",  //
                                                  one + ZERO + q, one + one + one, one + two + q, " ",    //
                                                  two + ZERO + c, two + one + q, two + two + c, " "}));
  EXPECT_EQ(s.text("Q_model_NoiseLevR.dat"), join({ZERO + one, "   1.41421356237310     " + c}));
  EXPECT_EQ(s.text("A_m.dat"), join({"           1" + ZERO}));
  EXPECT_TRUE(tsu::test::fileExists(s.dir.file("Eta_exact_t.dat")));
  EXPECT_EQ(s.text("Eta_exact_t.dat"), "");  // no station 5
  EXPECT_EQ(s.console, std::vector<std::string>{" NoiseLev1 =" + ZERO});  // NS = 0
  EXPECT_EQ(s.NOISE, 0.0);
}

TEST(NoiseLevel, FortyByFortyGridWithFiveStations) {
  NoiseStudy s;
  // Stations inside their cells; station 5 sits in the centre cell (20, 20), node (2, 2).
  s.stations = {{1.45, 2.05}, {2.55, 2.05}, {2.05, 1.45}, {2.05, 2.55}, {2.05, 2.05}};
  s.run();
  // R = 2*sqrt(2), NR = int(0.5*sqrt(3200)) = 28: radii 0..28*DR = R.
  const auto radial = s.lines("Q_model_NoiseLevR.dat");
  ASSERT_EQ(radial.size(), 29u);
  EXPECT_EQ(radial.back(), "   2.82842712474619     " + ZERO);
  const auto grid = s.lines("Q_model_NoiseLev.dat");
  ASSERT_EQ(grid.size(), 41u * 42u);
  EXPECT_EQ(grid[20 * 42 + 20], "   2.00000000000000        2.00000000000000        1.00000000000000     ");
  EXPECT_EQ(grid[41], " ");
  const auto am = s.lines("A_m.dat");
  ASSERT_EQ(am.size(), 3u);
  EXPECT_EQ(am[2].substr(0, 12), "           3");

  // Station 5 alone: t_n, the series, and the grid solution at the station cell (the cap's top at n = 0).
  const auto eta = s.lines("Eta_exact_t.dat");
  ASSERT_EQ(eta.size(), 5u);
  EXPECT_EQ(eta[0].substr(0, 24), ZERO);
  EXPECT_EQ(eta[0].substr(48), "   1.00000000000000     ");
  EXPECT_EQ(eta[4].substr(0, 24), "  0.200000000000000     ");

  ASSERT_EQ(s.console.size(), 6u);
  double noise = 0;
  for (int k = 1; k <= 5; ++k) {
    const std::string& line = s.console[k - 1];
    ASSERT_EQ(line.size(), 60u) << line;
    EXPECT_EQ(line.substr(0, 12), tsu::rec::listInt(k));
    noise += std::strtod(line.substr(12, 24).c_str(), nullptr) / std::strtod(line.substr(36).c_str(), nullptr);
  }
  EXPECT_EQ(s.console[5].substr(0, 12), " NoiseLev1 =");
  EXPECT_NEAR(s.NOISE, noise, 1e-12 * noise);
}

TEST(NoiseLevel, EdgeCasesOfModesAndStations) {
  {  // No modes: the series is 0, REF = 0 at every station and NOISE is not finite.
    NoiseStudy s;
    s.NMODES = 0;
    s.stations = {{2.05, 2.05}, {0.35, 0.35}};  // the second lies where the wave has not arrived
    s.run();
    EXPECT_EQ(s.text("A_m.dat"), "");
    ASSERT_EQ(s.console.size(), 3u);
    for (int k = 0; k < 2; ++k) EXPECT_EQ(s.console[k].substr(36), ZERO) << s.console[k];
    EXPECT_FALSE(std::isfinite(s.NOISE));
  }
  {  // Four stations: "Eta_exact_t.dat" is created and stays empty.
    NoiseStudy s;
    s.stations = {{1.45, 2.05}, {2.55, 2.05}, {2.05, 1.45}, {2.05, 2.55}};
    s.run();
    EXPECT_EQ(s.text("Eta_exact_t.dat"), "");
    EXPECT_EQ(s.console.size(), 5u);
  }
}

// Sizes that would index outside an array stop the call before any file is opened.
TEST(NoiseLevel, RefusesBadSizesBeforeOpeningAnyFile) {
  const struct {
    const char* what;
    std::function<void(NoiseStudy&)> change;
  } cases[] = {
      {"NT = 1", [](NoiseStudy& s) { s.NT = 1; }},
      {"NR = ", [](NoiseStudy& s) { s.NX = s.NY = 1, s.DX = s.DY = 4; }},  // NX*NX + NY*NY = 2: NR = 0
      {"NMODES = -1", [](NoiseStudy& s) { s.NMODES = -1; }},
      {"window of station 2", [](NoiseStudy& s) { s.stations.push_back({0.05, 2.05}); }},   // I0 = -1
      {"window of station 2", [](NoiseStudy& s) { s.stations.push_back({2.05, 4.05}); }},   // J0 + MY = 41
      {"window of station 2", [](NoiseStudy& s) { s.stations.push_back({NAN, 2.05}); }},
      {"window of station 2", [](NoiseStudy& s) { s.stations.push_back({-1e300, 2.05}); }},
  };
  for (const auto& c : cases) {
    NoiseStudy s;
    s.stations = {{2.05, 2.05}};
    c.change(s);
    try {
      s.run();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const tsu::FatalError& e) {
      EXPECT_EQ(e.number(), tsu::ERR_SETTINGS);
      EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
    }
    EXPECT_TRUE(std::filesystem::is_empty(s.dir.path())) << c.what;
  }
}

// The study as a check of the solver: the cap of radius 1.25 in a 7.5 by 7.5 domain, four stations
// 1.25 to 2.2 from the centre, up to t = 3.59375, when the pulse has passed every station and no wave
// reflected at a radiation edge has reached one; 40 modes, TAU = h/2. Against a reference series (exact
// zeros, 150 modes, fine quadrature) the scheme's part of the summed error is 4.6e-3 and 1.44e-3 on
// these two grids; the series' own parts are at most half of it (Simpson over the coarse radii 2.2e-3
// and 1.1e-4, truncation and the stepped zeros 6.8e-4). The cap's kink (a jump in the second
// derivative at R0) holds the scheme itself to order about 1.66 here.
// Observed order from h = 1/16 to 1/32: 1.82 (summed error 5.06e-3 to 1.44e-3).
TEST(NoiseLevel, SummedErrorFallsWithTheGrid) {
  double err[2];
  for (int g = 0; g < 2; ++g) {
    NoiseStudy s;
    s.LX = s.LY = 7.5, s.R0 = 1.25, s.NMODES = 40;
    s.NX = s.NY = 120 << g;
    s.DX = s.DY = 7.5 / s.NX;
    s.TAU = 0.5 * s.DX;
    s.NT = 115 << g;
    s.stations = {{5.0, 3.75}, {3.75, 5.3125}, {5.9375, 3.75}, {5.3125, 5.3125}};
    s.run();
    err[g] = s.sumErr();
  }
  const double order = std::log2(err[0] / err[1]);
  EXPECT_GE(order, 1.5) << "summed errors " << err[0] << " and " << err[1];
}

// ---- Singular values of the Bessel-series operator ----------------------------------------------

namespace {

struct SvdRun {
  std::vector<std::string> file, console;
  std::int32_t INFO = -99;
};

SvdRun runSvd(double R, std::int32_t NR, std::int32_t NMODES, double TAU, std::int32_t NT) {
  TempDir dir;
  InDir in(dir.path());
  tsu::Array<double, 1> SA_("SA_");
  SvdRun out;
  testing::internal::CaptureStdout();
  MDCMN::Shared G;
  G.INFO = -99;
  MDAIP::SVDDIRPR_R(G, R, NR, NMODES, TAU, NT, SA_);
  out.INFO = G.INFO;
  out.console = crlfLines(testing::internal::GetCapturedStdout());
  EXPECT_FALSE(SA_.allocated());
  out.file = crlfLines(readFile(dir.file("Sing_val_DirPr.dat")));
  return out;
}

double field(const std::string& rec, std::size_t at) { return std::strtod(rec.substr(at, 24).c_str(), nullptr); }

}  // namespace

// One mode: the product is a b^T with a_l = J0(mu r_l/R) cos(mu T/R) and b_l = r_l J0(mu r_l/R), so its
// one non-zero singular value is |a| |b|. T = 0 (NT = 0) leaves cos = 1.
TEST(BesselSvd, OneModeGivesRankOne) {
  const double R = 2.0, TAU = 0.3;
  const std::int32_t NR = 6;
  for (std::int32_t NT : {0, 5}) {
    const SvdRun s = runSvd(R, NR, 1, TAU, NT);
    const double mu = MFUNC::GETROOTJ0(0), T = NT * TAU, DR = R / NR;
    double aa = 0, bb = 0;
    for (int l = 0; l <= NR; ++l) {
      const double r = l * DR, j = j0(mu * r / R), a = j * std::cos(mu * T / R), b = r * j;
      aa += a * a, bb += b * b;
    }
    const double sigma = std::sqrt(aa) * std::sqrt(bb);
    ASSERT_EQ(s.file.size(), std::size_t(NR + 1));
    for (int l = 0; l <= NR; ++l) {
      ASSERT_EQ(s.file[l].size(), 36u);
      EXPECT_EQ(s.file[l].substr(0, 12), tsu::rec::listInt(l));
    }
    EXPECT_NEAR(field(s.file[0], 12), sigma, 1e-13 * sigma) << "NT " << NT;
    for (int l = 1; l <= NR; ++l) EXPECT_LE(std::fabs(field(s.file[l], 12)), 1e-13 * sigma);
    ASSERT_EQ(s.console.size(), 1u);
    EXPECT_NEAR(field(s.console[0], 0), sigma, 1e-13 * sigma);
    EXPECT_GT(std::fabs(field(s.console[0], 48)), 1e12) << s.console[0];  // huge or infinite
    EXPECT_EQ(s.INFO, 0);
  }
}

// Radius 0 gives a zero column whatever the number of modes: the smallest value is at rounding level.
TEST(BesselSvd, DescendingValuesAndTheRadiusZeroColumn) {
  const SvdRun s = runSvd(3.0, 8, 9, 0.1, 4);
  ASSERT_EQ(s.file.size(), 9u);
  for (int l = 1; l <= 8; ++l) EXPECT_LE(field(s.file[l], 12), field(s.file[l - 1], 12));
  EXPECT_GT(field(s.file[7], 12), 1e-8 * field(s.file[0], 12));  // full rank apart from radius 0
  EXPECT_LE(field(s.file[8], 12), 1e-13 * field(s.file[0], 12));
  EXPECT_EQ(s.console[0].substr(0, 24), s.file[0].substr(12));
  EXPECT_EQ(s.console[0].substr(24, 24), s.file[8].substr(12));
}

// No modes: every value is 0; the ratio is 0/0, printed as NaN, and never taken as the extreme.
TEST(BesselSvd, NoModes) {
  const SvdRun s = runSvd(1.0, 2, 0, 0.1, 1);
  EXPECT_EQ(s.file, (std::vector<std::string>{"           0" + ZERO, "           1" + ZERO, "           2" + ZERO}));
  EXPECT_EQ(s.console, std::vector<std::string>{ZERO + ZERO + std::string(21, ' ') + "NaN"});
}

// R = 0 makes every entry NaN (0/0 radii): the values are NaN and neither extreme ever takes one.
TEST(BesselSvd, NaNValuesAreNeverTheExtremes) {
  const SvdRun s = runSvd(0.0, 2, 2, 0.1, 1);
  ASSERT_EQ(s.file.size(), 3u);
  EXPECT_EQ(s.file[0], "           0" + std::string(21, ' ') + "NaN");
  EXPECT_EQ(s.console, std::vector<std::string>{std::string(15, ' ') + "-Infinity" + std::string(16, ' ') + "Infinity" +
                                                std::string(21, ' ') + "NaN"});
}

TEST(BesselSvd, RefusesBadSizesBeforeOpeningAnyFile) {
  const struct {
    std::int32_t NR, NMODES;
    bool allocated;
    const char* what;
  } cases[] = {{0, 1, false, "NR = 0"}, {-3, 1, false, "NR = -3"}, {4, -1, false, "NMODES = -1"},
               {4, 1, true, "SA_ arrives allocated"}};
  for (const auto& c : cases) {
    TempDir dir;
    InDir in(dir.path());
    tsu::Array<double, 1> SA_("SA_");
    if (c.allocated) SA_.allocate(Bounds{0, 4});
    MDCMN::Shared G;
    try {
      MDAIP::SVDDIRPR_R(G, 1.0, c.NR, c.NMODES, 0.1, 2, SA_);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const tsu::FatalError& e) {
      EXPECT_EQ(e.number(), tsu::ERR_SETTINGS);
      EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.what;
  }
}
