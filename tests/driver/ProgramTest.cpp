#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/Records.hpp"
#include "base/Units.hpp"
#include "support/TestSupport.hpp"

using namespace tsu::test;

namespace {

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
  InputIni settings = InputIni::small();
  std::string bath = bathFor(60, 100, 2000, 2000, 4.0);
  bool writeSettings = true;
  bool writeBath = true;
  // Inputs that are no regular file: a named pipe that no one writes, a link to an endless device.
  std::string pipe, endless;
  Stdout console;
};

RunResult runWith(const RunSetup& s, TempDir& dir, unsigned killAfterSeconds = 0) {
  if (s.writeSettings) writeFile(dir.file("Input.ini"), s.settings.text());
  if (s.writeBath) writeFile(dir.file("Model_Bath.dat"), s.bath);
  if (!s.pipe.empty() && ::mkfifo(dir.file(s.pipe).c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo " << s.pipe;
  if (!s.endless.empty() && ::symlink("/dev/zero", dir.file(s.endless).c_str()) != 0) ADD_FAILURE() << s.endless;
  return runProgramIn(dir.path(), killAfterSeconds, s.console);
}

// The regular files in DIR by name, with their contents (links and pipes left out).
std::map<std::string, std::string> filesIn(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.is_regular_file() && !e.is_symlink()) files[e.path().filename().string()] = readFile(e.path().string());
  return files;
}

// The console of a run without its start and end lines.
std::vector<std::string> withoutTimes(const std::string& out) {
  std::vector<std::string> lines;
  for (const std::string& l : crlfLines(out))
    if (l.compare(0, 8, " Start: ") != 0 && l.compare(0, 8, " End  : ") != 0) lines.push_back(l);
  return lines;
}

// A run of SETTINGS with nothing in its way: its console and its files.
struct Reference {
  RunResult run;
  std::map<std::string, std::string> files;
};
// Made once per settings text: the cases of a test often share their settings.
const Reference& referenceRun(const InputIni& settings) {
  static std::map<std::string, Reference> made;
  const auto found = made.find(settings.text());
  if (found != made.end()) return found->second;
  TempDir dir;
  RunSetup s;
  s.settings = settings;
  Reference ref{runWith(s, dir), filesIn(dir)};
  EXPECT_EQ(ref.run.status, 0) << ref.run.err;
  return made.emplace(settings.text(), std::move(ref)).first->second;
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
  add("letter where a number belongs", 59, "record 2", [](RunSetup& s) { s.settings.set("LY", "L"); });
  add("point in an integer field", 64, "record 15", [](RunSetup& s) { s.settings.set("DART_FLAG", "1."); });
  add("too few records", 24, "Input.ini", [](RunSetup& s) { s.settings.records.resize(30); });
  add("NK = 2", 1, "NK", [](RunSetup& s) { s.settings.set("NK", "2"); });
  add("DX = 0", 1, "DX", [](RunSetup& s) { s.settings.set("DX", "0"); });
  add("negative TMAX", 1, "TMAX", [](RunSetup& s) { s.settings.set("TMAX", "-5"); });
  add("negative NS", 1, "NS", [](RunSetup& s) { s.settings.set("NS", "-1"); });
  add("grid of two nodes", 1, "NX", [](RunSetup& s) { s.settings.set("DX", "40000"); });
  add("too short a time", 1, "TMAX", [](RunSetup& s) { s.settings.set("TMAX", "0.01"); });
  add("an empty line after record 40", 24,
      "file 'Input.ini' holds more than the 40 records of the settings: the lines from record 41 on are extra",
      [](RunSetup& s) { s.settings.records.push_back(""); });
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

// ---- Output files and the console ----------------------------------------------------------------

TEST(Program, OutputsThatAreNoRegularFileAreWrittenAsTheyStandOrRefusedAtOnce) {
  const Reference ref = referenceRun(InputIni::small());
  enum Kind { DevNull, DevFull, Unread, Held };
  const struct {
    const char* what;
    Kind kind;
    const char* file;
    int status;
    const char* err;  // the whole error stream
  } cases[] = {
      {"a link to /dev/null, to discard a table", DevNull, "Model_f_DART.dat", 0, ""},
      {"a link to a full device", DevFull, "Model_f_DART.dat", 38,
       "severe (38): write to the file 'Model_f_DART.dat' failed: no space left on device\r\n"},
      {"a named pipe that no program reads", Unread, "Singular_values_Dart.dat", 9,
       "severe (9): cannot open the file 'Singular_values_Dart.dat' for writing: it is a named pipe that no "
       "program reads\r\n"},
      {"a file whose lock another program holds", Held, "Model-DART.dat", 30,
       "severe (30): cannot open the file 'Model-DART.dat' for writing: held by another program\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.file(c.file);
    int holder = -1;
    switch (c.kind) {
      case DevNull: ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0); break;
      case DevFull: ASSERT_EQ(::symlink("/dev/full", path.c_str()), 0); break;
      case Unread: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
      case Held:
        holder = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        break;
    }
    const RunResult r = runWith(RunSetup{}, dir, 120);  // a run that waits on the pipe fails
    if (holder >= 0) ::close(holder);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    if (c.status == 0) {
      EXPECT_TRUE(std::filesystem::is_symlink(path));
      auto files = filesIn(dir);
      EXPECT_EQ(files.size() + 1, ref.files.size());
      for (const auto& [name, text] : files) EXPECT_EQ(text, ref.files.at(name)) << name;
    }
  }
  // A named pipe that a program reads gets the file's records.
  TempDir dir;
  PipeReader reader(dir.file("Model-DART.dat"));
  const RunResult r = runWith(RunSetup{}, dir, 120);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(reader.text(), ref.files.at("Model-DART.dat"));
  // One whose reader goes away before the file is written (10683 bytes through a pipe of 4096): the
  // rest is a failed write, not an end without a word.
  TempDir gone;
  PipeReader leaves(gone.file("Model_InitSurf.dat"), 100);
  const RunResult g = runWith(RunSetup{}, gone, 120);
  EXPECT_EQ(g.status, 38);
  EXPECT_EQ(g.err, "severe (38): write to the file 'Model_InitSurf.dat' failed: broken pipe\r\n");
  EXPECT_EQ(leaves.text(), ref.files.at("Model_InitSurf.dat").substr(0, leaves.text().size()));
}

// A file of a shared folder that a file server holds under a lease for a client is waited for, as any
// program's open waits, until the holder lets go; only a named pipe is never waited on.
TEST(Program, AFileUnderALeaseIsWaitedForUntilItsHolderLetsGo) {
  const Reference ref = referenceRun(InputIni::small());
  const struct {
    const char* file;
    LeaseHolder::Kind kind;  // a read lease keeps writers out, a write lease readers too
  } cases[] = {
      {"Model-DART.dat", LeaseHolder::Read},      // an output table
      {"Model_InitSurf.dat", LeaseHolder::Read},  // a surface plot file, which would be skipped
      {"Input.ini", LeaseHolder::Write},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    RunSetup s;
    writeFile(dir.file("Input.ini"), s.settings.text());
    s.writeSettings = false;
    LeaseHolder lease(dir.file(c.file), c.kind);
    if (!lease.held()) GTEST_SKIP() << "this system grants no lease on a file of " << dir.path();
    const RunResult r = runWith(s, dir, 120);
    EXPECT_TRUE(lease.asked());  // the lease was in the way
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(withoutTimes(r.out), withoutTimes(ref.run.out));
    EXPECT_EQ(filesIn(dir), ref.files);
  }
}

// Two output names of one file: the second open finds the run's own lock and says so.
TEST(Program, TwoOutputNamesOfOneFileAreRefusedAsTheRunsOwn) {
  for (const bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "a hard link" : "a symbolic link");
    TempDir dir;
    if (hard) {
      writeFile(dir.file("NormQ_Common.dat"), "");
      ASSERT_EQ(::link(dir.file("NormQ_Common.dat").c_str(), dir.file("NormQ_DART.dat").c_str()), 0);
    } else {
      ASSERT_EQ(::symlink("NormQ_Common.dat", dir.file("NormQ_DART.dat").c_str()), 0);
    }
    const RunResult r = runWith(RunSetup{}, dir);
    EXPECT_EQ(r.status, 30);
    EXPECT_EQ(r.err,
              "severe (30): cannot open the file 'NormQ_Common.dat' for writing: it is already open in this run "
              "under the name 'NormQ_DART.dat' (the two names are one file)\r\n");
  }
}

TEST(Program, AGridWindowFileThatCannotBeOpenedIsSkippedAloud) {
  struct Blocked {
    const char* file;
    const char* skipped;  // the later file its status skips, "" for none
  };
  const struct {
    std::vector<Blocked> blocked;
    int dart, dirichlet, common;
  } cases[] = {
      {{{"Model_InitSurf.dat", "Model_f_Dirichlet.dat"}}, 1, 1, 1},
      {{{"Model_InitSurf.dat", ""}}, 1, 0, 0},  // no final-time data file to skip
      {{{"Model_InitSurf_approx.dat", "Model_InitSurf_reconstruct_ConjM.dat"}}, 1, 0, 0},
      // Model_f_Dirichlet.dat, opened in between, stores its own status where the failed one was.
      {{{"Model_InitSurf_approx.dat", ""}}, 0, 1, 0},
      {{{"Model_f_Dirichlet.dat", "Model_InitSurf_reconstruct_ConjM.dat"}}, 0, 1, 0},
      {{{"Model_InitSurf_reconstruct_ConjM.dat", ""}}, 1, 1, 1},
      // One failure on each chain: each line names only what its own chain skips.
      {{{"Model_InitSurf.dat", "Model_f_Dirichlet.dat"},
        {"Model_InitSurf_approx.dat", "Model_InitSurf_reconstruct_ConjM.dat"}},
       1, 1, 1},
  };
  for (const auto& c : cases) {
    RunSetup s;
    s.settings.setDataFlags(c.dart, c.dirichlet, c.common);
    const Reference ref = referenceRun(s.settings);
    TempDir dir;
    std::string err;
    auto expected = ref.files;
    for (const Blocked& b : c.blocked) {
      ASSERT_TRUE(std::filesystem::create_directory(dir.file(b.file)));
      const std::string file = b.file, skipped = b.skipped;
      err += "warning: cannot open the file '" + file + "' for writing: is a directory; the run goes on without it" +
             (skipped.empty() ? "" : " and without the later file of its status chain, '" + skipped + "'") + "\r\n";
      expected.erase(b.file);
      expected.erase(b.skipped);
    }
    SCOPED_TRACE(err + "flags " + std::to_string(c.dart) + std::to_string(c.dirichlet) + std::to_string(c.common));
    const RunResult r = runWith(s, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(withoutTimes(r.out), withoutTimes(ref.run.out));
    EXPECT_EQ(filesIn(dir), expected);  // every other file as in the run with nothing in the way
  }
}

TEST(Program, AConsoleThatCannotBeWrittenEndsWith38AndTheFilesStayWhole) {
  const Reference ref = referenceRun(InputIni::small());
  const std::string wentOn = "; the run went on to its end and wrote its files, but its console lines are incomplete";
  const struct {
    const char* what;
    Stdout console;
    const char* reason;
  } cases[] = {
      {"standard output on a full disk", {Stdout::File, "/dev/full"}, "no space left on device"},
      // Closed, it must not become the descriptor of a file the run opens and write its lines there.
      {"standard output closed", {Stdout::Closed, ""}, "bad file descriptor"},
      {"standard output a pipe that no program reads any more", {Stdout::BrokenPipe, ""}, "broken pipe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    RunSetup s;
    s.console = c.console;
    const RunResult r = runWith(s, dir);
    EXPECT_EQ(r.status, 38);
    EXPECT_EQ(r.err, "severe (38): write to the console (standard output) failed: " + std::string(c.reason) + wentOn +
                         "\r\n");
    EXPECT_EQ(filesIn(dir), ref.files);
  }
  // A run that stops on its own fault keeps that fault's status; the lost console is said after it.
  TempDir dir;
  RunSetup s;
  s.console = {Stdout::File, "/dev/full"};
  s.writeBath = false;
  const RunResult r = runWith(s, dir);
  EXPECT_EQ(r.status, 29);
  EXPECT_EQ(r.err,
            "severe (29): cannot open the bathymetry file 'Model_Bath.dat': file not found\r\n"
            "severe (38): write to the console (standard output) failed: no space left on device\r\n");
}
