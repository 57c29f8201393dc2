/*
 * Turns a result code into the text the user sees, through a table indexed by code. The second
 * overload rewrites the sampling-frequency message so that it names the song's own rate.
 */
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
    // Negative or too-large codes give an empty text instead of an index outside the table.
    if (code < 0 || code >= static_cast<int32_t>(kMessages.size())) {
        return "";
    }
    return kMessages[static_cast<size_t>(code)];
}

std::string GetResultMessage(int32_t code, uint32_t songRate) {
    if (code != UnsupportedRate || songRate == 0 || songRate == 44100) {
        return GetResultMessage(code);
    }
    // Kilohertz with a decimal only where one is needed: "48", "32", "22.05".
    std::string rate = std::to_string(songRate / 1000);
    if (const uint32_t rest = songRate % 1000; rest != 0) {
        // Adding 1000 pads the remainder to three digits before the leading 1 is cut, and trailing
        // zeros are then trimmed: 22050 gives rest 50, then "1050", "050" and "05", so "22.05";
        // 11025 gives "11.025".
        std::string decimals = std::to_string(1000 + rest).substr(1);
        decimals.erase(decimals.find_last_not_of('0') + 1);
        rate += "." + decimals;
    }
    return "Sampling frequency is not " + rate + "kHz. Can't convert wave file to ZQ track.";
}

}  // namespace ZQLib::ZQ
