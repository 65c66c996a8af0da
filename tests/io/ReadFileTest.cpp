#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/FatalError.hpp"
#include "base/Platform.hpp"
#include "io/ReadFile.hpp"
#include "support/TestSupport.hpp"

using namespace tsu::test;

namespace {

// Runs READINI on the given text in a scratch folder; returns the console output.
std::string readSettings(const std::string& text, MDCMN::Shared& G) {
  TempDir dir;
  writeFile(dir.file("Input.ini"), text);
  InDir in(dir.path());
  testing::internal::CaptureStdout();
  try {
    MREAD::READINI(G, "Input.ini  ", 11);
  } catch (...) {
    testing::internal::GetCapturedStdout();
    throw;
  }
  return testing::internal::GetCapturedStdout();
}

int fatalNumber(const std::string& text, std::string* message = nullptr) {
  MDCMN::Shared G;
  try {
    readSettings(text, G);
  } catch (const tsu::FatalError& e) {
    if (message) *message = e.what();
    return e.number();
  }
  return 0;
}

}  // namespace

TEST(ReadIni, ExampleFileAndBanner) {
  MDCMN::Shared G;
  const std::string out = readSettings(joinRecords(exampleSettings()), G);
  EXPECT_EQ(out, " Processing INI-file\r\n --------------------------------------\r\n");
  EXPECT_EQ(G.LX, 150.0);
  EXPECT_EQ(G.TMAX, 900.0);
  EXPECT_EQ(G.DY, 600.0);
  EXPECT_EQ(G.SRC_Y_TAPER, 10000.0);
  EXPECT_EQ(G.SMOOTH_FLAG, 1);
  EXPECT_EQ(G.NS, 6);
  EXPECT_EQ(G.RWIN, 1800.0);
  EXPECT_EQ(G.Y2, 120.0);
  EXPECT_EQ(G.NOISE_PCT, 0);
  EXPECT_EQ(G.APP_AMP_DOWN, 0.5);
  EXPECT_EQ(G.MAXITER, 8);
  ASSERT_EQ(G.NK, 3);
  EXPECT_EQ(G.K_IND(1), 0);
  EXPECT_EQ(G.K_IND(2), 1);
  EXPECT_EQ(G.K_IND(3), 3);
}

TEST(ReadIni, ReadingRules) {
  auto recs = exampleSettings();
  recs[0] = "25.5 km";     // text after the value
  recs[1] = "25,5";        // the comma ends the value
  recs[2] = "1d3";         // exponent letter D
  recs[5] = "";            // the free text may be empty
  recs[6] = "/";           // a slash leaves the setting unchanged (0)
  recs[13] = "";           // an empty integer record is 0 and shifts nothing
  recs[14] = "1 0";        // blanks in the integer field are ignored
  recs[15] = "         1";  // a digit in column 10 is not read
  recs[16] = "-2";
  MDCMN::Shared G;
  readSettings(joinRecords(recs) , G);
  EXPECT_EQ(G.LX, 25.5);
  EXPECT_EQ(G.LY, 25.0);
  EXPECT_EQ(G.TMAX, 1000.0);
  EXPECT_EQ(G.SRC_AMP_UP, 0.0);
  EXPECT_EQ(G.SRC_AMP_DOWN, 1.0);
  EXPECT_EQ(G.SMOOTH_FLAG, 0);
  EXPECT_EQ(G.DART_FLAG, 10);
  EXPECT_EQ(G.DIRICHLET_FLAG, 0);
  EXPECT_EQ(G.COMMON_FLAG, -2);
  EXPECT_EQ(G.NS, 6);

  // The last line may lack its line end; CR LF line ends are read as well.
  std::string crlf;
  for (const auto& r : exampleSettings()) crlf += r + "\r\n";
  crlf.resize(crlf.size() - 2);
  MDCMN::Shared H;
  readSettings(crlf, H);
  EXPECT_EQ(H.K_IND(3), 3);
}

TEST(ReadIni, EmptyFileKeepsEverythingZero) {
  MDCMN::Shared G;
  const std::string out = readSettings("", G);
  EXPECT_EQ(out, " Processing INI-file\r\n --------------------------------------\r\n");
  EXPECT_EQ(G.LX, 0.0);
  EXPECT_FALSE(G.K_IND.allocated());
}

