/*
 * Turns cells and stereo pairs into the names users see and into card cell numbers, and turns a
 * short list of such numbers back into a target.
 */
#include "app/Cell.h"

namespace ZQApp {

std::string CCell::Text() const { return std::to_string(track + 1) + "/" + std::to_string(vtrack + 1); }

std::optional<CCellOrPair> CCellOrPair::FromIndices(std::span<const uint8_t> cells) {
    if (cells.empty() || cells.size() > 2 || cells.front() >= kCellCount || cells.back() >= kCellCount) {
        return std::nullopt;
    }
    const CCell first = CCell::FromIndex(cells.front());
    if (cells.size() == 1) {
        return Single(first);
    }
    // With two numbers, the second must be the first's partner, in either order: {17, 25} and {25,
    // 17} both give "3-4/2", while {17, 18} is refused.
    if (CCell::FromIndex(cells.back()) != first.Partner()) {
        return std::nullopt;
    }
    return PairOf(first);
}

std::vector<uint8_t> CCellOrPair::Indices() const {
    if (!paired) {
        return {static_cast<uint8_t>(cell.Index())};
    }
    return {static_cast<uint8_t>(cell.Index()), static_cast<uint8_t>(Right().Index())};
}

std::string CCellOrPair::Text() const {
    if (!paired) {
        return cell.Text();
    }
    return std::to_string(cell.track + 1) + "-" + std::to_string(cell.track + 2) + "/" +
           std::to_string(cell.vtrack + 1);
}

}  // namespace ZQApp
