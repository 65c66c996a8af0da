/*
 * Test helpers: scratch folders removed with their contents, a scoped change of working directory,
 * whole-file reads and writes, and a splitter for CR LF records. runProgramIn forks and execs the
 * program in a given folder with its standard streams redirected, optionally with stdout closed or
 * a pipe that has no reader, and returns the exit status and both outputs. PipeReader drains a
 * named pipe on its own thread until the writer leaves or a byte limit is reached; text() or the
 * destructor joins that thread. LeaseHolder holds a file lease in a child process and reports
 * through a pipe when the lease is broken. InputIni edits Input.ini records by setting name,
 * starting from the example folder's file, and the last helpers build fields, flat bathymetry and
 * stations for the 60 by 100 km case of small().
 */
#include "support/TestSupport.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ios>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "base/Settings.hpp"
#include "base/Units.hpp"
#include "model/Func.hpp"
#include "model/Stations.hpp"

namespace tsu::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string templ = (fs::temp_directory_path() / "tsu-test-XXXXXX").string();
  // mkdtemp fills in the six X's in place, so templ's own buffer is passed and then kept as the
  // path.
  if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}
TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  fs::remove_all(path_, ec);
}

// old_ is read before the change so the destructor can return there; the constructor throws if dir
// cannot be entered.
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

// Splits on CR LF only, and a lone LF stays inside a line. "a\r\nb" gives {"a", "b"}, "a\r\n"
// gives {"a"} with no empty last line, and "" gives {}.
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

RunResult runProgramIn(const std::string& dir, unsigned killAfterSeconds, const Stdout& console) {
  TempDir io;
  // With Stdout::File the program writes to the caller's path, and io's "out" is still created
  // empty at 387, so the read at 412 returns "".
  const std::string outPath = console.kind == Stdout::File ? console.path : io.file("out"), errPath = io.file("err");
  writeFile(io.file("out"), "");
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Async-signal-safe calls only: the test process may have threads (a pipe reader).
    auto onto = [](const char* path, int flags, int fd) {
      // If open already returns the wanted descriptor (the lowest free one), no dup2 is needed;
      // any failure ends the child with status 127.
      const int got = ::open(path, flags, 0644);
      return got == fd || (got >= 0 && ::dup2(got, fd) == fd && ::close(got) == 0);
    };
    if (::chdir(dir.c_str()) != 0 || !onto(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO) ||
        !onto(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO) || !onto("/dev/null", O_RDONLY, STDIN_FILENO))
      ::_exit(127);
    int ends[2];
    // For Closed, fd 1 was opened and is now closed, so the program starts without a stdout.
    if (console.kind == Stdout::Closed) ::close(STDOUT_FILENO);
    // Both pipe ends are closed once the write end is on stdout, so the pipe has no reader and the
    // first write raises SIGPIPE, which 403 sets to kill the program.
    if (console.kind == Stdout::BrokenPipe &&
        (::pipe(ends) != 0 || ::dup2(ends[1], STDOUT_FILENO) < 0 || ::close(ends[0]) != 0 || ::close(ends[1]) != 0))
      ::_exit(127);
    std::signal(SIGPIPE, SIG_DFL);  // as a shell starts a program
    ::alarm(killAfterSeconds);  // kept across the exec
    ::execl(TSU_PROGRAM, TSU_PROGRAM, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  RunResult r;
  // A killed child maps to 128 plus the signal, as a shell reports it: SIGALRM (14) gives 142.
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = readFile(io.file("out"));
  r.err = readFile(errPath);
  return r;
}

PipeReader::PipeReader(const std::string& path, std::size_t leaveAfter) {
  if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + path);
  // Open without waiting for a writer; from here on a writer finds the pipe read.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // the program must not read it too
  if (fd_ < 0) throw std::runtime_error("open " + path);
  // Only with a byte limit: the buffer shrinks to 4096 bytes so the writer cannot get far ahead of
  // a reader that leaves early.
  if (leaveAfter > 0 && ::fcntl(fd_, F_SETPIPE_SZ, 4096) < 0) throw std::runtime_error("F_SETPIPE_SZ " + path);
  thread_ = std::thread([this, leaveAfter] {
    // A read finds the end of the file also before any writer came; only poll tells the two apart,
    // giving POLLHUP once a writer has come and gone.
    char buf[65536];
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      // done_ is checked only when 50 ms pass with nothing ready, so a writer still connected
      // keeps the loop running until POLLHUP or the limit.
      if (::poll(&p, 1, 50) == 0) {
        if (done_) break;  // no writer came
        continue;
      }
      // A negative result from the non-blocking read just loops back to poll.
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n > 0)
        text_.append(buf, static_cast<std::size_t>(n));
      else if (n == 0 && (p.revents & POLLHUP))
        break;
      // Closing the read end here leaves the pipe readerless, so the program's later writes fail.
      if (leaveAfter > 0 && text_.size() >= leaveAfter) {
        ::close(fd_);
        fd_ = -1;
        break;
      }
    }
  });
}

PipeReader::~PipeReader() {
  // Joining through text() comes first, so the thread never reads a descriptor closed under it.
  text();
  if (fd_ >= 0) ::close(fd_);
}

std::string PipeReader::text() {
  done_ = true;
  if (thread_.joinable()) thread_.join();
  return text_;
}

