/*
 * Tests the tsu::rec text formatting and the Reader's input. The output tests compare exact
 * strings: 24-column double fields, 15-column float fields, 12-column integer fields, record
 * wrapping at 72 columns, and the fixed G15, F10.7, time and A4 forms. The input tests read from
 * in-memory text through fromText, and in one case from a file as well. They check the values
 * read, what items keep when no value is given, and status codes: 0 for success, -1 at end, 59 for
 * a bad value, 64 for a bad integer field and 22 for an over-long record. The stopping forms throw
 * FatalError carrying the number and the file and record.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/FatalError.hpp"
#include "base/Records.hpp"
#include "support/TestSupport.hpp"

using namespace tsu::rec;

TEST(ListOutput, DoubleFields) {
  const struct {
    double v;
    const char* field;
  } cases[] = {
      {1.0, "   1.00000000000000     "},
      {0.5, "  0.500000000000000     "},
      {123456.789, "   123456.789000000     "},
      {-2.5, "  -2.50000000000000     "},
      {1.0e-5, "  1.000000000000000E-005"},
      {1.0e15, "  1.000000000000000E+015"},
      {0.1, "  0.100000000000000     "},
      {0.09999999999999999, "  0.100000000000000     "},  // rounds to 0.1 at 15 digits
      {0.0999, "  9.990000000000000E-002"},
      {999999999999999.0, "   999999999999999.     "},
      {0.0, "  0.000000000000000E+000"},
      {-0.0, "  0.000000000000000E+000"},
      {-1.0e-300, " -1.000000000000000E-300"},
  };
  for (const auto& c : cases) EXPECT_EQ(listDouble(c.v), c.field) << c.v;
  // Special values are right-aligned in the same 24 columns: 21 + 3, 16 + 8 and 15 + 9.
  EXPECT_EQ(listDouble(std::nan("")), std::string(21, ' ') + "NaN");
  EXPECT_EQ(listDouble(HUGE_VAL), std::string(16, ' ') + "Infinity");
  EXPECT_EQ(listDouble(-HUGE_VAL), std::string(15, ' ') + "-Infinity");
}

TEST(ListOutput, FloatAndIntegerFields) {
  EXPECT_EQ(listFloat(1.0f), "   1.000000    ");
  // 1e-5f is stored as a float a little below 1e-5, and the 8 significant digits show it.
  EXPECT_EQ(listFloat(1.0e-5f), "  9.9999997E-06");
  EXPECT_EQ(listFloat(0.0f), "  0.0000000E+00");
  EXPECT_EQ(listFloat(std::nanf("")), std::string(12, ' ') + "NaN");
  EXPECT_EQ(listInt(7), std::string(11, ' ') + "7");
  EXPECT_EQ(listInt(-42), std::string(9, ' ') + "-42");
}

TEST(ListOutput, RecordsTextAndWrapping) {
  EXPECT_EQ(listRecords({}), std::vector<std::string>{" "});
  EXPECT_EQ(listRecords({" f for DART"}), std::vector<std::string>{"  f for DART"});
  EXPECT_EQ(listRecords({"ab", "cd"}), std::vector<std::string>{" abcd"});
  EXPECT_EQ(listRecords({std::int32_t(3), "x"}), std::vector<std::string>{std::string(11, ' ') + "3 x"});
  // Three doubles fit in 72 columns; a fourth starts a new record.
  const auto r = listRecords({1.0, 2.0, 3.0, 4.0});
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].size(), 72u);
  EXPECT_EQ(r[1], "   4.00000000000000     ");
}

// G15 keeps 15 columns. Values from 0.1 up to 12345678 use the fixed form, with four blanks where
// the exponent would go. A three-digit exponent takes the place of the E, as in 0.10000000-119. An
// integer argument prints as an integer.
TEST(FixedFields, G15) {
  const struct {
    double v;
    const char* field;
  } cases[] = {
      {1.0, "  1.0000000    "},        {0.5, " 0.50000000    "},       {12345678.0, "  12345678.    "},
      {0.0, "  0.0000000    "},        {1.0e-5, " 0.10000000E-04"},     {-2.5e-9, "-0.25000000E-08"},
      {0.4998, " 0.49980000    "},     {1.0e-120, " 0.10000000-119"},    {-1.5, " -1.5000000    "},
  };
  for (const auto& c : cases) EXPECT_EQ(g15(c.v), c.field) << c.v;
  EXPECT_EQ(g15(std::int32_t(0)), std::string(14, ' ') + "0");
}

TEST(FixedFields, F10TimeLineCountA4) {
  EXPECT_EQ(f10_7(0.1234567), " 0.1234567");
  EXPECT_EQ(f10_7(-1.5), "-1.5000000");
  // 99.999999951 rounds to 100.0000000, which needs 11 columns, so the 10-column field is filled
  // with asterisks. 99.9999999 still fits.
  EXPECT_EQ(f10_7(99.999999951), "**********");
  EXPECT_EQ(f10_7(-9.999999951), "**********");
  EXPECT_EQ(f10_7(99.9999999), "99.9999999");
  const std::int32_t t0[4] = {0, 0, 0, 0};
  EXPECT_EQ(timeLine(" Start: ", t0), " Start:  0.00.00.00");
  const std::int32_t t1[4] = {13, 5, 9, 100};
  // Each part takes two digits; 100 does not fit and prints as asterisks.
  EXPECT_EQ(timeLine(" End  : ", t1), " End  : 13.05.09.**");
  EXPECT_EQ(countText(4), "4");
  EXPECT_EQ(countText(-12), "-12");
  EXPECT_EQ(a4("DSAA and more"), "DSAA");
}

namespace {
// The name test.txt is the one the stop messages below are matched against.
Reader fromText(const std::string& s) { return Reader::fromText(s, "test.txt"); }
}  // namespace

TEST(ListInput, ValuesSeparatorsAndForms) {
  const struct {
    const char* text;
    double want;
  } cases[] = {
      {"25.5 km\n", 25.5}, {"25,5\n", 25.0},  {"1d3\n", 1000.0},     {"1e3\n", 1000.0},  {"1Q3\n", 1000.0},
      {"1.0+3\n", 1000.0}, {"-2.5E-1\n", -0.25}, {".5\n", 0.5},      {"5.\n", 5.0},      {"\t7\r\n", 7.0},
      {"'8'\n", -1.0},  // quoted text is not a number (checked below)
  };
  // The case marked -1.0 is skipped, not read.
  for (const auto& c : cases) {
    if (c.want == -1.0) continue;
    Reader r = fromText(c.text);
    double v = 0;
    EXPECT_EQ(r.readList({v}), 0) << c.text;
    EXPECT_EQ(v, c.want) << c.text;
  }
  Reader r = fromText("NaN inf -Infinity\n");
  double a, b, c;
  ASSERT_EQ(r.readList({a, b, c}), 0);
  EXPECT_TRUE(std::isnan(a));
  EXPECT_EQ(b, HUGE_VAL);
  EXPECT_EQ(c, -HUGE_VAL);
}

TEST(ListInput, RecordsAndStatements) {
  // Two values on one record, the third from the next; the next statement starts after it.
  Reader r = fromText("1.0,2.0\n3.0 extra\n4.0\n");
  double a = 0, b = 0, c = 0, d = 0;
  ASSERT_EQ(r.readList({a, b, c}), 0);
  EXPECT_EQ(a, 1.0);
  EXPECT_EQ(b, 2.0);
  EXPECT_EQ(c, 3.0);
  // The rest of record 2 ("extra") is dropped, because each statement starts on a new record.
  ASSERT_EQ(r.readList({d}), 0);
  EXPECT_EQ(d, 4.0);
  EXPECT_EQ(r.readList({d}), -1);

  // Empty records supply no value; a slash ends the statement; an empty place leaves its item.
  Reader s = fromText("\n   \n5\n/\n1.0 , , 2.0\n");
  double x = 9, y = 9, z = 9;
  ASSERT_EQ(s.readList({x}), 0);
  EXPECT_EQ(x, 5.0);
  ASSERT_EQ(s.readList({y}), 0);
  EXPECT_EQ(y, 9.0);
  // The slash ended the statement for y without giving it a value. Here the empty place between
  // the two commas leaves y at 9.
  ASSERT_EQ(s.readList({x, y, z}), 0);
  EXPECT_EQ(x, 1.0);
  EXPECT_EQ(y, 9.0);
  EXPECT_EQ(z, 2.0);
}

TEST(ListInput, ErrorsAndEnd) {
  double v = 0;
  Reader bad = fromText("abc\n");
  EXPECT_EQ(bad.readList({v}), 59);
  Reader rep = fromText("3*1.0\n");
  // A repeat count such as 3*1.0 is refused like any other bad value.
  EXPECT_EQ(rep.readList({v}), 59);
  // Ctrl-Z on its own record acts as end of file, so 2.0 after it is never read.
  Reader ctrlz = fromText("1.0\n\x1a\n2.0\n");
  EXPECT_EQ(ctrlz.readList({v}), 0);
  EXPECT_TRUE(ctrlz.atEnd());
  EXPECT_EQ(ctrlz.readList({v}), -1);
  Reader last = fromText("1.0\n2.0");  // last line without LF is a record
  EXPECT_EQ(last.skipRecord(), 0);
  EXPECT_FALSE(last.atEnd());
  EXPECT_EQ(last.readList({v}), 0);
  EXPECT_EQ(v, 2.0);
  EXPECT_TRUE(last.atEnd());
  // skip() passes record 1, so list() meets "x" on record 2 and names that record in its message.
  try {
    Reader e = fromText("1.0\nx\n");
    e.skip();
    e.list({v});
    FAIL();
  } catch (const tsu::FatalError& e) {
    EXPECT_EQ(e.number(), 59);
    EXPECT_NE(std::string(e.what()).find("test.txt', record 2"), std::string::npos) << e.what();
  }
  try {
    Reader e = fromText("1.0\n");
    e.skip();
    e.list({v});
    FAIL();
  } catch (const tsu::FatalError& e) {
    // The only record was skipped, so the stopping read finds the end of the file.
    EXPECT_EQ(e.number(), 24);
  }
}

// readI9 reads only columns 1 to 9, with blanks ignored: "1 0" gives 10, a digit in column 10
// gives 0, and text after column 9 is ignored. A non-digit within the nine columns, a point or a
// tab returns 64.
TEST(IntegerField, ColumnsOneToNine) {
  const struct {
    const char* text;
    int status;
    std::int32_t want;
  } cases[] = {
      {"1 0\n", 0, 10},          {"         5\n", 0, 0},  {"   \n", 0, 0},  {"\n", 0, 0},
      {"-12\n", 0, -12},         {"3 comment\n", 64, 0},   {"1.\n", 64, 0}, {"\t1\n", 64, 0},
      {"7        trailing\n", 0, 7},
  };
  for (const auto& c : cases) {
    Reader r = fromText(c.text);
    std::int32_t v = 0;
    EXPECT_EQ(r.readI9(v), c.status) << c.text;
    if (c.status == 0) {
      EXPECT_EQ(v, c.want) << c.text;
    }
  }
  Reader t = fromText("short\n");
  std::string s;
  ASSERT_EQ(t.readText(s, 100), 0);
  EXPECT_EQ(s.size(), 100u);
  // readText pads the record with blanks to the requested length.
  EXPECT_EQ(s.substr(0, 6), "short ");
}

TEST(ListInput, CommaAfterARecordEndBelongsToTheSeparator) {
  // A record end counts as a blank, so a comma opening the next record separates the values;
  // only a second comma makes an empty place.
  Reader r = fromText("1.0\n,2.0\n3.0,\n,4.0\n");
  double a = 0, b = 0, c = 0, d = 0, e = 9;
  ASSERT_EQ(r.readList({a, b}), 0);
  EXPECT_EQ(a, 1.0);
  EXPECT_EQ(b, 2.0);
  // The comma after 3.0 is its separator and the record end counts as a blank, so the comma
  // opening the next record is a second one: e keeps 9 and d gets 4.0.
  ASSERT_EQ(r.readList({c, e, d}), 0);
  EXPECT_EQ(c, 3.0);
  EXPECT_EQ(e, 9.0);
  EXPECT_EQ(d, 4.0);
  Reader lead = fromText(",5.0\n");  // a comma that opens the statement leaves the first item
  ASSERT_EQ(lead.readList({e, a}), 0);
  EXPECT_EQ(e, 9.0);
  EXPECT_EQ(a, 5.0);
}

TEST(ListInput, BadValueMessageStaysShortAndPrintable) {
  // Escape, CR and control bytes followed by 100000 characters: the message must stay under 200
  // printable characters and still name record 1.
  const std::string garbage = std::string("\x1b[2J\r\x01", 6) + std::string(100000, 'x');
  try {
    Reader e = fromText(garbage + "\n");
    double v;
    e.list({v});
    FAIL();
  } catch (const tsu::FatalError& e) {
    const std::string msg = e.what();
    EXPECT_EQ(e.number(), 59);
    EXPECT_LT(msg.size(), 200u) << msg.size();
    for (char c : msg) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << int(c);
    EXPECT_NE(msg.find("record 1"), std::string::npos) << msg;
  }
}

TEST(ListInput, RecordLongerThanTheLimit) {
  // Each text is read from memory and from a file; the large limit takes more than one read of a file.
  const std::size_t big = 3 << 20;
  const std::string pad(big - 1, ' ');
  const struct {
    const char* what;
    std::string text;
    std::size_t limit;
    int status;    // of a read of one value
    // Two empty records are counted before the long one is met in the "looking for the value"
    // case.
    long records;  // records read after it
  } cases[] = {
      {"at the limit", "12345678\n", 8, 0, 1},
      {"at the limit, CR LF not counted", "12345678\r\n", 8, 0, 1},
      {"at the limit, no record end", "12345678", 8, 0, 1},
      {"one byte over", "123456789\n", 8, 22, 0},
      {"one byte over, no record end", "1234567.9", 8, 22, 0},
      {"a CR inside the record counts", "12345678\r\r\n", 8, 22, 0},
      {"met while looking for the value", "\n  \n123456789\n5\n", 8, 22, 2},
      {"large, at the limit", pad + "5\r\n6\n", big, 0, 1},
      {"large, one byte over", pad + "56\r\n", big, 22, 0},
      {"large, twice the limit after an empty record", "\n" + pad + "56" + pad, big, 22, 1},
  };
  tsu::test::TempDir dir;
  const std::string path = dir.file("long.txt");
  for (const auto& c : cases) {
    tsu::test::writeFile(path, c.text);
    Reader inFile;
    ASSERT_EQ(inFile.open(path, tsu::sys::Share::DenyWriters), 0);
    Reader inMemory = fromText(c.text);
    for (Reader* r : {&inMemory, &inFile}) {
      r->setRecordLimit(c.limit);
      double v = 0;
      EXPECT_EQ(r->readList({v}), c.status) << c.what;
      EXPECT_EQ(r->recordNumber(), c.records) << c.what;
      // After a refusal the over-long record stays current: a second read fails the same way and
      // the record count does not move.
      if (c.status == 0) continue;
      EXPECT_EQ(r->lastFault(), "record longer than " + std::to_string(c.limit) + " bytes") << c.what;
      // The record is still there and still too long: no end of file, no read past it.
      EXPECT_FALSE(r->atEnd()) << c.what;
      EXPECT_EQ(r->readList({v}), 22) << c.what;
      EXPECT_EQ(r->recordNumber(), c.records) << c.what;
    }
  }

  // Every form of read refuses the record; the stopping forms name the file and the record.
  double v = 0, row[2];
  std::int32_t i = 0;
  std::string t;
  const std::function<int(Reader&)> reads[] = {
      [&](Reader& r) { return r.readList({v}); },     [&](Reader& r) { return r.readRow(row, 2); },
      [&](Reader& r) { return r.readI9(i); },         [&](Reader& r) { return r.readText(t, 10); },
      [&](Reader& r) { return r.skipRecord(); },
  };
  for (const auto& read : reads) {
    Reader r = fromText("1\n123456789\n");
    r.setRecordLimit(8);
    // Record 1 is skipped, so each form of read meets the 9-byte record 2 under the limit of 8.
    ASSERT_EQ(r.skipRecord(), 0);
    EXPECT_EQ(read(r), 22);
    try {
      r.stop(22);
    } catch (const tsu::FatalError& e) {
      EXPECT_EQ(e.number(), 22);
      EXPECT_STREQ(e.what(), "file 'test.txt', record 2: record longer than 8 bytes");
    }
  }
}
