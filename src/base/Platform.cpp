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
#include <utility>

#include "base/FatalError.hpp"

namespace tsu::sys {

File::File(File&& o) noexcept : fp_(o.fp_), name_(std::move(o.name_)), fault_(std::move(o.fault_)) {
  o.fp_ = nullptr;
}
File& File::operator=(File&& o) noexcept {
  if (this != &o) {
    close();
    fp_ = o.fp_;
    name_ = std::move(o.name_);
    fault_ = std::move(o.fault_);
    o.fp_ = nullptr;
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

// Closes FD, the descriptor of a failed open of F.
int refuse(File& f, int fd, int status, std::string why) {
  ::close(fd);
  return f.fail(status, std::move(why));
}

// The lock of a file another program holds: 30; any other failure of flock: 9 with its reason.
static int lockRefused(File& f, int fd, int e) {
  if (e == EWOULDBLOCK) return refuse(f, fd, ERR_OPEN, "held by another program");
  return refuse(f, fd, ERR_ACCESS, errorText(e));
}

int File::close() {
  if (!fp_) return 0;
  const int rc = std::fclose(fp_);  // releases the lock with the descriptor
  fp_ = nullptr;
  return rc == 0 ? 0 : fail(ERR_WRITE, errorText(errno));
}

int File::adopt(int fd, const char* mode, const std::string& name) {
  std::FILE* fp = ::fdopen(fd, mode);
  if (!fp) {
    const int e = errno;
    ::close(fd);
    return fail(ERR_ACCESS, errorText(e));
  }
  fp_ = fp;
  name_ = name;
  fault_.clear();
  return 0;
}

int openForReading(File& f, const std::string& name, Share share) {
  f.close();
  const char* const denied = "access denied or not a regular file";
  // Without O_NONBLOCK a named pipe that no one writes would hold the open for ever.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int e = errno;
    if (e == ENOENT || e == ENOTDIR) return f.fail(ERR_NOT_FOUND, "file not found");
    if (e == EACCES || e == EPERM || e == EISDIR || e == EROFS) return f.fail(ERR_ACCESS, denied);
    return f.fail(ERR_ACCESS, errorText(e));
  }
  // Read regular files only: a folder reads as an empty file, a pipe waits for its writer, a device
  // may never end.
  struct stat st;
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    return refuse(f, fd, ERR_ACCESS, denied);
  const int how = share == Share::DenyAll ? LOCK_EX : LOCK_SH;
  if (::flock(fd, how | LOCK_NB) != 0) return lockRefused(f, fd, errno);
  return f.adopt(fd, "rb", name);
}

int openForWriting(File& f, const std::string& name) {
  f.close();
  // Without O_NONBLOCK a named pipe that no program reads would hold the open for ever.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) {
    const int e = errno;
    struct stat st;
    if (e == ENXIO && ::stat(name.c_str(), &st) == 0) {
      if (S_ISFIFO(st.st_mode)) return f.fail(ERR_ACCESS, "it is a named pipe that no program reads");
      if (S_ISSOCK(st.st_mode)) return f.fail(ERR_ACCESS, "it is a socket");
    }
    return f.fail(e == ENOENT || e == ENOTDIR ? ERR_NOT_FOUND : ERR_ACCESS, errorText(e));
  }
  struct stat st;
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    return refuse(f, fd, ERR_ACCESS, errorText(errno));
  // Only a regular file is locked and emptied; a character device or a pipe takes the records as they
  // come. A disk is no place to write records from its first byte on.
  if (S_ISBLK(st.st_mode)) return refuse(f, fd, ERR_ACCESS, "it is a block device");
  if (S_ISREG(st.st_mode)) {
    // The lock comes first, so a file another writer holds is left as it is.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return lockRefused(f, fd, errno);
    if (::ftruncate(fd, 0) != 0) return refuse(f, fd, ERR_ACCESS, errorText(errno));
  }
  return f.adopt(fd, "wb", name);
}

void prepareStandardStreams() {
  std::signal(SIGPIPE, SIG_IGN);
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is FD itself; read-only, so that writes to it fail.
    int got = ::open("/dev/null", O_RDONLY);
    if (got < 0) got = ::open(".", O_RDONLY | O_DIRECTORY);
    if (got >= 0 && got != fd) ::close(got);
  }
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