TEST(ReadIni, BrokenFiles) {
  const auto good = exampleSettings();
  struct Case {
    const char* what;
    std::vector<std::string> recs;
    int number;
    const char* inMessage;
  };
  auto with = [&](std::size_t k, const std::string& v) {
    auto r = good;
    r[k] = v;
    return r;
  };
  auto first = [&](std::size_t n) { return std::vector<std::string>(good.begin(), good.begin() + n); };
  auto extra = [&](std::size_t n) {
    auto r = good;
    for (std::size_t k = 0; k < n; ++k) r.push_back(good[k % good.size()]);
    return r;
  };
  auto shifted = with(0, "\n" + good[0]);  // a real read passes over the empty line
  shifted[39] += "\n";
  const Case cases[] = {
      {"letter where a number belongs", with(3, "abc"), 59, "record 4"},
      {"point in an integer field", with(17, "6.0"), 64, "record 18"},
      {"too few records", first(39), 24, "record 40"},
      {"empty real record shifts the rest onto the title", with(0, ""), 59, "record 6"},
      {"an empty line after the 40th record", extra(1), 24, "end of file"},
      {"NK = 2", with(36, "2"), 1, "NK = 2"},
      {"NK = 4", with(36, "4"), 1, "NK = 4"},
      {"a second pass reaches NK", extra(37), 1, "record 77"},
      // What is wrong comes first: more records than one pass of the settings, and from where.
      {"an empty line after the 40th record names the extra lines", with(39, good[39] + "\n"), 24,
       "file 'Input.ini' holds more than the 40 records of the settings: the lines from record 41 on are extra"},
      {"a second pass that reaches NK names the extra lines", extra(37), 1, "the lines from record 41 on are extra"},
      {"an empty line inside the first pass moves where the extra lines begin", shifted, 24,
       "the lines from record 42 on are extra"},
  };
  for (const Case& c : cases) {
    std::string msg;
    EXPECT_EQ(fatalNumber(joinRecords(c.recs), &msg), c.number) << c.what;
    EXPECT_NE(msg.find(c.inMessage), std::string::npos) << c.what << ": " << msg;
    EXPECT_NE(msg.find("Input.ini"), std::string::npos) << c.what << ": " << msg;
  }
}

TEST(ReadIni, MissingFileWritesTheErrorLineAndStops) {
  TempDir dir;
  InDir in(dir.path());
  MDCMN::Shared G;
  testing::internal::CaptureStdout();
  int number = 0;
  try {
    MREAD::READINI(G, "Input.ini", 9);
  } catch (const tsu::FatalError& e) {
    number = e.number();
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " Error: *.ini file was not found or access denied\r\n");
  EXPECT_EQ(number, 29);
}

namespace {

std::string bathText(int nx, int ny, double depthKm, const std::string& sep = "\n") {
  std::string s;
  for (int i = 0; i <= nx; ++i) {
    for (int j = 0; j <= ny; ++j)
      s += std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(depthKm + i * 0.5 + j) + "\n";
    s += sep;
  }
  return s;
}

int readBath(const std::string& text, tsu::Field2D& a, int nx, int ny, int* fatal = nullptr) {
  TempDir dir;
  writeFile(dir.file("Model_Bath.dat"), text);
  InDir in(dir.path());
  a.allocate(tsu::Bounds{0, nx}, tsu::Bounds{0, ny});
  a.fill(-7.0);
  std::int32_t ierr = -99;
  try {
    MREAD::READGNUFILE(1, "Model_Bath.dat", 14, ierr, a, nx, ny);
  } catch (const tsu::FatalError& e) {
    if (fatal) *fatal = e.number();
  }
  return ierr;
}

}  // namespace

TEST(ReadGnuFile, DepthsInModelUnits) {
  tsu::Field2D a("BATH");
  ASSERT_EQ(readBath(bathText(2, 1, 3.5, "\n"), a, 2, 1), 0);
  EXPECT_EQ(a(0, 0), 3.5 / 10.0);
  EXPECT_EQ(a(2, 1), (3.5 + 1.0 + 1.0) / 10.0);
  // Separators of any content, CR LF line ends, further text after the third number.
  std::string s = "0 0 -0.5 trailing\r\n text\r\n1 0 2.0\r\n\r\n";
  ASSERT_EQ(readBath(s, a, 1, 0), 0);
  EXPECT_EQ(a(0, 0), -0.05);
  EXPECT_EQ(a(1, 0), 0.2);
  // A grid of one node: one data record and one separator.
  ASSERT_EQ(readBath("0 0 1.0\n\n", a, 0, 0), 0);
  EXPECT_EQ(a(0, 0), 0.1);
}

