#include "support/TestSupport.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/Units.hpp"
#include "model/Func.hpp"
#include "model/Stations.hpp"

namespace tsu::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string templ = (fs::temp_directory_path() / "tsu-test-XXXXXX").string();
  if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}
TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

InDir::InDir(const std::string& dir) : old_(fs::current_path().string()) { fs::current_path(dir); }
InDir::~InDir() {
  std::error_code ec;
  fs::current_path(old_, ec);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

bool fileExists(const std::string& path) { return fs::exists(path); }

std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t p = 0;
  while (p < text.size()) {
    const std::size_t q = text.find("\r\n", p);
    if (q == std::string::npos) {
      lines.push_back(text.substr(p));
      break;
    }
    lines.push_back(text.substr(p, q - p));
    p = q + 2;
  }
  return lines;
}

RunResult runProgramIn(const std::string& dir, unsigned killAfterSeconds) {
  TempDir io;
  const std::string outPath = io.file("out"), errPath = io.file("err");
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    if (!std::freopen(outPath.c_str(), "w", stdout) || !std::freopen(errPath.c_str(), "w", stderr) ||
        !std::freopen("/dev/null", "r", stdin))
      ::_exit(127);
    ::alarm(killAfterSeconds);  // kept across the exec
    ::execl(TSU_PROGRAM, TSU_PROGRAM, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  RunResult r;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = readFile(outPath);
  r.err = readFile(errPath);
  return r;
}

RunResult runExperiment(const TempDir& dir, const std::vector<std::string>& settings, const std::string& bath) {
  writeFile(dir.file("Input.ini"), joinRecords(settings));
  writeFile(dir.file("Model_Bath.dat"), bath);
  return runProgramIn(dir.path());
}

std::string exampleDir() { return std::string(TSU_SOURCE_DIR) + "/examples/default"; }

std::vector<std::string> exampleSettings() {
  std::vector<std::string> recs;
  std::istringstream in(readFile(exampleDir() + "/Input.ini"));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    recs.push_back(line);
  }
  return recs;
}

std::string joinRecords(const std::vector<std::string>& recs) {
  std::string s;
  for (const auto& r : recs) s += r + "\n";
  return s;
}

tsu::Field2D filledField(int nx, int ny, double v, const char* name) {
  tsu::Field2D f(name, tsu::Bounds{0, nx}, tsu::Bounds{0, ny});
  f.fill(v);
  return f;
}

std::string flatBath(int nx, int ny, const std::string& depthKm) {
  std::string bath;
  for (int i = 0; i <= nx; ++i) {
    for (int j = 0; j <= ny; ++j) bath += "0 0 " + depthKm + "\n";
    bath += "\n";
  }
  return bath;
}

namespace {
using units::toModel;
using units::Unit;
const double kLX = toModel(60, Unit::Km), kLY = toModel(100, Unit::Km);
}  // namespace

void smallExactSurface(int NX, int NY, double ZMAX, tsu::Field2D& q) {
  MFUNC::FUNCINIT(kLX, kLY, NX, NY, ZMAX, toModel(2, Unit::M), toModel(1, Unit::M), toModel(10000, Unit::M),
                  toModel(10000, Unit::M), toModel(20000, Unit::M), toModel(20000, Unit::M), toModel(10000, Unit::M), q);
}

void smallApproximation(int NX, int NY, double ZMAX, tsu::Field2D& q) {
  const double w = toModel(10000, Unit::M);
  MFUNC::FUNCINIT(kLX, kLY, NX, NY, ZMAX, toModel(1, Unit::M), toModel(0.5, Unit::M), w, w, toModel(20000, Unit::M),
                  toModel(20000, Unit::M), toModel(10000, Unit::M), q);
}

void smallStations(tsu::StationCoords& xy) {
  MFUNC::GETDART(toModel(40, Unit::Km), toModel(20, Unit::Km), toModel(50, Unit::Km), toModel(80, Unit::Km), 3, xy);
}

}  // namespace tsu::test
