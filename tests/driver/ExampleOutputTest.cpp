#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.hpp"

using namespace tsu::test;

namespace {

// FNV-1a, 64 bits, of a whole file.
std::uint64_t checksum(const std::string& bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string hex(std::uint64_t v) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// Record count and column sums of a singular-value table (the index column first).
std::vector<double> columnSums(const std::string& text, std::size_t& records) {
  std::vector<double> sums;
  records = 0;
  for (const std::string& line : crlfLines(text)) {
    std::istringstream in(line);
    double v;
    for (std::size_t c = 0; in >> v; ++c) {
      if (sums.size() <= c) sums.push_back(0.0);
      sums[c] += v;
    }
    ++records;
  }
  return sums;
}

}  // namespace

// The bundled example, run whole: every output file that no linear-algebra library touches holds the
// same bits on every machine, target and optimisation level, so a flag or a change that moves a bit
// shows here. The singular-value tables go through BLAS and LAPACK, whose kernels depend on the
// processor, and are held to a tolerance. A change that is meant to move the output updates the
// checksums below.
TEST(ExampleOutput, FilesHoldTheirChecksums) {
  TempDir dir;
  for (const char* f : {"Input.ini", "Model_Bath.dat"}) writeFile(dir.file(f), readFile(exampleDir() + "/" + f));
  const RunResult r = runProgramIn(dir.path());
  ASSERT_EQ(r.status, 0) << r.err;

  const struct {
    const char* file;
    const char* fnv;
  } exact[] = {
      {"Model-DART.dat", "6c0f91b1820f1ea8"},
      {"Model_InitSurf.dat", "4da916f448dbcc01"},
      {"Model_InitSurf_approx.dat", "a9d4de0d9d06336c"},
      {"Model_InitSurf_1D_n=0.dat", "8177c4cf271eaac8"},
      {"Model_f_DART.dat", "9171161ca251ce77"},
      {"Model_f_Dirichlet.dat", "4ae06b8f8a5196ce"},
      {"NormQ_DART.dat", "b024cd03b3c6729f"},
      {"NormQ_Dirichlet.dat", "b024cd03b3c6729f"},
      {"NormQ_Common.dat", "b024cd03b3c6729f"},
      {"NormE_DART.dat", "ae3e9e0eca40632e"},
      {"NormE_Dirichlet.dat", "2b30fcb8c58fe6d7"},
      {"NormE_Common.dat", "96c393a9b07bd895"},
      {"NormEnergy.dat", "f2df7503e85dbf9a"},
      {"Model_InitSurf_1D_n=3.dat", "ec9e4b047dffcd2f"},
      {"Model_InitSurf_1D_n=5.dat", "96c69b1ce9dc8ff2"},
      {"Model_InitSurf_1D_n=7.dat", "1c37a97cc4cde078"},
      {"Model_InitSurf_reconstruct_ConjM.dat", "52dce3b014dc0fc0"},
      {"Model_InitSurf_1D_end.dat", "796b3b9090a35873"},
  };
  for (const auto& e : exact) {
    ASSERT_TRUE(fileExists(dir.file(e.file))) << e.file;
    EXPECT_EQ(hex(checksum(readFile(dir.file(e.file)))), e.fnv) << e.file;
  }

  const struct {
    const char* file;
    std::size_t records;
    std::vector<double> sums;
  } tables[] = {
      {"Singular_values_Dart.dat", 250, {31125, 2770.981485725601, 3043.2649992635752, 9914.7900965668177}},
      {"Singular_values_Dirichlet.dat", 151, {11325, 67.14747211400001, 63.256036032999951, 91.417189293499945}},
      {"Singular_values_Common.dat", 250, {31125, 2810.2126503226923, 3082.2073983821765, 9983.4355318625494}},
  };
  for (const auto& t : tables) {
    ASSERT_TRUE(fileExists(dir.file(t.file))) << t.file;
    std::size_t records = 0;
    const std::vector<double> sums = columnSums(readFile(dir.file(t.file)), records);
    EXPECT_EQ(records, t.records) << t.file;
    EXPECT_EQ(sums.size(), t.sums.size()) << t.file;
    for (std::size_t c = 0; c < sums.size() && c < t.sums.size(); ++c) {
      EXPECT_NEAR(sums[c], t.sums[c], 1e-6 * std::abs(t.sums[c])) << t.file << " column " << c;
    }
  }
}
