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

 private:
  friend int openForReading(File&, const std::string&, Share);
  friend int openForWriting(File&, const std::string&);
  int adopt(int fd, const char* mode, const std::string& name);  // closes fd on failure
  std::FILE* fp_ = nullptr;
  std::string name_;
};

// IoStatus of the open: 0, 29 (no such file), 9 (access denied, or not a regular file: a folder, a
// pipe, a device) or 30 (held by another program). Returns at once whatever the file is.
int openForReading(File& f, const std::string& name, Share share);
// The fault of a failed openForReading as a message gives it ("file not found", ...).
const char* openFault(int status);
// Creates the file or writes it anew; other writers are denied while it is open.
int openForWriting(File& f, const std::string& name);

// The first `len` characters of `name` (none when len < 0), trailing blanks and NULs dropped.
std::string fileName(const std::string& name, int len);
inline std::string fileName(const std::string& name) { return fileName(name, static_cast<int>(name.size())); }

// Bytes of physical memory of this machine (1e18 when it cannot be told).
double physicalMemory();

// Local time of day: hour, minute, second, hundredths of a second.
void localTime(std::int32_t out[4]);

}  // namespace tsu::sys
