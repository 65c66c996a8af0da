// Cost of the text layouts that every plot file and the bathymetry reader go through.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "base/Records.hpp"

static void BM_ListOutputThreeDoubles(benchmark::State& state) {
  double x = 0.123456789;
  for (auto _ : state) {
    auto recs = tsu::rec::listRecords({x, x * 3.0, -x});
    benchmark::DoNotOptimize(recs);
    x += 1e-3;
  }
}
BENCHMARK(BM_ListOutputThreeDoubles);

static void BM_ListInputBathymetryRecords(benchmark::State& state) {
  std::string text;
  for (int k = 0; k < 10000; ++k) text += "   12.3456789012345        45.6789012345678        3.50000000000000     \r\n";
  for (auto _ : state) {
    tsu::rec::Reader r = tsu::rec::Reader::fromText(text, "bench");
    double a, b, c;
    for (int k = 0; k < 10000; ++k) r.list({a, b, c});
    benchmark::DoNotOptimize(c);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ListInputBathymetryRecords);

// One record of 64 MB read from a file: the record end is searched once over the bytes, not
// again from the record's start after every refill of the buffer.
static void BM_ListInputLongRecordFromFile(benchmark::State& state) {
  const std::string name = "bench_long_record.tmp";
  {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    const std::string chunk(1 << 20, '1');
    for (int k = 0; k < 64; ++k) std::fwrite(chunk.data(), 1, chunk.size(), f);
    std::fclose(f);
  }
  for (auto _ : state) {
    tsu::rec::Reader r;
    r.open(name, tsu::sys::Share::DenyWriters);
    benchmark::DoNotOptimize(r.skipRecord());
  }
  std::remove(name.c_str());
  state.SetBytesProcessed(state.iterations() * (64 << 20));
}
BENCHMARK(BM_ListInputLongRecordFromFile);