TEST(ReadGnuFile, BrokenFiles) {
  tsu::Field2D a("BATH");
  int fatal = 0;
  // No separator after the last block.
  std::string noLast = bathText(1, 1, 1.0);
  noLast.pop_back();
  EXPECT_EQ(readBath(noLast, a, 1, 1, &fatal), 0);
  EXPECT_EQ(fatal, 24);
  // No separators at all: the file runs out.
  fatal = 0;
  EXPECT_EQ(readBath(bathText(1, 1, 1.0, ""), a, 1, 1, &fatal), 0);
  EXPECT_EQ(fatal, 24);
  // A letter in a depth.
  fatal = 0;
  EXPECT_EQ(readBath("0 0 x\n\n", a, 0, 0, &fatal), 0);
  EXPECT_EQ(fatal, 59);
  // A missing file leaves the array untouched.
  TempDir dir;
  InDir in(dir.path());
  std::int32_t ierr = 0;
  a.fill(-7.0);
  MREAD::READGNUFILE(1, "Model_Bath.dat", 14, ierr, a, 0, 0);
  EXPECT_EQ(ierr, 29);
  EXPECT_EQ(a(0, 0), -7.0);
}

TEST(Platform, FileNamesAndSharing) {
  EXPECT_EQ(tsu::sys::fileName("Input.ini   ", 12), "Input.ini");
  EXPECT_EQ(tsu::sys::fileName(std::string("ab\0\0", 4), 4), "ab");
  EXPECT_EQ(tsu::sys::fileName("Input.ini", 5), "Input");
  EXPECT_EQ(tsu::sys::fileName("Input.ini", -3), "");
  TempDir dir;
  const std::string f = dir.file("x.dat");
  tsu::sys::File w1, w2, r1;
  ASSERT_EQ(tsu::sys::openForWriting(w1, f), 0);
  // Other writers and readers are denied; while this process holds the file, it says so, under whichever
  // name of the file it holds it.
  ASSERT_EQ(::symlink(f.c_str(), dir.file("y.dat").c_str()), 0);
  EXPECT_EQ(tsu::sys::openForWriting(w2, f), tsu::ERR_OPEN);
  EXPECT_EQ(w2.fault(), "it is already open in this run");
  EXPECT_EQ(tsu::sys::openForWriting(w2, dir.file("y.dat")), tsu::ERR_OPEN);
  EXPECT_EQ(w2.fault(), "it is already open in this run under the name '" + f + "' (the two names are one file)");
  EXPECT_EQ(tsu::sys::openForReading(r1, dir.file("y.dat"), tsu::sys::Share::DenyWriters), tsu::ERR_OPEN);
  EXPECT_EQ(r1.fault(), w2.fault());
  // Moved, the file is still known by the name it was opened by; closed, it is free.
  tsu::sys::File moved(std::move(w1));
  EXPECT_EQ(tsu::sys::openForWriting(w2, dir.file("y.dat")), tsu::ERR_OPEN);
  EXPECT_EQ(w2.fault(), "it is already open in this run under the name '" + f + "' (the two names are one file)");
  moved.close();
  EXPECT_EQ(tsu::sys::openForReading(r1, f, tsu::sys::Share::DenyWriters), 0);
  EXPECT_EQ(r1.fault(), "");
  r1.close();
  // A lock held apart from these files is another program's.
  const int other = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  EXPECT_EQ(tsu::sys::openForWriting(w2, f), tsu::ERR_OPEN);
  EXPECT_EQ(w2.fault(), "held by another program");
  EXPECT_EQ(tsu::sys::openForReading(r1, dir.file("y.dat"), tsu::sys::Share::DenyWriters), tsu::ERR_OPEN);
  EXPECT_EQ(r1.fault(), "held by another program");
  ::close(other);
  // A folder of that name is no file to read.
  tsu::sys::File d;
  EXPECT_EQ(tsu::sys::openForReading(d, dir.path(), tsu::sys::Share::DenyAll), tsu::ERR_ACCESS);
  EXPECT_FALSE(d.isOpen());
}

// Every failed open of an output file says the system's own reason; only a lock another program holds
// is "held by another program" (see FileNamesAndSharing).
TEST(Platform, OutputOpenFailuresGiveTheirReason) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(dir.file("socket").size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, dir.file("socket").c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const struct {
    const char* name;
    int status;
    const char* fault;
  } cases[] = {
      {"folder", tsu::ERR_ACCESS, "is a directory"},
      {"no/such/folder.dat", tsu::ERR_NOT_FOUND, "no such file or directory"},
      {"pipe", tsu::ERR_ACCESS, "it is a named pipe that no program reads"},  // at once, not waiting
      {"socket", tsu::ERR_ACCESS, "it is a socket"},
  };
  for (const auto& c : cases) {
    tsu::sys::File f;
    EXPECT_EQ(tsu::sys::openForWriting(f, dir.file(c.name)), c.status) << c.name;
    EXPECT_EQ(f.fault(), c.fault) << c.name;
    EXPECT_FALSE(f.isOpen()) << c.name;
  }
  ::close(sock);
}

