#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/Records.hpp"
#include "support/TestSupport.hpp"

using namespace tsu::test;

namespace {

// The small experiment (NX = 30, NY = 50) over a depth of 4 km with every data flag; each run sets its
// own MAXITER.
InputIni settings(const std::map<std::string, std::string>& changes) {
  InputIni s = InputIni::small().setDataFlags(1, 1, 1);
  for (const auto& [name, value] : changes) s.set(name, value);
  return s;
}

// NX and NY of the bathymetry follow the steps DX and DY of the settings.
RunResult run(const InputIni& s, const TempDir& dir, int NX = 30, int NY = 50) {
  return runExperiment(dir, s, flatBath(NX, NY, "4.0"));
}

}  // namespace

TEST(ReconstructionRun, WritesTheHistoriesSectionsAndTheReconstruction) {
  TempDir dir;
  const RunResult r = run(settings({{"MAXITER", "7"}}), dir);
  ASSERT_EQ(r.status, 0) << r.err;

  const auto out = crlfLines(r.out);
  ASSERT_EQ(out.size(), 5u + 2 * 7 + 3);
  EXPECT_EQ(out[3], " f for DART");
  EXPECT_EQ(out[4], " f for Dirichlet");
  for (int k = 1; k <= 7; ++k) {
    EXPECT_EQ(out[5 + 2 * (k - 1)].size(), 24u) << out[5 + 2 * (k - 1)];
    EXPECT_EQ(out[6 + 2 * (k - 1)], " Iteration = " + tsu::rec::listInt(k));
  }
  EXPECT_EQ(out[19].substr(0, 8), " Start: ");

  for (const char* f : {"NormQ_DART.dat", "NormQ_Dirichlet.dat", "NormQ_Common.dat", "NormEnergy.dat"})
    EXPECT_EQ(crlfLines(readFile(dir.file(f))).size(), 8u) << f;
  for (const char* f : {"NormE_DART.dat", "NormE_Dirichlet.dat", "NormE_Common.dat"})
    EXPECT_EQ(crlfLines(readFile(dir.file(f))).size(), 7u) << f;
  // All three flags are set, so the three NormQ files hold the same records.
  EXPECT_EQ(readFile(dir.file("NormQ_DART.dat")), readFile(dir.file("NormQ_Common.dat")));

  // The sections of the iterations (node step DX * NX / NX = DX) and the final one (node step LX / NX)
  // cover the same nodes here, LX / DX being whole; the reconstruction has the window of every surface
  // file.
  const auto n0 = crlfLines(readFile(dir.file("Model_InitSurf_1D_n=0.dat")));
  for (const char* f : {"Model_InitSurf_1D_n=3.dat", "Model_InitSurf_1D_n=5.dat", "Model_InitSurf_1D_n=7.dat",
                        "Model_InitSurf_1D_end.dat"}) {
    const auto lines = crlfLines(readFile(dir.file(f)));
    ASSERT_EQ(lines.size(), n0.size()) << f;
    for (std::size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(lines[k].substr(0, 24), n0[k].substr(0, 24)) << f;
  }
  const auto approx = crlfLines(readFile(dir.file("Model_InitSurf_approx.dat")));
  const auto recon = crlfLines(readFile(dir.file("Model_InitSurf_reconstruct_ConjM.dat")));
  ASSERT_EQ(recon.size(), approx.size());
  for (std::size_t k = 0; k < recon.size(); ++k) EXPECT_EQ(recon[k].substr(0, 48), approx[k].substr(0, 48));
  EXPECT_NE(recon, approx);
}

TEST(ReconstructionRun, ReconstructionFileFollowsItsStatusChain) {
  // Only station data: the open failure of "Model_InitSurf_approx.dat" leaves IERR2 set, so the
  // reconstruction file is skipped; its own open failure ends nothing. The final section is written in
  // both cases.
  for (const char* blocked : {"Model_InitSurf_approx.dat", "Model_InitSurf_reconstruct_ConjM.dat"}) {
    TempDir dir;
    std::filesystem::create_directory(dir.file(blocked));
    const RunResult r = run(settings({{"DIRICHLET_FLAG", "0"}, {"COMMON_FLAG", "0"}, {"MAXITER", "2"}}), dir);
    ASSERT_EQ(r.status, 0) << blocked << "\n" << r.err;
    EXPECT_FALSE(std::filesystem::is_regular_file(dir.file("Model_InitSurf_reconstruct_ConjM.dat"))) << blocked;
    EXPECT_TRUE(fileExists(dir.file("Model_InitSurf_1D_end.dat"))) << blocked;
    EXPECT_TRUE(fileExists(dir.file("Model_InitSurf_1D_n=3.dat"))) << blocked;
  }
}

TEST(ReconstructionRun, SettingsOutsideTheMethodsLimitsAreRefusedBeforeAnyWork) {
  const struct {
    const char* what;
    std::map<std::string, std::string> changes;
    const char* inErr;
  } cases[] = {
      {"no update", {{"MAXITER", "0"}}, "MAXITER = 0"},
      {"a negative count", {{"MAXITER", "-3"}}, "MAXITER = -3"},
      {"the north end of the source on the last row", {{"MAXITER", "2"}, {"SRC_Y_NORTH", "50000"}},
       "SRC_Y_NORTH = 50000"},
      {"no node east of the row filter's threshold",
       {{"MAXITER", "2"}, {"APP_WIDTH_UP", "-10000"}, {"APP_WIDTH_DOWN", "29000"}},
       "APP_WIDTH_DOWN = 29000"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const RunResult r = run(settings(c.changes), dir);
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.inErr), std::string::npos) << c.what << ": " << r.err;
    EXPECT_FALSE(fileExists(dir.file("Model_InitSurf.dat"))) << c.what;
  }
  // With one update no row or column filter runs, and the same source is accepted.
  TempDir dir;
  const RunResult r = run(settings({{"MAXITER", "1"}, {"SRC_Y_NORTH", "50000"}}), dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(crlfLines(readFile(dir.file("NormQ_Common.dat"))).size(), 2u);
  // Without a data flag no update is made at all: the filters' limits do not apply.
  TempDir none;
  const RunResult n = run(settings({{"DART_FLAG", "0"}, {"DIRICHLET_FLAG", "0"}, {"COMMON_FLAG", "0"}, {"MAXITER", "8"},
                                    {"SRC_Y_NORTH", "50000"}, {"APP_WIDTH_UP", "-10000"}, {"APP_WIDTH_DOWN", "29000"}}),
                          none);
  EXPECT_EQ(n.status, 0) << n.err;
  EXPECT_NE(n.out.find(" No data kind selected: the initial approximation is kept"), std::string::npos) << n.out;
}

TEST(ReconstructionRun, DivergingIterationStopsBeforeAStepThatIsNotFinite) {
  // With 3 km steps (NX = 20, NY = 33) the iteration diverges, its norms growing about five-fold per
  // update, until the step's denominator overflows long before MAXITER = 160. The run ends normally with
  // the last finite iterate; the single-precision norms may hold Infinity by then, but no file NaN.
  const struct {
    const char* what;
    std::map<std::string, std::string> changes;
  } cases[] = {
      {"every data kind", {{"DX", "3000"}, {"DY", "3000"}, {"MAXITER", "160"}}},
      {"station data",
       {{"DX", "3000"}, {"DY", "3000"}, {"MAXITER", "160"}, {"DIRICHLET_FLAG", "0"}, {"COMMON_FLAG", "0"}}},
      {"final-time data",
       {{"DX", "3000"}, {"DY", "3000"}, {"MAXITER", "160"}, {"DART_FLAG", "0"}, {"COMMON_FLAG", "0"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const RunResult r = run(settings(c.changes), dir, 20, 33);
    ASSERT_EQ(r.status, 0) << r.err;

    const auto out = crlfLines(r.out);
    const auto stop = std::find(out.begin(), out.end(), " Non-finite step: the iteration stops");
    ASSERT_NE(stop, out.end()) << r.out;
    ASSERT_EQ(std::prev(stop)->substr(0, 13), " Iteration = ");
    const int last = std::stoi(std::prev(stop)->substr(13));
    EXPECT_LT(last, 160);
    ASSERT_NE(std::next(stop), out.end());
    EXPECT_EQ(std::next(stop)->substr(0, 8), " Start: ");

    // Every record written before the failed step stays: the measures of iterates 0..last, misfits included.
    EXPECT_EQ(crlfLines(readFile(dir.file("NormEnergy.dat"))).size(), static_cast<std::size_t>(last) + 1);
    EXPECT_EQ(crlfLines(readFile(dir.file("NormE_DART.dat"))).size(), static_cast<std::size_t>(last) + 1);
    EXPECT_TRUE(fileExists(dir.file("Model_InitSurf_reconstruct_ConjM.dat")));
    EXPECT_EQ(r.out.find("NaN"), std::string::npos);
    for (const auto& f : std::filesystem::directory_iterator(dir.path()))
      EXPECT_EQ(readFile(f.path().string()).find("NaN"), std::string::npos) << f.path();
  }
}
