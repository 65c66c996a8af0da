#pragma once
// Text record layouts: the free-format ListOutput and ListInput, and the fixed fields (I9, A4,
// g15.8, f10.7, the time line). Every record written ends with CR LF, in files and on the console.
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Platform.hpp"

namespace tsu::rec {

// ---- Fields ----------------------------------------------------------------------------------------
std::string listInt(std::int32_t v);    // 12 columns
std::string listDouble(double v);       // 24 columns
std::string listFloat(float v);         // 15 columns
std::string g15(double v);              // 15-column general field (g15.8)
std::string g15(std::int32_t v);        // an integer under the g15.8 field
std::string f10_7(double v);            // 10 columns, 7 decimals, ten asterisks when it does not fit
std::string a4(std::string_view text);  // the first 4 characters
// The count as the digits of a 9-column integer, left-adjusted and cut ("12", "-3").
std::string countText(std::int32_t n);
// An 8-character text, then hour (I2) and minute, second, hundredths (I2.2), separated by periods.
std::string timeLine(std::string_view text8, const std::int32_t hmsh[4]);

// ---- ListOutput ------------------------------------------------------------------------------------
struct Item {
  enum Kind { Int, Double, Float, Text } kind;
  std::int32_t i = 0;
  double d = 0;
  float f = 0;
  std::string_view t;
  Item(std::int32_t v) : kind(Int), i(v) {}
  Item(double v) : kind(Double), d(v) {}
  Item(float v) : kind(Float), f(v) {}
  Item(std::string_view v) : kind(Text), t(v) {}
  Item(const char* v) : kind(Text), t(v) {}
  Item(const std::string& v) : kind(Text), t(v) {}
};
// The records (without CR LF) that one ListOutput statement writes.
std::vector<std::string> listRecords(std::initializer_list<Item> items);

// A sink of records: an output file or the console.
class Writer {
 public:
  Writer() = default;
  // Opens a data file for writing (created or written anew, other writers denied); IoStatus.
  int open(const std::string& name);
  // Why the last open failed ("is a directory", "held by another program", ...).
  const std::string& openFault() const { return file_.fault(); }
  // Opens like open() and stops the run when the open fails (writers without a status).
  void openOrStop(const std::string& name);
  // One ListOutput statement. A text item that opens the record gets one leading blank, so the
  // console line " f for DART" is written as list({"f for DART"}).
  void list(std::initializer_list<Item> items);
  void record(std::string_view text);            // one record exactly as given
  void bytes(std::string_view raw);              // raw bytes, no record end (binary files)
  void close();                                  // stops the run when buffered data cannot be written
  const std::string& name() const { return name_; }

  // The console: standard output, each record flushed as it is written. A failed write does not stop
  // the run, which would lose its files for the sake of its progress lines; the first failure is kept
  // for the run to report when it ends.
  static Writer& console();
  void flush();
  const std::string& lost() const { return lost_; }

 private:
  Writer(std::FILE* fp, std::string name, bool console) : fp_(fp), name_(std::move(name)), console_(console) {}
  void put(std::string_view s);
  [[noreturn]] void fail(const std::string& why) const;
  void lose(int e);
  sys::File file_;
  std::FILE* fp_ = nullptr;
  std::string name_;
  bool console_ = false;
  std::string lost_;
};

// ---- ListInput and the fixed input fields --------------------------------------------------------
struct InItem {
  enum Kind { Double, Int, Text } kind;
  void* p;
  std::size_t len = 0;  // text length (padded with blanks)
  InItem(double& v) : kind(Double), p(&v) {}
  InItem(std::int32_t& v) : kind(Int), p(&v) {}
  InItem(std::string& v, std::size_t n) : kind(Text), p(&v), len(n) {}
};

class Reader {
 public:
  // The longest record a reader takes (its end not counted); a longer one is a fault, not a
  // buffer that grows until memory runs out. A grid row of millions of nodes still fits.
  static constexpr std::size_t kRecordLimit = 64 * 1024 * 1024;

  Reader() = default;
  // Opens an existing file for reading with the given sharing; IoStatus.
  int open(const std::string& name, sys::Share share);
  // Why the last open failed ("file not found", "held by another program", ...).
  const std::string& openFault() const { return file_.fault(); }
  // Reads from text already in memory (tests, and files read whole).
  static Reader fromText(std::string text, std::string name);

  // Each read starts at the next record. Status-returning forms give the IoStatus (0, -1 end of
  // file, 22 record too long, 59 bad value, 64 bad integer field); the others stop the run on a fault.
  int readList(std::initializer_list<InItem> items);
  void list(std::initializer_list<InItem> items);
  // One ListInput statement into the n doubles v[0..n-1] (an array row); values read before a
  // fault stay in place, the rest are untouched.
  int readRow(double* v, std::size_t n);
  int skipRecord();  // a read with no items
  void skip();
  int readI9(std::int32_t& v);
  void i9(std::int32_t& v);
  int readText(std::string& v, std::size_t len);  // the whole record, padded or cut to len
  void text(std::string& v, std::size_t len);
  // True when the next read would find no record.
  bool atEnd();
  void setRecordLimit(std::size_t bytes) { limit_ = bytes; }  // a smaller limit, for tests
  long recordNumber() const { return recno_; }  // records consumed so far
  const std::string& name() const { return name_; }
  const std::string& lastFault() const { return fault_; }
  void close() { file_.close(); }
  // Stops the run for a non-zero status of the last read, naming the file and the record.
  [[noreturn]] void stop(int status) const;

 private:
  // The next record into LINE: 0, -1 at the end of the file (or a Ctrl-Z record) with the fault
  // AT_END noted, or 22 when the record is too long.
  int nextRecord(std::string& line, const char* atEnd);
  int startRecord(std::string& line);  // nextRecord for a read
  bool fill();
  // Finds NL, the LF that ends the record at pos_ (npos: it runs to the end of the file), reading on
  // as needed and scanning each byte once. False when the record is longer than the limit: known
  // before more than the limit and one read of it are held.
  bool lineEnd(std::size_t& nl);
  // The record at pos_ that ends at NL (as lineEnd found it), without its CR.
  std::string_view pending(std::size_t nl) const;
  template <class At>
  int readItems(std::size_t n, At at);  // one statement over the items at(0) .. at(n - 1)
  sys::File file_;
  std::string buf_;       // unread bytes
  std::size_t pos_ = 0;   // position in buf_
  std::size_t seen_ = 0;  // bytes from pos_ on already scanned and found without an LF
  std::size_t limit_ = kRecordLimit;
  bool eof_ = false;      // no more bytes to fill from
  bool memory_ = false;
  long recno_ = 0;
  std::string name_;
  std::string fault_;
  std::string line_, tok_, norm_;  // scratch of readItems, reused from one record to the next
};

}  // namespace tsu::rec
