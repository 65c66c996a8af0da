/*
 * Runs the program on the small experiment and compares the surface, profile and station files
 * byte for byte with files written by calling the recording procedures directly. It also checks
 * their layouts and shows that all-zero data flags leave out the station file. Windows outside the
 * grid must be refused with status 1 before any surface file appears. A last test checks that
 * FUNBATH reproduces the example bathymetry exactly. expectedFiles builds its reference in its own
 * temporary directory and hands back contents keyed by the run's file names.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "base/Units.hpp"
#include "io/RecordGNU.hpp"
#include "model/Func.hpp"
#include "model/Sections.hpp"
#include "model/Smoothers.hpp"
#include "support/TestSupport.hpp"

using namespace tsu::test;
using tsu::Bounds;
using tsu::Field2D;
using tsu::units::toModel;
using tsu::units::Unit;

namespace {

// The small experiment (NX = 30, NY = 50) with one value for all three data flags.
InputIni runSettings(int flags, int smooth) {
  // All three data flags take one value; the smoothing flag decides whether expectedFiles smooths
  // the exact surface.
  return InputIni::small().set("SMOOTH_FLAG", smooth).setDataFlags(flags, flags, flags);
}

// The files of these steps for runSettings(), written by the procedures directly with the settings in
// model units, as the run should call them.
std::map<std::string, std::string> expectedFiles(int smooth) {
  TempDir d;
  MDCMN::Shared G;
  G.LX = toModel(60, Unit::Km), G.LY = toModel(100, Unit::Km), G.XMAX = G.LX, G.YMAX = G.LY;
  const int NX = 30, NY = 50;
  // The 4 km depth of run() becomes ZMAX = 0.4 in model units.
  const double ZMAX = tsu::units::depthToModel(4.0);
  Field2D q("Q", Bounds{0, NX}, Bounds{0, NY});
  tsu::Profile1D row("Q1D", Bounds{0, NX});
  std::int32_t ierr = 0;
  smallExactSurface(NX, NY, ZMAX, q);
  // Only the exact surface is smoothed; the approximation below overwrites q before its own file
  // is written.
  if (smooth) MFUNC::SMOOTHSREDNIY(NX, NY, q);
  MGNU::RECORDGNUFILERESIZEQ(G, 2, d.file("exact"), 300, ierr, 2.45, 4.5, q, ZMAX, NX, NY);
  // The section spans 1.5 w on either side of LX/2: the left end is LX/2 - 1.5 w and the right end
  // is (LX/2 + w) + 0.5 w.
  const double w = toModel(10000, Unit::M);
  smallApproximation(NX, NY, ZMAX, q);
  MGNU::RECORDGNUFILERESIZEQ(G, 7, d.file("approx"), 300, ierr, 2.45, 4.5, q, ZMAX, NX, NY);
  // The profile row is taken at j = NY/2 = 25.
  MFUNC::SOLQ_1DX(NX, NY, q, NY / 2, row);
  MGNU::RECORDGNU2D_Q1D(G, 9, d.file("profile"), 300, G.LX, G.LX * 0.5 - 1.5 * w, (G.LX * 0.5 + w) + 0.5 * w, ZMAX,
                        row, NX);
  // Three stations with two coordinates each.
  tsu::StationCoords xy("FCOORD", Bounds{1, 3}, Bounds{1, 2});
  smallStations(xy);
  MGNU::RECORDGNU2D_DART(3, d.file("dart"), 300, ZMAX, xy, 3);
  return {{"Model_InitSurf.dat", readFile(d.file("exact"))},
          {"Model_InitSurf_approx.dat", readFile(d.file("approx"))},
          {"Model_InitSurf_1D_n=0.dat", readFile(d.file("profile"))},
          {"Model-DART.dat", readFile(d.file("dart"))}};
}

// Depth 4 km everywhere on the grid of runSettings(), so ZMAX = 0.4.
RunResult run(const InputIni& settings, TempDir& dir) {
  // The node counts 30 by 50 match NX and NY of the small experiment, so every node gets a record.
  return runExperiment(dir, settings, flatBath(30, 50, "4.0"));
}

}  // namespace

TEST(ModelSetupRun, WritesTheSurfaceStationAndProfileFiles) {
  // Each smoothing setting runs in its own fresh directory and is compared with its own reference.
  for (const int smooth : {1, 0}) {
    TempDir dir;
    const RunResult r = run(runSettings(1, smooth), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& [name, text] : expectedFiles(smooth)) {
      ASSERT_TRUE(fileExists(dir.file(name))) << name;
      EXPECT_EQ(readFile(dir.file(name)), text) << name << " smooth " << smooth;
    }
  }
  // The layouts themselves. Window: i = 2, 5, ..., 26 (9 blocks), j = 2, 5, ..., 47 (16 records);
  // section: nodes 7..23; stations at x = 4 1/3, 4 2/3, 5 and y = 4, 6, 8 in model units.
  const auto files = expectedFiles(1);
  const auto surf = crlfLines(files.at("Model_InitSurf.dat"));
  // 9 blocks, each of 16 records plus one blank separator line, give 153 lines; surf[16] closes
  // the first block.
  ASSERT_EQ(surf.size(), 9u * 17u);
  EXPECT_EQ(surf[0].substr(0, 48), "   4.00000000000000        4.00000000000000     ");
  EXPECT_EQ(surf[16], " ");
  const auto prof = crlfLines(files.at("Model_InitSurf_1D_n=0.dat"));
  ASSERT_EQ(prof.size(), 17u);
  EXPECT_EQ(prof[0], "   14.0000000000000       0.000000000000000E+000");
  EXPECT_EQ(prof[8].substr(0, 24), "   30.0000000000000     ");
  const auto dart = crlfLines(files.at("Model-DART.dat"));
  ASSERT_EQ(dart.size(), 3u);
  // The third station's line holds x = 5, y = 8 and ZMAX = 0.4.
  EXPECT_EQ(dart[2], "   5.00000000000000        8.00000000000000       0.400000000000000     ");
}

TEST(ModelSetupRun, StationsWithoutADataFlagAreNotListed) {
  TempDir dir;
  const RunResult r = run(runSettings(0, 1), dir);
  ASSERT_EQ(r.status, 0) << r.err;
  // With all flags zero, the station file is absent while the three surface files are still
  // written.
  EXPECT_FALSE(fileExists(dir.file("Model-DART.dat")));
  for (const char* name : {"Model_InitSurf.dat", "Model_InitSurf_approx.dat", "Model_InitSurf_1D_n=0.dat"})
    EXPECT_TRUE(fileExists(dir.file(name))) << name;
}

TEST(ModelSetupRun, WindowsOutsideTheGridAreRefusedBeforeAnyWork) {
  const struct {
    const char* what;
    const char* setting;
    const char* value;
    int flags;
    const char* inErr;
  } cases[] = {
      {"domain too short for the plot window", "LX", "40", 1, "which leave the grid 0..20 by 0..50 (LX = 40 km"},
      {"domain too narrow for the plot window", "LY", "80", 1,
       "which leave the grid 0..30 by 0..40 (LX = 60 km, LY = 80 km"},
      {"section starting left of the grid", "APP_WIDTH_UP", "40000", 1, "APP_WIDTH_UP = 40000"},
      {"station line parallel to the y axis", "DART_X2", "40", 1, "DART_X1 = DART_X2"},
      {"station window past the north edge", "DART_Y2", "99", 1, "station 3 of NS = 3"},
      {"station window past the edge without data flags", "DART_Y2", "99", 0, "station 3 of NS = 3"},
  };
  // Each case needs status 1, the setting named in the message and no surface file. The last case
  // shows the station window is checked even with no data flag.
  for (const auto& c : cases) {
    TempDir dir;
    const RunResult r = run(runSettings(c.flags, 1).set(c.setting, c.value), dir);
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.inErr), std::string::npos) << c.what << ": " << r.err;
    EXPECT_FALSE(fileExists(dir.file("Model_InitSurf.dat"))) << c.what;
  }
}

TEST(ExampleBathymetry, IsTheSyntheticSlopeOnTheExampleGrid) {
  // examples/default: LX = LY = 150 km, DX = DY = 600 m, so NX = NY = int(15.0 / 0.06) = 249.
  MDCMN::Shared G;
  G.LX = G.LY = toModel(150, Unit::Km);
  // 150 km over 600 m gives 249 steps, so the grid has 250 nodes per side (0..249).
  const std::int32_t n = static_cast<std::int32_t>(tsu::units::nodeQuotient(G.LX, toModel(600, Unit::M)));
  ASSERT_EQ(n, 249);
  G.XMAX = G.LX;
  G.YMAX = G.LY;
  Field2D bath("BATH", Bounds{0, n}, Bounds{0, n});
  MFUNC::FUNBATH(G.LX, G.LY, n, n, 0.3, 0.5, bath);
  TempDir dir;
  // ierr starts at -1, so the assertion shows the call set it to 0.
  std::int32_t ierr = -1;
  MGNU::RECORDGNUFILESMALL(G, 1, dir.file("Model_Bath.dat"), 300, ierr, bath, n, n);
  ASSERT_EQ(ierr, 0);
  // Comparing with == inside EXPECT_TRUE keeps a mismatch from printing both whole files.
  EXPECT_TRUE(readFile(dir.file("Model_Bath.dat")) == readFile(exampleDir() + "/Model_Bath.dat"));
}