LeaseHolder::LeaseHolder(const std::string& path, Kind kind) {
  int ends[2];
  // O_CLOEXEC keeps the report pipe out of any program the test process starts later.
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Async-signal-safe calls only: the test process may have threads.
    ::close(ends[0]);
    sigset_t io;
    sigemptyset(&io);
    sigaddset(&io, SIGIO);
    ::sigprocmask(SIG_BLOCK, &io, nullptr);  // taken by sigwait, so it cannot come too early
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT, 0644);
    // On any setup failure the child exits without writing 'h', the parent's read sees end of
    // file, and held_ becomes false.
    if (fd < 0 || ::fcntl(fd, F_SETLEASE, kind == Read ? F_RDLCK : F_WRLCK) != 0) ::_exit(1);
    if (::write(ends[1], "h", 1) != 1) ::_exit(1);
    int sig = 0;
    ::sigwait(&io, &sig);
    // 'a' is sent only after SIGIO, which the kernel delivers to the lease holder when another
    // open conflicts with the lease.
    const bool sent = ::write(ends[1], "a", 1) == 1;
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    ::close(fd);
    ::close(ends[1]);
    ::_exit(sent ? 0 : 1);
  }
  ::close(ends[1]);
  if (pid < 0) {
    ::close(ends[0]);
    throw std::runtime_error("fork");
  }
  pid_ = pid;
  report_ = ends[0];
  char c = 0;
  // Blocks until the child has either taken the lease or exited.
  held_ = ::read(report_, &c, 1) == 1 && c == 'h';
}

bool LeaseHolder::asked() {
  pollfd p{report_, POLLIN, 0};
  char c = 0;
  // Waits at most 5 seconds for the child's 'a'; a timeout or any other byte gives false.
  return ::poll(&p, 1, 5000) == 1 && ::read(report_, &c, 1) == 1 && c == 'a';
}

// The child may still be waiting in sigwait, so it is killed and then reaped.
LeaseHolder::~LeaseHolder() {
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  ::close(report_);
}

RunResult runExperiment(const TempDir& dir, const InputIni& settings, const std::string& bath) {
  writeFile(dir.file("Input.ini"), settings.text());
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

InputIni InputIni::example() { return InputIni{exampleSettings()}; }

InputIni InputIni::small() {
  InputIni s = example();
  const std::pair<const char*, const char*> small[] = {
      {"LX", "60"}, {"LY", "100"}, {"TMAX", "300"}, {"DX", "2000"}, {"DY", "2000"},
      {"SRC_WIDTH_UP", "10000"}, {"SRC_WIDTH_DOWN", "10000"}, {"SRC_Y_SOUTH", "20000"}, {"SRC_Y_NORTH", "20000"},
      {"NS", "3"}, {"RWIN", "2000"}, {"DART_X1", "40"}, {"DART_Y1", "20"}, {"DART_X2", "50"}, {"DART_Y2", "80"},
      {"X1", "10"}, {"Y1", "10"}, {"X2", "50"}, {"Y2", "90"},
      {"APP_WIDTH_UP", "10000"}, {"APP_WIDTH_DOWN", "10000"}, {"APP_Y_SOUTH", "20000"}, {"APP_Y_NORTH", "20000"},
      {"MAXITER", "1"}};
  for (const auto& [name, value] : small) s.set(name, value);
  return s;
}

InputIni& InputIni::set(std::string_view name, const std::string& value) {
  // records is 0-based and recordOf 1-based; at() throws if the file has fewer records.
  records.at(static_cast<std::size_t>(recordOf(name) - 1)) = value;
  return *this;
}

InputIni& InputIni::set(std::string_view name, int value) { return set(name, std::to_string(value)); }

InputIni& InputIni::setDataFlags(int dart, int dirichlet, int common) {
  return set("DART_FLAG", dart).set("DIRICHLET_FLAG", dirichlet).set("COMMON_FLAG", common);
}

// The first kRecordsBeforeK records match by name, and "K_IND(1)" to "K_IND(3)" are the three
// after them, so "K_IND(2)" gives kRecordsBeforeK + 2.
int InputIni::recordOf(std::string_view name) {
  using settings::kRecords;
  using settings::kRecordsBeforeK;
  for (int k = 0; k < kRecordsBeforeK; ++k)
    if (name == kRecords[k].name) return k + 1;
  for (int k = 1; k <= 3; ++k)
    if (name == "K_IND(" + std::to_string(k) + ")") return kRecordsBeforeK + k;
  throw std::invalid_argument("Input.ini has no setting named " + std::string(name));
}

std::string InputIni::text() const { return joinRecords(records); }

tsu::Field2D filledField(int nx, int ny, double v, const char* name) {
  tsu::Field2D f(name, tsu::Bounds{0, nx}, tsu::Bounds{0, ny});
  f.fill(v);
  return f;
}

// Writes nx+1 blocks of ny+1 lines "0 0 depth", each followed by an empty line: nx = ny = 1 gives
// 6 lines.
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
// These match LX = 60 and LY = 100 in InputIni::small.
const double kLX = toModel(60, Unit::Km), kLY = toModel(100, Unit::Km);
}  // namespace

// Passes the same 10000 m and 20000 m values that small() gives its SRC_ width and Y settings.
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
  // The same points and count as small()'s DART_X1 to DART_Y2 and NS = 3.
  MFUNC::GETDART(toModel(40, Unit::Km), toModel(20, Unit::Km), toModel(50, Unit::Km), toModel(80, Unit::Km), 3, xy);
}

}  // namespace tsu::test
