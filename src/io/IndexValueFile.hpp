#pragma once
// Index-value files: the iteration histories of the gradient methods and the tables of the solver
// studies. One ListOutput record per (index, value) pair, the index in a 12-column integer field and the
// value in a 24-column double field (15 columns for a single-precision value); no header, no blank
// records. The files are opened without a status: a failed open or write stops the run.
#include <cstdint>
#include <string>

#include "base/Records.hpp"

namespace MGRADMETHOD {

class IndexValueFile {
 public:
  void open(const std::string& name) {
    w_.openOrStop(name);
    open_ = true;
  }
  bool isOpen() const { return open_; }
  void put(std::int32_t index, double value) { w_.list({index, value}); }
  void put(std::int32_t index, float value) { w_.list({index, value}); }
  // Closing a file that was never opened does nothing.
  void close() {
    if (open_) w_.close();
    open_ = false;
  }

 private:
  tsu::rec::Writer w_;
  bool open_ = false;
};

}  // namespace MGRADMETHOD
