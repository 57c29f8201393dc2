#pragma once

#include <cstdint>
#include <string>

#include "base/BlockRange.h"

namespace ZQLib::ZQ {

// How a conversion reports its progress and learns that the user wants to stop.
// SetRange is called once with the conversion's block range, then SetPosition before
// every block in increasing order; false from SetPosition cancels the conversion before
// that block is processed. Nothing marks the end. An import that must first read its
// file through to learn its length reports that reading the same way, with a range of
// its own, before the conversion's SetRange.
class IProgressUI {
public:
    virtual ~IProgressUI() = default;
    virtual void SetRange(const CBlockRange& range) = 0;
    virtual bool SetPosition(uint32_t position) = 0;
    virtual void SetTitle(const std::string& text) = 0;
};

}  // namespace ZQLib::ZQ