TEST(Platform, DevicesAndReadPipesAreWrittenAsTheyStand) {
  TempDir dir;
  // A link to a device: neither truncated nor locked, so a second writer may take it too.
  ASSERT_EQ(::symlink("/dev/null", dir.file("discard.dat").c_str()), 0);
  tsu::sys::File a, b;
  ASSERT_EQ(tsu::sys::openForWriting(a, dir.file("discard.dat")), 0) << a.fault();
  ASSERT_EQ(tsu::sys::openForWriting(b, dir.file("discard.dat")), 0) << b.fault();
  EXPECT_GE(std::fputs("records\r\n", a.get()), 0);
  EXPECT_EQ(a.close(), 0);
  EXPECT_EQ(b.close(), 0);
  // A named pipe with a reader takes the records in order.
  const std::string pipe = dir.file("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  tsu::sys::File w;
  ASSERT_EQ(tsu::sys::openForWriting(w, pipe), 0) << w.fault();
  EXPECT_GE(std::fputs("a record\r\n", w.get()), 0);
  EXPECT_EQ(w.close(), 0);
  char buf[64] = {};
  EXPECT_EQ(::read(reader, buf, sizeof buf), 10);
  EXPECT_STREQ(buf, "a record\r\n");
  ::close(reader);
}

namespace {

// In a child process: standard output closed, the streams readied, then an output file opened. JAILED:
// in a root folder without /dev, in a folder that may be written but not read (mode 333), as a user
// without privileges; FEW: so few descriptors at hand that no pipe can be had. Returns what went wrong.
enum ClosedStdout { HELD, NO_SETUP, STILL_CLOSED, TAKES_WRITES, NO_FILE, FILE_ON_STDOUT };
ClosedStdout closedStdout(const std::string& root, bool jailed, bool few) {
  if (jailed ? ::chroot(root.c_str()) != 0 || ::chdir("/run") != 0 || ::setgroups(0, nullptr) != 0 ||
                   ::setgid(65534) != 0 || ::setuid(65534) != 0
             : ::chdir((root + "/run").c_str()) != 0)
    return NO_SETUP;
  ::close(STDOUT_FILENO);
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return NO_SETUP;
  rlimit three = limit;
  three.rlim_cur = 3;  // descriptor 1 is free, a pipe takes two
  if (few && ::setrlimit(RLIMIT_NOFILE, &three) != 0) return NO_SETUP;
  tsu::sys::prepareStandardStreams();
  if (few && ::setrlimit(RLIMIT_NOFILE, &limit) != 0) return NO_SETUP;
  if (::fcntl(STDOUT_FILENO, F_GETFD) == -1) return STILL_CLOSED;
  if (::write(STDOUT_FILENO, "x", 1) != -1) return TAKES_WRITES;
  tsu::sys::File f;
  if (tsu::sys::openForWriting(f, "out.dat") != 0) return NO_FILE;
  return ::fileno(f.get()) <= STDERR_FILENO ? FILE_ON_STDOUT : HELD;
}

}  // namespace

// A closed standard output is held by a descriptor that takes no writes, one to be had without /dev or
// a readable folder, so that no file the run opens takes descriptor 1 and the console lines with it.
TEST(Platform, AClosedStandardOutputIsHeldWhereNoFileCanTakeIt) {
  const struct {
    const char* what;
    bool jailed, few;
  } cases[] = {
      {"as it is", false, false},
      {"no pipe to be had", false, true},
      // A root folder of its own: root only.
      {"without /dev, in a folder that may be written but not read", true, false},
      {"without /dev, and no pipe to be had", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir root;
    ASSERT_EQ(::mkdir(root.file("run").c_str(), 0700), 0);
    ASSERT_EQ(::chmod(root.file("run").c_str(), 0333), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) ::_exit(closedStdout(root.path(), c.jailed, c.few));
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::chmod(root.file("run").c_str(), 0700);  // so that the folder can be removed
    ASSERT_TRUE(WIFEXITED(status));
    if (c.jailed && WEXITSTATUS(status) == NO_SETUP) GTEST_SKIP() << "no root folder of its own to be had here";
    EXPECT_EQ(WEXITSTATUS(status), HELD);
  }
}
