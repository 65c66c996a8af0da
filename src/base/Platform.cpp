#include "base/Platform.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

#include "base/FatalError.hpp"

namespace tsu::sys {

namespace {

// The files this run holds locked, with the names they were opened by: a lock that cannot be taken may
// be the run's own, through another name of the same file. Never destroyed, so a late close finds it.
struct Held {
  int fd;
  std::string name;
};
std::mutex heldMutex;
std::vector<Held>& held() {
  static auto* files = new std::vector<Held>;
  return *files;
}

void remember(int fd, const std::string& name) {
  const std::lock_guard<std::mutex> lock(heldMutex);
  held().push_back({fd, name});
}

void forget(int fd) {
  const std::lock_guard<std::mutex> lock(heldMutex);
  auto& files = held();
  for (auto it = files.begin(); it != files.end(); ++it)
    if (it->fd == fd) {
      files.erase(it);
      return;
    }
}

// The name this run holds the file of FD locked by, if it does.
bool heldByThisRun(int fd, std::string& name) {
  struct stat st, other;
  if (::fstat(fd, &st) != 0) return false;
  const std::lock_guard<std::mutex> lock(heldMutex);
  for (const Held& h : held())
    if (::fstat(h.fd, &other) == 0 && other.st_dev == st.st_dev && other.st_ino == st.st_ino) {
      name = h.name;
      return true;
    }
  return false;
}

// O_NONBLOCK keeps a named pipe from holding the open. A regular file under a lease (a file server's, on
// a shared folder) refuses it until the holder lets go, so it is opened again, waiting as a plain open
// does, through its path-only descriptor: that can only be the same file, never a pipe put in its place.
// Without /proc only the name is left, and a pipe swapped in at that moment would be waited on.
int openWithoutWaitingOnPipes(const std::string& name, int flags) {
  int fd = ::open(name.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd >= 0 || errno != EWOULDBLOCK) return fd;
  const int path = ::open(name.c_str(), O_PATH | O_CLOEXEC);
  struct stat st;
  if (path >= 0 && ::fstat(path, &st) == 0 && S_ISREG(st.st_mode)) {
    const int plain = (flags & ~O_CREAT) | O_CLOEXEC;
    const std::string self = "/proc/self/fd/" + std::to_string(path);
    fd = ::open(self.c_str(), plain);
    if (fd < 0 && errno == ENOENT) fd = ::open(name.c_str(), plain);
  } else {
    errno = EWOULDBLOCK;
  }
  const int e = errno;
  if (path >= 0) ::close(path);
  errno = e;
  return fd;
}

// A path that names nothing: a missing file, or a folder on the way missing.
bool notFound(int e) { return e == ENOENT || e == ENOTDIR; }

// What FD is, into ST, with O_NONBLOCK cleared now that it is known not to be waited on; false with
// errno set when either cannot be had.
bool blockingAgain(int fd, struct stat& st) {
  const int flags = ::fcntl(fd, F_GETFL);
  return ::fstat(fd, &st) == 0 && flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

}  // namespace

File::File(File&& o) noexcept
    : fp_(o.fp_), name_(std::move(o.name_)), fault_(std::move(o.fault_)), locked_(o.locked_) {
  o.fp_ = nullptr;
  o.locked_ = false;
}
File& File::operator=(File&& o) noexcept {
  if (this != &o) {
    close();
    fp_ = o.fp_;
    name_ = std::move(o.name_);
    fault_ = std::move(o.fault_);
    locked_ = o.locked_;
    o.fp_ = nullptr;
    o.locked_ = false;
  }
  return *this;
}
File::~File() { close(); }

std::string errorText(int e) {
  std::string s = std::strerror(e);
  if (s.size() > 1 && std::isupper(static_cast<unsigned char>(s[0])) && std::islower(static_cast<unsigned char>(s[1])))
    s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return s;
}

int File::fail(int status, std::string why) {
  fault_ = std::move(why);
  return status;
}

int File::refuse(int fd, int status, std::string why) {
  ::close(fd);
  return fail(status, std::move(why));
}

// A lock that is taken: 30, said as the run's own when it holds the file under another name; any other
// failure of flock: 9 with its reason.
int File::lockRefused(int fd, int e, const std::string& name) {
  if (e != EWOULDBLOCK) return refuse(fd, ERR_ACCESS, errorText(e));
  std::string other;
  if (!heldByThisRun(fd, other)) return refuse(fd, ERR_OPEN, "held by another program");
  if (other == name) return refuse(fd, ERR_OPEN, "it is already open in this run");
  return refuse(fd, ERR_OPEN,
                "it is already open in this run under the name '" + other + "' (the two names are one file)");
}

int File::close() {
  if (!fp_) return 0;
  if (locked_) forget(::fileno(fp_));
  locked_ = false;
  const int rc = std::fclose(fp_);  // releases the lock with the descriptor
  fp_ = nullptr;
  return rc == 0 ? 0 : fail(ERR_WRITE, errorText(errno));
}

int File::adopt(int fd, const char* mode, const std::string& name, bool locked) {
  std::FILE* fp = ::fdopen(fd, mode);
  if (!fp) {
    const int e = errno;
    ::close(fd);
    return fail(ERR_ACCESS, errorText(e));
  }
  fp_ = fp;
  name_ = name;
  fault_.clear();
  locked_ = locked;
  if (locked) remember(fd, name);
  return 0;
}

int openForReading(File& f, const std::string& name, Share share) {
  f.close();
  const char* const denied = "access denied or not a regular file";
  const int fd = openWithoutWaitingOnPipes(name, O_RDONLY);
  if (fd < 0) {
    const int e = errno;
    if (notFound(e)) return f.fail(ERR_NOT_FOUND, "file not found");
    if (e == EACCES || e == EPERM || e == EISDIR || e == EROFS) return f.fail(ERR_ACCESS, denied);
    return f.fail(ERR_ACCESS, errorText(e));
  }
  // Read regular files only: a folder reads as an empty file, a pipe waits for its writer, a device
  // may never end.
  struct stat st;
  if (!blockingAgain(fd, st) || !S_ISREG(st.st_mode)) return f.refuse(fd, ERR_ACCESS, denied);
  const int how = share == Share::DenyAll ? LOCK_EX : LOCK_SH;
  if (::flock(fd, how | LOCK_NB) != 0) return f.lockRefused(fd, errno, name);
  return f.adopt(fd, "rb", name, true);
}

int openForWriting(File& f, const std::string& name) {
  f.close();
  const int fd = openWithoutWaitingOnPipes(name, O_WRONLY | O_CREAT);
  if (fd < 0) {
    const int e = errno;
    struct stat st;
    if (e == ENXIO && ::stat(name.c_str(), &st) == 0) {
      if (S_ISFIFO(st.st_mode)) return f.fail(ERR_ACCESS, "it is a named pipe that no program reads");
      if (S_ISSOCK(st.st_mode)) return f.fail(ERR_ACCESS, "it is a socket");
    }
    return f.fail(notFound(e) ? ERR_NOT_FOUND : ERR_ACCESS, errorText(e));
  }
  struct stat st;
  if (!blockingAgain(fd, st)) return f.refuse(fd, ERR_ACCESS, errorText(errno));
  // Only a regular file is locked and emptied; a character device or a pipe takes the records as they
  // come. A disk is no place to write records from its first byte on.
  if (S_ISBLK(st.st_mode)) return f.refuse(fd, ERR_ACCESS, "it is a block device");
  const bool regular = S_ISREG(st.st_mode);
  if (regular) {
    // The lock comes first, so a file another writer holds is left as it is.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return f.lockRefused(fd, errno, name);
    if (::ftruncate(fd, 0) != 0) return f.refuse(fd, ERR_ACCESS, errorText(errno));
  }
  return f.adopt(fd, "wb", name, regular);
}

namespace {

// Holds the closed standard descriptor FD with one that takes no writes and needs neither /dev nor a
// readable folder: the read end of a pipe whose write end is closed or, when no pipe can be had (it
// takes two descriptors), a path-only descriptor of the root folder.
void holdClosed(int fd) {
  int got = -1, ends[2];
  if (::pipe(ends) == 0) {
    ::close(ends[1]);
    got = ends[0];
  } else {
    got = ::open("/", O_PATH);
  }
  if (got >= 0 && got != fd) {
    ::dup2(got, fd);
    ::close(got);
  }
}

}  // namespace

void prepareStandardStreams() {
  std::signal(SIGPIPE, SIG_IGN);
  for (int fd = 0; fd <= 2; ++fd)
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) holdClosed(fd);
}

std::string fileName(const std::string& name, int len) {
  if (len < 0) len = 0;
  std::string s = name.substr(0, static_cast<std::size_t>(len));
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

double physicalMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long size = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || size <= 0) return 1e18;
  return static_cast<double>(pages) * static_cast<double>(size);
}

void localTime(std::int32_t out[4]) {
  struct timeval tv;
  ::gettimeofday(&tv, nullptr);
  std::tm tmv;
  const std::time_t t = tv.tv_sec;
  ::localtime_r(&t, &tmv);
  out[0] = tmv.tm_hour;
  out[1] = tmv.tm_min;
  out[2] = tmv.tm_sec;
  out[3] = static_cast<std::int32_t>(tv.tv_usec / 10000);
}

}  // namespace tsu::sys
