#pragma once
// Shared helpers of the tests: scratch folders, whole files, and runs of the program.
#include <string>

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
// Splits at CR LF, dropping the last empty piece.
std::vector<std::string> crlfLines(const std::string& text);

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};
// Writes Input.ini from the settings records and Model_Bath.dat into `dir`, then runs the program there.
RunResult runExperiment(const TempDir& dir, const std::vector<std::string>& settings, const std::string& bath);
// Runs the program in `dir` (no arguments, no standard input). A run still going after
// `killAfterSeconds` (0: no limit) is ended by SIGALRM, its status 128 + SIGALRM.
RunResult runProgramIn(const std::string& dir, unsigned killAfterSeconds = 0);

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
