// The singular-value studies in a run: which tables each flag writes, the example's tables, and the
// limits the validator puts on the studies before any work starts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "base/FatalError.hpp"
#include "base/MDCMN.hpp"
#include "base/Settings.hpp"
#include "driver/Validate.hpp"
#include "support/TestSupport.hpp"

using namespace tsu::test;

namespace {

const char* const kTables[] = {"Singular_values_Dart.dat", "Singular_values_Dirichlet.dat",
                               "Singular_values_Common.dat"};

// A ColumnTable read back: one row of doubles per record, after checking the 15-column layout.
std::vector<std::vector<double>> readTable(const std::string& path, int columns) {
  std::vector<std::vector<double>> rows;
  for (const std::string& line : crlfLines(readFile(path))) {
    EXPECT_EQ(line.size(), 15u * (columns + 1)) << path << ": " << line;
    EXPECT_EQ(std::stoi(line.substr(0, 15)), static_cast<int>(rows.size())) << path;
    std::vector<double> row;
    for (int c = 1; c <= columns; ++c) row.push_back(std::stod(line.substr(15 * c, 15)));
    rows.push_back(row);
  }
  return rows;
}

// 60 km by 100 km, 2 km steps (NX = 30), three stations from 40 to 50 km, rows 0..20 of the final-time
// matrix (X1 = 10 km, X2 = 50 km); depth 4 km.
RunResult smallRun(TempDir& dir, int dart, int dirichlet, int common) {
  return runExperiment(dir, InputIni::small().setDataFlags(dart, dirichlet, common), flatBath(30, 50, "4.0"));
}

TEST(StudiesRun, EachFlagWritesItsOwnTable) {
  // NT = 52 levels: the station study keeps NX+1 = 31 values, the final-time one MDIR+1 = 21.
  struct Case {
    int dart, dirichlet, common;
    int rows[3];  // records per table, -1 when the table is not written
  };
  const Case cases[] = {
      {1, 0, 0, {31, -1, -1}},
      {0, 1, 0, {-1, 21, -1}},
      {0, 0, 1, {-1, -1, 31}},
      {0, 0, 0, {-1, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dart) + std::to_string(c.dirichlet) + std::to_string(c.common));
    TempDir dir;
    const RunResult r = smallRun(dir, c.dart, c.dirichlet, c.common);
    ASSERT_EQ(r.status, 0) << r.err;
    for (int t = 0; t < 3; ++t) {
      ASSERT_EQ(fileExists(dir.file(kTables[t])), c.rows[t] >= 0) << kTables[t];
      if (c.rows[t] >= 0) {
        EXPECT_EQ(readTable(dir.file(kTables[t]), 3).size(), static_cast<std::size_t>(c.rows[t]));
      }
    }
  }
}

TEST(StudiesRun, ExampleTables) {
  // Reference values from this program's run of the bundled example (NX = 249, NT = 589, NS = 6,
  // MDIR = 150, K = 0, 1, 3); every value agreed to its 8 printed digits with a one-sided Jacobi
  // decomposition of the same matrices. The library picks its kernels by processor, so the values
  // are held to a tolerance: the largest value of each column and the column sums.
  struct Golden {
    std::size_t rows;
    double first[3], sum[3];
  };
  const Golden golden[3] = {
      {250, {915.54616, 927.35622, 1722.9282}, {2770.981486, 3043.264999, 9914.790097}},
      {151, {3.1764888, 3.3699624, 7.1847979}, {67.14747211, 63.25603603, 91.41718929}},
      {250, {915.54621, 927.35627, 1722.9283}, {2810.21265, 3082.207398, 9983.435532}},
  };
  TempDir dir;
  writeFile(dir.file("Input.ini"), readFile(exampleDir() + "/Input.ini"));
  writeFile(dir.file("Model_Bath.dat"), readFile(exampleDir() + "/Model_Bath.dat"));
  const RunResult r = runProgramIn(dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  for (int t = 0; t < 3; ++t) {
    SCOPED_TRACE(kTables[t]);
    const auto rows = readTable(dir.file(kTables[t]), 3);
    ASSERT_EQ(rows.size(), golden[t].rows);
    for (int c = 0; c < 3; ++c) {
      double sum = 0;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        sum += rows[i][c];
        if (i > 0) {
          EXPECT_LE(rows[i][c], rows[i - 1][c]) << "row " << i;
        }
      }
      EXPECT_NEAR(rows[0][c], golden[t].first[c], 1e-7 * golden[t].first[c]);
      EXPECT_NEAR(sum, golden[t].sum[c], 1e-7 * golden[t].sum[c]);
    }
  }
}

// ---- Limits of the studies at checkpoint B --------------------------------------------------------

// The shared data as MAIN has it at checkpoint B for the small run above, with the settings as Input.ini
// gives them (refusal() converts them as MAIN does).
MDCMN::Shared checkpointState(int dart, int dirichlet, int common) {
  MDCMN::Shared G;
  G.LX = 60, G.LY = 100, G.TMAX = 300, G.DX = 2000, G.DY = 2000, G.RWIN = 2000;
  G.NX = 30, G.NY = 50, G.MX = 4, G.MY = 4, G.NS = 3;
  G.TAU = 0.057, G.NT = 52;
  G.DART_X1 = 40, G.DART_Y1 = 20, G.DART_X2 = 50, G.DART_Y2 = 80;
  G.X1 = 10, G.Y1 = 10, G.X2 = 50, G.Y2 = 90;
  G.DART_FLAG = dart, G.DIRICHLET_FLAG = dirichlet, G.COMMON_FLAG = common;
  return G;
}

// The refusal message, or "" when the settings pass.
std::string refusal(MDCMN::Shared G) {
  const MDCMN::Settings asRead = G;
  tsu::settings::toModelUnits(G);
  try {
    tsu::validate::checkpointB(G, asRead, 2.0);
  } catch (const tsu::FatalError& e) {
    EXPECT_EQ(e.number(), tsu::ERR_SETTINGS);
    return e.what();
  }
  return "";
}

TEST(StudiesLimits, EachLimitOnlyUnderItsFlags) {
  struct Case {
    const char* name;
    void (*change)(MDCMN::Shared&);
    const char* message;  // text the message contains; the flags that apply follow
    int dart, dirichlet, common;
  };
  auto nt2 = [](MDCMN::Shared& G) { G.NT = 2, G.TAU = 1.4; };
  auto swapped = [](MDCMN::Shared& G) { G.X1 = 50, G.X2 = 10; };
  auto wide = [](MDCMN::Shared& G) { G.X2 = 80; };  // (8 - 1)/0.2 = 35 > NX
  auto nanX = [](MDCMN::Shared& G) { G.X2 = std::nan(""); };
  auto station = [](MDCMN::Shared& G) { G.DART_X2 = 62.5; };  // station 3 on node 31
  const Case cases[] = {
      {"NT = 2", nt2, "needs NT >= 3", 1, 0, 1},
      {"swapped corners", swapped, "MDIR = int((X2 - X1)/DX) = -20", 0, 1, 1},
      {"rectangle wider than the grid", wide, "MDIR = int((X2 - X1)/DX) = 35", 0, 1, 1},
      {"X2 not a number", nanX, "MDIR = int((X2 - X1)/DX) = nan", 0, 1, 1},
      {"station beyond the last node", station, "station 3 of NS = 3", 1, 0, 1},
  };
  for (const Case& c : cases)
    for (int flags = 0; flags < 8; ++flags) {
      const int d = flags & 1, r = (flags >> 1) & 1, m = (flags >> 2) & 1;
      SCOPED_TRACE(std::string(c.name) + ", flags " + std::to_string(d) + std::to_string(r) + std::to_string(m));
      MDCMN::Shared G = checkpointState(d, r, m);
      EXPECT_EQ(refusal(G), "");
      c.change(G);
      const bool applies = (d && c.dart) || (r && c.dirichlet) || (m && c.common);
      const std::string msg = refusal(G);
      if (applies)
        EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
      else
        EXPECT_EQ(msg, "");
    }
}

TEST(StudiesLimits, MatricesThatDoNotFitInMemoryAreRefusedWithTheirSize) {
  // NX = 200000 on a thin grid: the maps alone would take petabytes, the grid itself a few hundred MB.
  for (int flag = 0; flag < 3; ++flag) {
    MDCMN::Shared G = checkpointState(flag == 0, flag == 1, flag == 2);
    G.NX = 200000, G.NY = 2, G.LX = 400000;  // km: NX steps of 2 km
    const std::string msg = refusal(G);
    const char* names[] = {"DART_FLAG", "DIRICHLET_FLAG", "COMMON_FLAG"};
    EXPECT_NE(msg.find(std::string("singular-value study of ") + names[flag] + " = 1 needs about"), std::string::npos)
        << msg;
    EXPECT_NE(msg.find(" GB"), std::string::npos) << msg;
  }
}

}  // namespace
