#pragma once
// The small platform layer: files opened with sharing rules (advisory locks stand in for the
// sharing modes), the local time with hundredths, and file names given as text with a length.
#include <cstdint>
#include <cstdio>
#include <string>

namespace tsu::sys {

enum class Share {
  DenyWriters,  // others may read, not write
  DenyAll       // no other reader or writer
};

// An open file; closes (and unlocks) on destruction.
class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& o) noexcept;
  File& operator=(File&& o) noexcept;
  ~File();
  bool isOpen() const { return fp_ != nullptr; }
  std::FILE* get() const { return fp_; }
  const std::string& name() const { return name_; }
  // Returns 0, or the error number of a failed close (buffered data could not be written).
  int close();
  // Why the last open or close failed, as a message gives it ("file not found", "is a directory",
  // "held by another program", ...); empty after a success.
  const std::string& fault() const { return fault_; }

 private:
  friend int openForReading(File&, const std::string&, Share);
  friend int openForWriting(File&, const std::string&);
  // Takes FD as this file, LOCKED when it holds a lock; closes FD on failure.
  int adopt(int fd, const char* mode, const std::string& name, bool locked);
  int fail(int status, std::string why);
  int refuse(int fd, int status, std::string why);          // closes FD, the descriptor of a failed open
  int lockRefused(int fd, int e, const std::string& name);  // closes FD, whose lock could not be taken
  std::FILE* fp_ = nullptr;
  std::string name_;
  std::string fault_;
  bool locked_ = false;  // known to the run's list of the files it holds locked
};

// IoStatus of the open: 0, 29 (no such file), 30 (its lock is taken: by another program, or by this run
// under another name of the file) or 9 (anything else: access denied, or not a regular file: a folder,
// a pipe, a device). Returns at once whatever the file is, but for a regular file under a lease, whose
// holder it waits for; File::fault() tells why it failed.
int openForReading(File& f, const std::string& name, Share share);
// Creates the file or writes it anew; other writers are denied while it is open. IoStatus: 0, 29 (a
// folder on the way missing), 30 (its lock is taken, as for reading) or 9 (anything else: access denied,
// a folder, a named pipe that no program reads, a socket, a block device). A character device or a named
// pipe that a program reads is written as it stands, neither locked nor truncated; a pipe is never
// waited on, a regular file under a lease is.
int openForWriting(File& f, const std::string& name);

// The system's own reason for the error number E, as it reads inside a message ("is a directory").
std::string errorText(int e);

// Readies the standard streams for a run: one that is closed gets a descriptor of its own that takes no
// writes and needs neither /dev nor a readable folder, so that no file the run opens takes its place, and a write to a pipe that no program reads any more fails instead of ending
// the process. Either way a lost console is a failed write that the run can report.
void prepareStandardStreams();

// The first `len` characters of `name` (none when len < 0), trailing blanks and NULs dropped.
std::string fileName(const std::string& name, int len);
inline std::string fileName(const std::string& name) { return fileName(name, static_cast<int>(name.size())); }

// Bytes of physical memory of this machine (1e18 when it cannot be told).
double physicalMemory();

// Local time of day: hour, minute, second, hundredths of a second.
void localTime(std::int32_t out[4]);

}  // namespace tsu::sys
