/*
 * Makes the benchmarks' stereo test signal with sox in the scratch folder, only when no file of
 * that name is there yet, and returns its path either way.
 */
#include "TestSignal.h"

namespace fs = std::filesystem;

namespace zqbench {

fs::path MakeTestSignal(const std::string& name, int rate, int bits) {
    const fs::path path = Work() / name;
    if (!fs::exists(path)) {
        RunProgram({"sox", "-R", "-r", std::to_string(rate), "-c", "2", "-n", "-b", std::to_string(bits), path.string(),
                    "synth", std::to_string(kSeconds), "sine", "220", "sine", "331", "pinknoise", "gain", "-6"});
    }
    return path;
}

}  // namespace zqbench
