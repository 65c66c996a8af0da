#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include "base/Records.hpp"
#include "base/Units.hpp"
#include "support/TestSupport.hpp"

using namespace tsu::test;

namespace {

// A small experiment that every step of a run accepts: 60 km by 100 km, 2 km steps.
std::vector<std::string> smallSettings() {
  auto r = exampleSettings();
  r[0] = "60";      // LX km
  r[1] = "100";     // LY km
  r[2] = "300";     // TMAX s
  r[3] = "2000";    // DX m
  r[4] = "2000";    // DY m
  r[8] = "10000";   // SRC_WIDTH_UP
  r[9] = "10000";   // SRC_WIDTH_DOWN
  r[10] = "20000";  // SRC_Y_SOUTH
  r[11] = "20000";  // SRC_Y_NORTH
  r[17] = "3";      // NS
  r[18] = "2000";   // RWIN
  r[19] = "40";     // station line
  r[20] = "20";
  r[21] = "50";
  r[22] = "80";
  r[23] = "10";  // final-time rectangle
  r[24] = "10";
  r[25] = "50";
  r[26] = "90";
  r[30] = "10000";  // APP_WIDTH_UP
  r[31] = "10000";  // APP_WIDTH_DOWN
  r[32] = "20000";
  r[33] = "20000";
  r[35] = "1";  // MAXITER
  return r;
}

// Depth records for the grid MAIN derives from LX, LY, DX, DY (km and m as in the file).
std::string bathFor(double lxKm, double lyKm, double dxM, double dyM, double depthKm, int dropLast = 0) {
  using tsu::units::Unit;
  using tsu::units::toModel;
  const int nx = static_cast<int>(tsu::units::nodeQuotient(toModel(lxKm, Unit::Km), toModel(dxM, Unit::M)));
  const int ny = static_cast<int>(tsu::units::nodeQuotient(toModel(lyKm, Unit::Km), toModel(dyM, Unit::M)));
  std::string s;
  for (int i = 0; i <= nx; ++i) {
    for (int j = 0; j <= ny; ++j) s += std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(depthKm) + "\n";
    s += " \n";
  }
  for (int k = 0; k < dropLast; ++k) s.resize(s.rfind('\n', s.size() - 2) + 1);
  return s;
}

struct RunSetup {
  std::vector<std::string> settings = smallSettings();
  std::string bath = bathFor(60, 100, 2000, 2000, 4.0);
  bool writeSettings = true;
  bool writeBath = true;
  // Inputs that are no regular file: a named pipe that no one writes, a link to an endless device.
  std::string pipe, endless;
};

RunResult runWith(const RunSetup& s, TempDir& dir, unsigned killAfterSeconds = 0) {
  if (s.writeSettings) writeFile(dir.file("Input.ini"), joinRecords(s.settings));
  if (s.writeBath) writeFile(dir.file("Model_Bath.dat"), s.bath);
  if (!s.pipe.empty() && ::mkfifo(dir.file(s.pipe).c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo " << s.pipe;
  if (!s.endless.empty() && ::symlink("/dev/zero", dir.file(s.endless).c_str()) != 0) ADD_FAILURE() << s.endless;
  return runProgramIn(dir.path(), killAfterSeconds);
}

// " Start: hh.mm.ss.cc": the hour with a leading blank, the rest with leading zeros.
bool isTimeLine(const std::string& line, const std::string& text) {
  if (line.size() != 19 || line.compare(0, 8, text) != 0) return false;
  for (std::size_t k = 8; k < 19; ++k) {
    const bool dot = k == 10 || k == 13 || k == 16;
    const char c = line[k];
    if (dot ? c != '.' : !(std::isdigit(static_cast<unsigned char>(c)) || (k == 8 && c == ' '))) return false;
  }
  return true;
}

}  // namespace

TEST(Program, BrokenInputsStopWithAClearMessageAndStatus) {
  struct Case {
    const char* what;
    RunSetup setup;
    int status;
    const char* inErr;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, int status, const char* inErr, auto change) {
    Case c{what, RunSetup{}, status, inErr};
    change(c.setup);
    cases.push_back(std::move(c));
  };
  add("missing settings file", 29, "Input.ini", [](RunSetup& s) { s.writeSettings = false; });
  add("missing bathymetry file", 29, "Model_Bath.dat", [](RunSetup& s) { s.writeBath = false; });
  add("letter where a number belongs", 59, "record 2", [](RunSetup& s) { s.settings[1] = "L"; });
  add("point in an integer field", 64, "record 15", [](RunSetup& s) { s.settings[14] = "1."; });
  add("too few records", 24, "Input.ini", [](RunSetup& s) { s.settings.resize(30); });
  add("NK = 2", 1, "NK", [](RunSetup& s) { s.settings[36] = "2"; });
  add("DX = 0", 1, "DX", [](RunSetup& s) { s.settings[3] = "0"; });
  add("negative TMAX", 1, "TMAX", [](RunSetup& s) { s.settings[2] = "-5"; });
  add("negative NS", 1, "NS", [](RunSetup& s) { s.settings[17] = "-1"; });
  add("grid of two nodes", 1, "NX", [](RunSetup& s) { s.settings[3] = "40000"; });
  add("too short a time", 1, "TMAX", [](RunSetup& s) { s.settings[2] = "0.01"; });
  add("bathymetry ends early", 24, "Model_Bath.dat", [](RunSetup& s) { s.bath = bathFor(60, 100, 2000, 2000, 4.0, 3); });
  add("no water at all", 1, "no positive depth", [](RunSetup& s) { s.bath = bathFor(60, 100, 2000, 2000, -1.0); });
  add("settings file a named pipe", 9, "settings file 'Input.ini': access denied or not a regular file",
      [](RunSetup& s) { s.writeSettings = false; s.pipe = "Input.ini"; });
  add("settings file an endless device", 9, "settings file 'Input.ini': access denied or not a regular file",
      [](RunSetup& s) { s.writeSettings = false; s.endless = "Input.ini"; });
  add("bathymetry file a named pipe", 9, "bathymetry file 'Model_Bath.dat': access denied or not a regular file",
      [](RunSetup& s) { s.writeBath = false; s.pipe = "Model_Bath.dat"; });
  add("bathymetry file an endless device", 9, "bathymetry file 'Model_Bath.dat': access denied or not a regular file",
      [](RunSetup& s) { s.writeBath = false; s.endless = "Model_Bath.dat"; });
  // A first record that holds its three values, padded with blanks one byte past the longest record.
  add("bathymetry record too long", 22, "file 'Model_Bath.dat', record 1: record longer than 67108864 bytes",
      [](RunSetup& s) {
        const std::size_t end = s.bath.find('\n');
        s.bath.insert(end, tsu::rec::Reader::kRecordLimit + 1 - end, ' ');
      });
  for (const Case& c : cases) {
    TempDir dir;
    const RunResult r = runWith(c.setup, dir, 120);  // a run that hangs fails instead of holding the tests
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.inErr), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << c.what << ": " << r.err;  // no sanitizer report
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << c.what << ": " << r.err;
  }
}

TEST(Program, MissingSettingsFileConsole) {
  const struct {
    const char* what;
    std::string RunSetup::*special;  // the file in place of the settings
  } cases[] = {{"missing", nullptr}, {"a named pipe", &RunSetup::pipe}, {"an endless device", &RunSetup::endless}};
  for (const auto& c : cases) {
    TempDir dir;
    RunSetup s;
    s.writeSettings = false;
    if (c.special) s.*c.special = "Input.ini";
    const RunResult r = runWith(s, dir, 120);
    EXPECT_EQ(r.out, " Error: *.ini file was not found or access denied\r\n") << c.what;
  }
}

TEST(Program, ConsoleOfARunStartsWithTheBannerAndEndsWithTheTimes) {
  TempDir dir;
  const RunResult r = runWith(RunSetup{}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = crlfLines(r.out);
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], " Processing INI-file");
  EXPECT_EQ(lines[1], " --------------------------------------");
  EXPECT_EQ(lines[2].size(), 12u);  // NT in 12 columns
  EXPECT_GT(std::stoi(lines[2]), 2) << lines[2];
  const std::size_t n = lines.size();
  EXPECT_TRUE(isTimeLine(lines[n - 3], " Start: ")) << lines[n - 3];
  EXPECT_TRUE(isTimeLine(lines[n - 2], " End  : ")) << lines[n - 2];
  EXPECT_EQ(lines[n - 1], " --------------------------------------");
}
