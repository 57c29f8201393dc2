#pragma once

// The codec's work is compiled once per block width, so that every field width and
// shift is a constant; this picks the instance for a width known only at run time.
namespace ZQLib::ZQ {

// Returns `action.template operator()<N>()` for a width N of 4 to 8, and `otherwise`
// for any other width (which names no block format).
template <typename Result, typename Action>
[[gnu::always_inline]] inline Result withWidth(int width, Result otherwise, Action&& action) {
    switch (width) {
    case 4:
        return action.template operator()<4>();
    case 5:
        return action.template operator()<5>();
    case 6:
        return action.template operator()<6>();
    case 7:
        return action.template operator()<7>();
    case 8:
        return action.template operator()<8>();
    default:
        return otherwise;
    }
}

}  // namespace ZQLib::ZQ
