#pragma once
// The one way a run stops early: a message number (the process exit status) and a message that names
// the file, the record and the fault. main() prints the message on standard error.
#include <stdexcept>
#include <string>

namespace tsu {

// Message numbers of the run-time library that the system's own files can produce.
enum : int {
  ERR_SETTINGS = 1,    // settings refused by the validator
  ERR_EOF = 24,        // end of file during a read
  ERR_NOT_FOUND = 29,  // file not found
  ERR_OPEN = 30,       // the file's lock is taken (by another program, or by this run under another name)
  ERR_ACCESS = 9,      // permission to access the file denied, or not a regular file
  ERR_RECORD = 22,     // record too long: longer than a reader takes (64 MiB)
  ERR_WRITE = 38,      // write failure
  ERR_ALLOC = 41,      // insufficient virtual memory for an allocation
  ERR_VALUE = 59,      // bad value in a list-directed read
  ERR_INT_FIELD = 64,  // bad character in a fixed-width integer field
  ERR_INTERNAL = 70,   // internal fault: a call the linear-algebra wrapper cannot make
  ERR_SUBSCRIPT = 408  // subscript out of bounds
};

class FatalError : public std::runtime_error {
 public:
  FatalError(int number, const std::string& message) : std::runtime_error(message), number_(number) {}
  int number() const { return number_; }

 private:
  int number_;
};

// Settings that make a run impossible or undefined: exit status 1.
[[noreturn]] inline void refuseSettings(const std::string& message) {
  throw FatalError(ERR_SETTINGS, "settings refused: " + message);
}

}  // namespace tsu
