// Cost of the text layouts that every plot file and the bathymetry reader go through.
#include <benchmark/benchmark.h>

#include <string>

#include "driver/Records.hpp"

static void BM_ListOutputThreeDoubles(benchmark::State& state) {
  double x = 0.123456789;
  for (auto _ : state) {
    auto recs = tsu::rec::listRecords({x, x * 3.0, -x});
    benchmark::DoNotOptimize(recs);
    // Shifts the input on every pass, so each pass formats different values.
    x += 1e-3;
  }
}
BENCHMARK(BM_ListOutputThreeDoubles);

static void BM_ListInputBathymetryRecords(benchmark::State& state) {
  std::string text;
  // Ten thousand records of three numbers each, padded with blanks and ended by a carriage return
  // and line feed.
  for (int k = 0; k < 10000; ++k) text += "   12.3456789012345        45.6789012345678        3.50000000000000     \r\n";
  for (auto _ : state) {
    // A fresh reader on every pass, so each pass reads all 10000 records from the first.
    tsu::rec::Reader r = tsu::rec::Reader::fromText(text, "bench");
    double a, b, c;
    for (int k = 0; k < 10000; ++k) r.list({a, b, c});
    benchmark::DoNotOptimize(c);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ListInputBathymetryRecords);
