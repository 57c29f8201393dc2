#include "cardfs/ResultCode.h"

#include <array>
#include <cstddef>

namespace ZQLib::ZQ {

namespace {

constexpr std::array<const char*, 21> kMessages = {
    "",
    "Not ZQ series memory card.",
    "Can't read card.",
    "Can't write to card.",
    "Song protected.",
    "Failed to read song list.",
    "Failed to read song.",
    "Failed to write song.",
    "Failed to read track.",
    "Failed to write track.",
    "Failed to read wave file.",
    "Failed to write wave file.",
    "Invalid song number.",
    "No free space on save-destination card.",
    "Channel count zero. Can't convert wave file to ZQ track.",
    "Sampling frequency is not 44.1kHz. Can't convert wave file to ZQ track.",
    "Specified wave is too short (< 1sec). Can't convert wave file to ZQ track.",
    "Failed to access ZQ disk. Can't create new event.",
    "Event maximum reached. Can't create new event.",
    "Not Mac-ready disk.",
    "Excessive amount of data in track.",
};

}  // namespace

const char* GetResultMessage(int32_t code) {
    if (code < 0 || code >= static_cast<int32_t>(kMessages.size())) {
        return "";
    }
    return kMessages[static_cast<size_t>(code)];
}

}  // namespace ZQLib::ZQ
