#pragma once

#include <cstdint>
#include <string>

namespace ZQWC {

// A byte count as the file dialogs show it: decimal with a "," between groups of three
// digits, the first group unpadded (0, 999, 1,000, 1,234,567,890).
std::string GroupedNumber(uint64_t value);

}  // namespace ZQWC
