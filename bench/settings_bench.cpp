// One read-parse-write cycle of the settings file, as the host runs it for every window move,
// and the same cycle without the disk to show what the file system costs.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/config.h"

namespace {

// Points XDG_CONFIG_HOME at a fresh folder for the whole run (TMPDIR decides the disk).
struct TempSettings {
  TempSettings() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tonvela-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir = pattern;
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  }
  ~TempSettings() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path dir;
};

tonvela::UserConfig sample() {
  tonvela::UserConfig c;
  c.threshold = 63.5f;
  c.selected_mic = "9f2c4b1e8a7d6c5b4a3f2e1d0c9b8a7f6e5d4c3b2a1f0e9d8c7b6a5f4e3d2c1b";
  c.sound_alerts = true;
  c.window_x = 1624;
  c.window_y = 16;
  return c;
}

void BM_MoveEventCycle(benchmark::State& state) {
  TempSettings temp;
  if (!tonvela::save_config(sample())) {
    state.SkipWithError("cannot write the settings file");
    return;
  }
  double x = 0;
  for (auto _ : state) {
    tonvela::UserConfig c = tonvela::load_config();
    c.window_x = ++x;
    if (auto saved = tonvela::save_config(c, tonvela::SyncMode::kNoSync); !saved) {
      state.SkipWithError(saved.error().c_str());
      return;
    }
  }
}
BENCHMARK(BM_MoveEventCycle)->Unit(benchmark::kMicrosecond);

// A save the user made from the page waits for the disk; shown for comparison.
void BM_SyncedSaveCycle(benchmark::State& state) {
  TempSettings temp;
  double x = 0;
  for (auto _ : state) {
    tonvela::UserConfig c = tonvela::load_config();
    c.threshold = static_cast<float>(++x);
    if (auto saved = tonvela::save_config(c); !saved) {
      state.SkipWithError(saved.error().c_str());
      return;
    }
  }
}
BENCHMARK(BM_SyncedSaveCycle)->Unit(benchmark::kMicrosecond);

void BM_ParseAndFormatOnly(benchmark::State& state) {
  const std::string text = tonvela::format_config(sample());
  double x = 0;
  for (auto _ : state) {
    auto c = tonvela::parse_config(text);
    c->window_x = ++x;
    std::string out = tonvela::format_config(*c);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_ParseAndFormatOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
