/*
 * Turns values into the fixed-width text fields of list-directed and formatted records, and reads
 * such records back. The field functions build their strings from decimalDigits and rjust.
 * listRecords packs fields into records of at most 80 columns, which Writer emits with CR LF ends;
 * a file's failed write throws FatalError, while the console only keeps the first error text.
 * Reader holds the file in buf_, read a chunk at a time, with pos_ at the next record and seen_
 * counting the bytes already scanned; it splits, counts and parses records. Its int-returning
 * forms give a status and leave fault_ for the caller, while list, skip, i9 and text turn any
 * non-zero status into a FatalError through stop.
 */
#include "base/Records.hpp"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/FatalError.hpp"

namespace tsu::rec {

namespace {

std::string rjust(std::string s, std::size_t width) {
  // A string already as wide as WIDTH or wider comes back whole, never cut.
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

// |a| (finite, > 0) as `digits` significant decimal digits and the decimal exponent of the first.
void decimalDigits(double a, int digits, std::string& mant, int& exp10) {
  char buf[64];
  // With digits-1 places after the point the e form holds exactly DIGITS significant digits, and
  // snprintf carries any rounding into the exponent: a = 1234.5 with 3 digits prints 1.23e+03,
  // giving mant "123" and exp10 3.
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, a);
  mant.clear();
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') mant.push_back(*p);
  exp10 = std::atoi(p + 1);
}

std::string nonFinite(double v, std::size_t width) {
  if (std::isnan(v)) return rjust("NaN", width);
  return rjust(v < 0 ? "-Infinity" : "Infinity", width);
}

// The free-format field of a double (sig = 15) or a float (sig = 7).
std::string listReal(double v, int sig, int fixedWidth, int trailing, int expDigits, std::size_t width) {
  if (!std::isfinite(v)) return nonFinite(v, width);
  if (v == 0.0) {
    std::string z = "0." + std::string(sig, '0') + "E+" + std::string(expDigits, '0');
    return rjust(z, width);
  }
  std::string mant;
  int e;
  decimalDigits(std::fabs(v), sig, mant, e);
  std::string s;
  // Fixed form while the decimal exponent lies in -1..sig-1, so all sig digits fit: the double
  // 1234.5 has e = 3 and gives 1234.50000000000, right-justified in 19 columns plus 5 blanks, 24
  // in all like the exponent form.
  if (e >= -1 && e <= sig - 1) {
    if (e >= 0)
      s = mant.substr(0, e + 1) + "." + mant.substr(e + 1);
    else
      s = "0." + mant;
    if (v < 0) s.insert(0, 1, '-');
    return rjust(s, fixedWidth) + std::string(trailing, ' ');
  }
  // The exponent form puts one digit before the point, so one more digit is taken to keep sig
  // after it: the double 1e-5 becomes 1.000000000000000E-005, right-justified in 24 columns.
  decimalDigits(std::fabs(v), sig + 1, mant, e);
  char ebuf[16];
  std::snprintf(ebuf, sizeof ebuf, "E%c%0*d", e < 0 ? '-' : '+', expDigits, std::abs(e));
  s = mant.substr(0, 1) + "." + mant.substr(1) + ebuf;
  if (v < 0) s.insert(0, 1, '-');
  return rjust(s, width);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

constexpr std::size_t kChunk = 1 << 20;  // bytes of one read from a file

// A value as a message shows it: control and non-ASCII bytes as '?', long values cut.
std::string shown(std::string_view tok) {
  // Only the first 40 bytes are kept; a byte below 0x20 or above 0x7e, which includes any negative
  // char, shows as '?'.
  std::string s(tok.substr(0, 40));
  for (char& c : s)
    if (c < 0x20 || c > 0x7e) c = '?';
  if (tok.size() > 40) s += "...";
  return s;
}

// B must be lower case, as only A is folded.
bool ieq(std::string_view a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

bool digitsAt(std::string_view s, std::size_t& i) {
  const std::size_t start = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  return i > start;
}

// A list-input real: integer, fixed or exponent form, exponent letter E, D or Q in either case
// or a signed exponent without a letter; NaN, Inf and Infinity in either case.
// NORM is scratch space, kept by the caller so that a long read does not allocate per value.
bool parseReal(std::string_view tok, double& out, std::string& norm) {
  // NORM is rebuilt in the form strtod reads (sign, mantissa, 'e', exponent sign and digits), so
  // "1.5D-3" becomes "1.5e-3" and "2+5" becomes "2e+5".
  std::size_t i = 0;
  norm.clear();
  if (i < tok.size() && (tok[i] == '+' || tok[i] == '-')) norm.push_back(tok[i++]);
  std::string_view rest = tok.substr(i);
  if (ieq(rest, "nan")) {
    out = std::nan("");
    return true;
  }
  if (ieq(rest, "inf") || ieq(rest, "infinity")) {
    out = (!norm.empty() && norm[0] == '-') ? -HUGE_VAL : HUGE_VAL;
    return true;
  }
  const std::size_t m0 = i;
  const bool intDigits = digitsAt(tok, i);
  bool fracDigits = false;
  if (i < tok.size() && tok[i] == '.') {
    ++i;
    fracDigits = digitsAt(tok, i);
  }
  // A digit is needed on at least one side of the point: ".5" and "1." pass, "." and "E5" fail.
  if (!intDigits && !fracDigits) return false;
  norm.append(tok.substr(m0, i - m0));
  if (i < tok.size()) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(tok[i])));
    if (c == 'E' || c == 'D' || c == 'Q') ++i;
    else if (c != '+' && c != '-') return false;
    norm.push_back('e');
    if (i < tok.size() && (tok[i] == '+' || tok[i] == '-')) norm.push_back(tok[i++]);
    const std::size_t e0 = i;
    // An exponent letter or sign needs digits after it: "1E" and "1E+" fail.
    if (!digitsAt(tok, i)) return false;
    norm.append(tok.substr(e0, i - e0));
  }
  // Characters left after the number make the whole token bad; it is never read as a shorter
  // number.
  if (i != tok.size()) return false;
  out = std::strtod(norm.c_str(), nullptr);
  return true;
}

bool parseInt(std::string_view tok, std::int32_t& out) {
  std::size_t i = 0;
  bool neg = false;
  if (i < tok.size() && (tok[i] == '+' || tok[i] == '-')) neg = tok[i++] == '-';
  // An empty token or a lone sign is no integer.
  if (i == tok.size()) return false;
  long long v = 0;
  for (; i < tok.size(); ++i) {
    if (tok[i] < '0' || tok[i] > '9') return false;
    v = v * 10 + (tok[i] - '0');
    // Capping the magnitude at 2^31 while accumulating keeps a long digit string from overflowing
    // v; the check below then accepts -2147483648 and rejects +2147483648.
    if (v > 2147483648LL) return false;
  }
  if (neg) v = -v;
  if (v > 2147483647LL || v < -2147483648LL) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

}  // namespace

// ---- Fields ----------------------------------------------------------------------------------------

std::string listInt(std::int32_t v) { return rjust(std::to_string(v), 12); }
// A double takes 24 columns, 19 fixed digits plus 5 trailing blanks in fixed form; a float takes
// 15, 11 plus 4.
std::string listDouble(double v) { return listReal(v, 15, 19, 5, 3, 24); }
std::string listFloat(float v) { return listReal(static_cast<double>(v), 7, 11, 4, 2, 15); }

std::string g15(double v) {
  if (!std::isfinite(v)) return nonFinite(v, 15);
  if (v == 0.0) return "  0.0000000    ";
  std::string mant;
  int e;
  decimalDigits(std::fabs(v), 8, mant, e);
  std::string s;
  if (e >= -1 && e <= 7) {
    s = e >= 0 ? mant.substr(0, e + 1) + "." + mant.substr(e + 1) : "0." + mant;
    if (v < 0) s.insert(0, 1, '-');
    return rjust(s, 11) + "    ";
  }
  // For example 1.5e10 gives mant "15000000", e = 10, fe = 11 and the field " 0.15000000E+11".
  const int fe = e + 1;  // 0.d1d2... times 10^fe
  char ebuf[16];
  // Three exponent digits leave no room for the letter, so the sign follows the mantissa directly,
  // as in 0.15000000+100.
  if (std::abs(fe) >= 100)
    std::snprintf(ebuf, sizeof ebuf, "%c%03d", fe < 0 ? '-' : '+', std::abs(fe));
  else
    std::snprintf(ebuf, sizeof ebuf, "E%c%02d", fe < 0 ? '-' : '+', std::abs(fe));
  s = "0." + mant + ebuf;
  if (v < 0) s.insert(0, 1, '-');
  return rjust(s, 15);
}

std::string g15(std::int32_t v) { return rjust(std::to_string(v), 15); }

std::string f10_7(double v) {
  if (!std::isfinite(v)) return nonFinite(v, 10);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.7f", v);
  std::string s(buf);
  // Seven decimals and the point leave little room: 12.5 gives 12.5000000, exactly 10 columns,
  // while -12.5 would need 11 and comes out as ten stars.
  if (s.size() > 10) return std::string(10, '*');
  return rjust(s, 10);
}

std::string a4(std::string_view text) {
  std::string s(text.substr(0, 4));
  s.resize(4, ' ');
  return s;
}

std::string countText(std::int32_t n) {
  std::string s = std::to_string(n);
  // A number wider than 9 characters, such as -100000000, shows as nine stars.
  return s.size() > 9 ? std::string(9, '*') : s;
}

std::string timeLine(std::string_view text8, const std::int32_t hmsh[4]) {
  std::string s(text8.substr(0, 8));
  s.resize(8, ' ');
  for (int k = 0; k < 4; ++k) {
    const std::int32_t v = hmsh[k];
    if (k > 0) s.push_back('.');
    char buf[16];
    if (v < 0 || v > 99)
      std::snprintf(buf, sizeof buf, "**");
    else if (k == 0)
      std::snprintf(buf, sizeof buf, "%2d", v);
    else
      std::snprintf(buf, sizeof buf, "%02d", v);
    s += buf;
  }
  return s;
}

// ---- ListOutput ------------------------------------------------------------------------------------

std::vector<std::string> listRecords(std::initializer_list<Item> items) {
  std::vector<std::string> out;
  std::string rec;
  bool lastText = false;
  for (const Item& it : items) {
    std::string field;
    switch (it.kind) {
      case Item::Int: field = listInt(it.i); break;
      case Item::Double: field = listDouble(it.d); break;
      case Item::Float: field = listFloat(it.f); break;
      case Item::Text: field = std::string(it.t); break;
    }
    const bool text = it.kind == Item::Text;
    // A text item gets a leading blank at the start of a record or after a number, while
    // consecutive text items abut; numbers bring their own leading blanks within their widths.
    std::string placed = (text && (rec.empty() || !lastText)) ? " " + field : field;
    // A field that would push the record past 80 columns starts a new record; a single field wider
    // than 80 still goes whole into the empty record.
    if (!rec.empty() && rec.size() + placed.size() > 80) {
      out.push_back(rec);
      rec.clear();
      placed = text ? " " + field : field;
    }
    rec += placed;
    lastText = text;
  }
  // An empty list still yields one record, a single blank.
  if (rec.empty() && out.empty()) rec = " ";
  if (!rec.empty()) out.push_back(rec);
  return out;
}

Writer& Writer::console() {
  // The console writer never throws on a failed write: put and flush only record the first error
  // in lost_.
  static Writer w(stdout, "the console (standard output)", true);
  return w;
}

int Writer::open(const std::string& name) {
  name_ = name;
  const int st = sys::openForWriting(file_, name);
  // fp_ stays null after a failed open, so a later put fails with "the file is not open".
  fp_ = st == 0 ? file_.get() : nullptr;
  // A file's records stay in this 1 MiB buffer until it fills or the file is closed; only the
  // console is flushed after each record.
  if (fp_) std::setvbuf(fp_, nullptr, _IOFBF, 1 << 20);
  return st;
}

void Writer::openOrStop(const std::string& name) {
  const int st = open(name);
  if (st != 0) throw FatalError(st, "cannot open the file '" + name + "' for writing: " + openFault());
}

void Writer::fail(const std::string& why) const {
  throw FatalError(ERR_WRITE, "write to the file '" + name_ + "' failed: " + why);
}

void Writer::lose(int e) {
  // Later errors are dropped; the first one is the reason kept.
  if (lost_.empty()) lost_ = sys::errorText(e);
}

void Writer::put(std::string_view s) {
  if (fp_ && std::fwrite(s.data(), 1, s.size(), fp_) == s.size()) return;
  const int e = errno;
  if (console_) return lose(e);
  fail(fp_ ? sys::errorText(e) : "the file is not open");
}

void Writer::flush() {
  if (console_ && std::fflush(fp_) != 0) lose(errno);
}

void Writer::record(std::string_view text) {
  put(text);
  put("\r\n");
  flush();
}

void Writer::bytes(std::string_view raw) { put(raw); }

void Writer::list(std::initializer_list<Item> items) {
  for (const std::string& r : listRecords(items)) record(r);
}

void Writer::close() {
  if (file_.close() != 0) fail(file_.fault());
  fp_ = nullptr;
}

// ---- ListInput -------------------------------------------------------------------------------------

int Reader::open(const std::string& name, sys::Share share) {
  name_ = name;
  // Every position and count starts anew, so a reopened Reader carries nothing over from the old
  // file.
  buf_.clear();
  pos_ = 0;
  seen_ = 0;
  recno_ = 0;
  memory_ = false;
  const int st = sys::openForReading(file_, name, share);
  // A failed open counts as end of file: fill never reads, and a read reports end of file.
  eof_ = st != 0;
  return st;
}

Reader Reader::fromText(std::string text, std::string name) {
  Reader r;
  r.buf_ = std::move(text);
  // eof_ set up front keeps fill from ever reading; the given text is the whole input.
  r.eof_ = true;
  r.memory_ = true;
  r.name_ = std::move(name);
  return r;
}

bool Reader::fill() {
  if (eof_ || !file_.isOpen()) return false;
  // Bytes before pos_ are consumed and dropped first, leaving pos_ at 0; seen_ counts from pos_
  // and so stays valid.
  if (pos_ > 0) {
    buf_.erase(0, pos_);
    pos_ = 0;
  }
  const std::size_t old = buf_.size();
  // A record longer than one read gets room at once for the longest one taken: grown step by
  // step, the buffer would hold its old and its new copy together.
  if (old >= kChunk && buf_.capacity() < limit_ + 1 + kChunk) buf_.reserve(limit_ + 1 + kChunk);
  buf_.resize(old + kChunk);
  const std::size_t got = std::fread(&buf_[old], 1, kChunk, file_.get());
  buf_.resize(old + got);
  // A read of zero bytes, whether end of file or an error, stops all further reading.
  if (got == 0) eof_ = true;
  return got > 0;
}

bool Reader::lineEnd(std::size_t& nl) {
  // seen_ lets atEnd() and the read after it share one scan.
  while ((nl = buf_.find('\n', pos_ + seen_)) == std::string::npos) {
    seen_ = buf_.size() - pos_;  // fill() may move the record to the front
    if (seen_ > limit_ + 1) return false;  // too long even if a CR LF comes next
    if (!fill()) break;
  }
  // A last record without an LF ends at the end of the buffer.
  const std::size_t end = nl == std::string::npos ? buf_.size() : nl;
  seen_ = end - pos_;
  // A CR before the LF is not counted against limit_.
  const bool cr = seen_ > 0 && buf_[end - 1] == '\r';  // part of the record end
  return seen_ - (cr ? 1 : 0) <= limit_;
}

int Reader::nextRecord(std::string& line, const char* atEnd) {
  std::size_t nl;
  if (!lineEnd(nl)) {
    fault_ = "record longer than " + std::to_string(limit_) + " bytes";
    return ERR_RECORD;
  }
  if (pos_ < buf_.size()) {
    line.assign(pending(nl));
    // A record holding only Ctrl-Z is left unconsumed, so each later read also stops there.
    if (line != "\x1a") {  // Ctrl-Z marks the end of the file
      pos_ = nl == std::string::npos ? buf_.size() : nl + 1;
      seen_ = 0;
      ++recno_;
      return 0;
    }
  }
  // Status -1 means end of file; fault_ takes the caller's text for it.
  fault_ = atEnd;
  return -1;
}

bool Reader::atEnd() {
  std::size_t nl;
  if (!lineEnd(nl)) return false;  // a record, though too long to read
  return pos_ >= buf_.size() || pending(nl) == "\x1a";
}

std::string_view Reader::pending(std::size_t nl) const {
  // The view points into buf_ and lasts only until the next fill moves or grows it.
  std::string_view record(buf_.data() + pos_, (nl == std::string::npos ? buf_.size() : nl) - pos_);
  if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
  return record;
}

template <class At>
int Reader::readItems(std::size_t n, At at) {
  // Reading no items still consumes one record.
  if (n == 0) return skipRecord();
  std::string& line = line_;
  if (const int st = startRecord(line)) return st;
  std::size_t p = 0;
  bool commaDue = false;  // a value was read and its separator has had no comma yet
  // Values may continue onto following records; a record end counts as a blank.
  for (std::size_t idx = 0; idx < n;) {
    const InItem k = at(idx);
    while (p < line.size() && isBlank(line[p])) ++p;
    if (p >= line.size()) {
      if (const int st = nextRecord(line, "end of file before every value was read")) return st;
      p = 0;
      continue;
    }
    const char c = line[p];
    if (c == '/') return 0;  // the items not yet read keep their values
    if (c == ',') {
      ++p;
      if (commaDue) {  // record ends count as blanks: still the separator of the last value
        commaDue = false;
        continue;
      }
      // For "1,,3" read into three integers: after 1 its comma is consumed, the second comma finds
      // commaDue false and skips the second item unchanged, then 3 fills the third.
      ++idx;  // an empty value leaves its item unchanged
      continue;
    }
    std::string& tok = tok_;
    tok.clear();
    bool quoted = false;
    if (c == '\'' || c == '"') {
      quoted = true;
      std::size_t q = p + 1;
      bool closed = false;
      while (q < line.size()) {
        if (line[q] == c) {
          // A doubled quote inside stands for one: 'it''s' reads as it's.
          if (q + 1 < line.size() && line[q + 1] == c) {
            tok.push_back(c);
            q += 2;
            continue;
          }
          closed = true;
          ++q;
          break;
        }
        tok.push_back(line[q++]);
      }
      if (!closed) {
        fault_ = "quoted value not closed within its record";
        return ERR_VALUE;
      }
      p = q;
    } else {
      std::size_t q = p;
      while (q < line.size() && !isBlank(line[q]) && line[q] != ',' && line[q] != '/') ++q;
      tok.assign(line, p, q - p);
      p = q;
    }
    bool ok = true;
    switch (k.kind) {
      case InItem::Double: {
        double v;
        // A quoted token is never accepted as a number.
        ok = !quoted && tok.find('*') == std::string::npos && parseReal(tok, v, norm_);
        if (ok) *static_cast<double*>(k.p) = v;
        break;
      }
      case InItem::Int: {
        std::int32_t v;
        ok = !quoted && parseInt(tok, v);
        if (ok) *static_cast<std::int32_t*>(k.p) = v;
        break;
      }
      case InItem::Text: {
        std::string& s = *static_cast<std::string*>(k.p);
        s = tok.substr(0, k.len);
        s.resize(k.len, ' ');
        break;
      }
    }
    if (!ok) {
      fault_ = "bad value '" + shown(tok) + "'" +
               (k.kind == InItem::Double ? " where a number is expected" : " where an integer is expected");
      return ERR_VALUE;
    }
    ++idx;
    while (p < line.size() && isBlank(line[p])) ++p;
    // A comma following the value on the same record is consumed here; otherwise commaDue makes a
    // comma that opens the next value, even on a later record, count as this separator and not as
    // an empty value.
    commaDue = !(p < line.size() && line[p] == ',');
    if (!commaDue) ++p;
  }
  return 0;
}

int Reader::readList(std::initializer_list<InItem> items) {
  return readItems(items.size(), [&items](std::size_t k) { return items.begin()[k]; });
}

int Reader::readRow(double* v, std::size_t n) {
  return readItems(n, [v](std::size_t k) { return InItem(v[k]); });
}

int Reader::startRecord(std::string& line) {
  // fault_ is cleared so that stop reports only this read's reason.
  fault_.clear();
  return nextRecord(line, "end of file");
}

int Reader::skipRecord() {
  std::string line;
  return startRecord(line);
}

int Reader::readI9(std::int32_t& v) {
  std::string line;
  if (const int st = startRecord(line)) return st;
  // Only the first 9 columns count, blank-padded when the record is shorter; blanks anywhere are
  // ignored, so " -1 2" reads -12 and an all-blank field reads 0, and nine digits always fit in 32
  // bits.
  std::string field = line.substr(0, 9);
  field.resize(9, ' ');
  long long acc = 0;
  bool neg = false, sign = false, digits = false;
  for (char c : field) {
    if (c == ' ') continue;
    if ((c == '+' || c == '-') && !sign && !digits) {
      sign = true;
      neg = c == '-';
    } else if (c >= '0' && c <= '9') {
      digits = true;
      acc = acc * 10 + (c - '0');
    } else {
      fault_ = "bad character in the integer field '" + shown(field) + "'";
      return ERR_INT_FIELD;
    }
  }
  v = static_cast<std::int32_t>(neg ? -acc : acc);
  return 0;
}

int Reader::readText(std::string& v, std::size_t len) {
  std::string line;
  if (const int st = startRecord(line)) return st;
  // The value is the record's first LEN characters, blank-padded to LEN.
  v = line.substr(0, len);
  v.resize(len, ' ');
  return 0;
}

void Reader::stop(int status) const {
  // For example, after three records were read, an end of file is reported at record 4.
  const int number = status == -1 ? ERR_EOF : status;
  std::string what = fault_.empty() ? "read failed" : fault_;
  if (status == -1) what = "end of file during read (" + what + ")";
  // The record an end of file or a too long record stopped is not yet counted as read.
  const bool unread = status == -1 || status == ERR_RECORD;
  throw FatalError(number, "file '" + name_ + "', record " + std::to_string(unread ? recno_ + 1 : recno_) + ": " + what);
}

void Reader::list(std::initializer_list<InItem> items) {
  if (const int st = readList(items)) stop(st);
}
void Reader::skip() {
  if (const int st = skipRecord()) stop(st);
}
void Reader::i9(std::int32_t& v) {
  if (const int st = readI9(v)) stop(st);
}
void Reader::text(std::string& v, std::size_t len) {
  if (const int st = readText(v, len)) stop(st);
}

}  // namespace tsu::rec
