// Feeds arbitrary bytes to the sound file source as a file and converts them to 44.1 kHz
// 16-bit the way an import does: Open, Start, then reads of 16 frames. The map is one
// of identity, the last channel alone, or the mix of the first and last, by the input's
// length. libsndfile and libsoxr are not instrumented; the source's own code is.
//
// Beyond memory safety, each run is checked against what the source promises: a failed
// Open or Start or Read leaves a detail naming the file; a read takes exactly the frames
// asked for; once every frame is read, none remains and one more read fails.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "soundfile/SoundFileSource.h"

using namespace ZQLib::ZQ;

namespace {

constexpr const char* kHarness = "soundfile";
// Enough to meet several chunks and the resampler's flush, few enough for quick runs.
constexpr uint64_t kMostFrames = 3 * CSoundFileSource::kChunkFrames + 1000;

void Expect(bool condition, const char* what) {
    if (!condition) {
        zqfuzz::Finding(kHarness, what);
    }
}

void ExpectDetail(const CSoundFileSource& source, const std::string& path) {
    Expect(source.LastDetail().subject == path, "a failure's detail does not name the file");
    Expect(!source.LastDetail().reason.empty(), "a failure without a reason");
}

CChannelMap MapFor(uint16_t channels, size_t size) {
    const auto last = static_cast<uint16_t>(channels - 1);
    switch (size % 3) {
    case 0:
        return CChannelMap::Identity(channels);
    case 1:
        return CChannelMap::Single(last);
    default:
        return CChannelMap::Mix(0, last);
    }
}

}  // namespace

// Leaks inside the decoding libraries on their own failure paths, which no caller can
// free: Debian's libsndfile 1.2.0 keeps the Vorbis header it began to read when an Ogg
// file's headers turn out broken. Named by the function that allocated, so that a
// handle the source forgets to close still shows.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const zqfuzz::CScratchFolder folder(kHarness);
    static const std::string path = folder / "input";
    zqfuzz::WriteWholeFile(path, data, size);

    CSoundFileSource source;
    if (!source.Open(path)) {
        ExpectDetail(source, path);
        return 0;
    }
    const CSoundFileFormat& format = source.Format();
    Expect(format.channels >= 1 && format.channels <= CSoundFileStream::kMaxChannels, "channel count let through");
    Expect(
        format.sampleRate >= CSoundFileStream::kMinSampleRate && format.sampleRate <= CSoundFileStream::kMaxSampleRate,
        "sample rate let through");
    Expect(!format.Describe().empty(), "no description");
    if (!source.Start(44100, MapFor(format.channels, size))) {
        ExpectDetail(source, path);
        return 0;
    }
    const uint64_t total = source.OutputFrames();
    Expect(total == ConvertedFrameCount(format.frames, format.sampleRate, 44100), "output count off the rule");
    std::vector<std::vector<int16_t>> buffers(source.TargetChannels(), std::vector<int16_t>(16));
    std::vector<int16_t*> pointers;
    for (std::vector<int16_t>& buffer : buffers) {
        pointers.push_back(buffer.data());
    }
    uint64_t done = 0;
    while (done < std::min(total, kMostFrames)) {
        const auto frames = static_cast<uint32_t>(std::min<uint64_t>(16, total - done));
        if (!source.Read(pointers.data(), frames)) {
            ExpectDetail(source, path);
            Expect(!source.Read(pointers.data(), 1), "a read after a failure succeeded");
            return 0;
        }
        done += frames;
        Expect(source.RemainingFrames() == total - done, "a read took more or fewer frames than asked");
    }
    if (done == total) {
        Expect(!source.Read(pointers.data(), 1), "a frame beyond the count");
    }
    return 0;
}
