/*
 * Formats byte counts with thousands separators for the file dialogs.
 */
#include "ui/logic/SizeText.h"

namespace ZQWC {

std::string GroupedNumber(uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string text;
    text.reserve(digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit whose count of remaining digits is a multiple of three:
        // for 1234567, before the 2 (six left) and the 5 (three left).
        if (i != 0 && (digits.size() - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    return text;
}

}  // namespace ZQWC
