#pragma once
// Shared helpers of the tests: scratch folders, whole files, and runs of the program.
#include <atomic>
#include <string>
#include <string_view>
#include <thread>

#include "base/Array.hpp"
#include <vector>

namespace tsu::test {

// A fresh empty folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Changes the working directory for the life of the object.
class InDir {
 public:
  explicit InDir(const std::string& dir);
  ~InDir();

 private:
  std::string old_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);
bool fileExists(const std::string& path);
// Splits at CR LF; a final CR LF ends the last line, no empty line follows it.
std::vector<std::string> crlfLines(const std::string& text);

// The 40 records of an Input.ini, addressed by the names the program's messages give the settings.
class InputIni {
 public:
  // The bundled example's records as they stand.
  static InputIni example();
  // The small experiment of the run tests: the example's file on 60 km by 100 km with 2 km steps, the
  // source shapes of smallExactSurface() and smallApproximation(), the stations of smallStations(), the
  // rectangle 10..50 km by 10..90 km, MAXITER = 1; the example's flags (all 1) and NOISE_PCT (0).
  static InputIni small();

  // A setting by its name in the settings table ("title" for record 6) or "K_IND(1)" to "K_IND(3)" for
  // records 38 to 40; an unknown name throws.
  InputIni& set(std::string_view name, const std::string& value);
  InputIni& set(std::string_view name, int value);
  InputIni& setDataFlags(int dart, int dirichlet, int common);
  // Counted from 1, as the program's messages count records.
  static int recordOf(std::string_view name);
  // The records, each ended by LF.
  std::string text() const;

  std::vector<std::string> records;  // for the tests that cut or extend the file
};

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};
// Writes Input.ini and Model_Bath.dat into `dir`, then runs the program there.
RunResult runExperiment(const TempDir& dir, const InputIni& settings, const std::string& bath);
// Where a run's standard output goes: into RunResult::out, or into a file such as "/dev/full", or
// nowhere: closed, or a pipe whose reader has gone.
struct Stdout {
  enum Kind { Captured, File, Closed, BrokenPipe } kind = Captured;
  std::string path;  // of a File
};
// Runs the program in `dir` (no arguments, no standard input). A run still going after
// `killAfterSeconds` (0: no limit) is ended by SIGALRM, its status 128 + SIGALRM.
RunResult runProgramIn(const std::string& dir, unsigned killAfterSeconds = 0, const Stdout& console = {});

// A named pipe made at `path`, read on a thread of its own from the start, as a program reading it
// would, until its writer closes it; or, with `leaveAfter`, a reader that goes away once it has that
// many bytes, from a pipe that holds one page, so that a longer file meets a pipe no one reads.
class PipeReader {
 public:
  explicit PipeReader(const std::string& path, std::size_t leaveAfter = 0);
  ~PipeReader();
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;
  // Everything written to the pipe; call it once its writer has finished.
  std::string text();

 private:
  int fd_ = -1;
  std::atomic<bool> done_{false};
  std::string text_;
  std::thread thread_;
};

// A lease (fcntl F_SETLEASE) on the file at `path`, created empty if missing, as a file server takes one
// on a file of a shared folder that a client has open: a read lease keeps writers out, a write lease
// everyone. A child process holds it and lets go as soon as the kernel asks (SIGIO), when another
// program opens the file against the lease.
class LeaseHolder {
 public:
  enum Kind { Read, Write };
  LeaseHolder(const std::string& path, Kind kind);
  ~LeaseHolder();
  LeaseHolder(const LeaseHolder&) = delete;
  LeaseHolder& operator=(const LeaseHolder&) = delete;
  // False when this system grants no lease on the file.
  bool held() const { return held_; }
  // Whether the kernel asked the holder to let go; waits up to a few seconds for its word.
  bool asked();

 private:
  int pid_ = -1;
  int report_ = -1;  // read end of the pipe the holder reports on
  bool held_ = false;
};

// The bundled example's folder, and an Input.ini text built from its 40 records with some replaced.
std::string exampleDir();
std::vector<std::string> exampleSettings();
std::string joinRecords(const std::vector<std::string>& recs);
// A grid field (0:nx, 0:ny) holding v everywhere.
tsu::Field2D filledField(int nx, int ny, double v, const char* name = "Q_");
// A bathymetry file of one depth (km) on the grid (0:nx, 0:ny).
std::string flatBath(int nx, int ny, const std::string& depthKm);

// The small experiment of the run tests, 60 km by 100 km, made by the procedures directly in model
// units: the exact surface (shape settings 2, 1, 10000, 10000, 20000, 20000, 10000 m), the initial
// approximation (1, 0.5, 10000, 10000, 20000, 20000, 10000 m), and 3 stations on the line from
// (40, 20) to (50, 80) km.
void smallExactSurface(int NX, int NY, double ZMAX, tsu::Field2D& q);
void smallApproximation(int NX, int NY, double ZMAX, tsu::Field2D& q);
void smallStations(tsu::StationCoords& xy);

}  // namespace tsu::test
