// The ten-minute test signal both sound file benchmarks convert, made by sox.
#pragma once

#include <filesystem>
#include <string>

#include "BenchSupport.h"

namespace zqbench {

// Seconds of the test signal.
inline constexpr int kSeconds = 600;

// Work()/name: kSeconds of music-like stereo (two tones and pink noise, well below full
// scale) at `rate` Hz and `bits` bits, made by sox unless it is there already.
std::filesystem::path MakeTestSignal(const std::string& name, int rate, int bits);

}  // namespace zqbench
