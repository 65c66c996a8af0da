#include "base/Platform.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "base/FatalError.hpp"

namespace tsu::sys {

File::File(File&& o) noexcept : fp_(o.fp_), name_(std::move(o.name_)) { o.fp_ = nullptr; }
File& File::operator=(File&& o) noexcept {
  if (this != &o) {
    close();
    fp_ = o.fp_;
    name_ = std::move(o.name_);
    o.fp_ = nullptr;
  }
  return *this;
}
File::~File() { close(); }

int File::close() {
  if (!fp_) return 0;
  const int rc = std::fclose(fp_);  // releases the lock with the descriptor
  fp_ = nullptr;
  return rc == 0 ? 0 : ERR_WRITE;
}

int File::adopt(int fd, const char* mode, const std::string& name) {
  std::FILE* fp = ::fdopen(fd, mode);
  if (!fp) {
    ::close(fd);
    return ERR_OPEN;
  }
  fp_ = fp;
  name_ = name;
  return 0;
}

static int statusOfErrno(int e) {
  if (e == ENOENT || e == ENOTDIR) return ERR_NOT_FOUND;
  if (e == EACCES || e == EPERM || e == EISDIR || e == EROFS) return ERR_ACCESS;
  return ERR_OPEN;
}

int openForReading(File& f, const std::string& name, Share share) {
  f.close();
  // Without O_NONBLOCK a named pipe that no one writes would hold the open for ever.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return statusOfErrno(errno);
  // Read regular files only: a folder reads as an empty file, a pipe waits for its writer, a device
  // may never end.
  struct stat st;
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return ERR_ACCESS;
  }
  const int how = share == Share::DenyAll ? LOCK_EX : LOCK_SH;
  if (::flock(fd, how | LOCK_NB) != 0) {
    ::close(fd);
    return ERR_OPEN;
  }
  return f.adopt(fd, "rb", name);
}

int openForWriting(File& f, const std::string& name) {
  f.close();
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return statusOfErrno(errno);
  // Take the lock before truncating, so a file another writer holds is left as it is.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return ERR_OPEN;
  }
  return f.adopt(fd, "wb", name);
}

const char* openFault(int status) {
  if (status == ERR_NOT_FOUND) return "file not found";
  if (status == ERR_ACCESS) return "access denied or not a regular file";
  return "access denied";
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
