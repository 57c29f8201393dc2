#pragma once

#include <cstdint>
#include <string>

#include "convert/ProgressUI.h"

namespace ZQApp {

// Passes a conversion's progress on to the program's sink and remembers whether the
// sink stopped it: the conversions report a cancel as a success.
class CCancelWatch : public ZQLib::ZQ::IProgressUI {
public:
    explicit CCancelWatch(ZQLib::ZQ::IProgressUI* sink) : sink_(sink) {}

    // What the card volume is given: this watch, or null when there is no sink.
    ZQLib::ZQ::IProgressUI* Attached() { return sink_ != nullptr ? this : nullptr; }
    bool Cancelled() const { return cancelled_; }

    void SetRange(const ZQLib::ZQ::CBlockRange& range) override { sink_->SetRange(range); }
    bool SetPosition(uint32_t position) override {
        if (!sink_->SetPosition(position)) {
            cancelled_ = true;
            return false;
        }
        return true;
    }
    void SetTitle(const std::string& text) override { sink_->SetTitle(text); }

private:
    ZQLib::ZQ::IProgressUI* sink_;
    bool cancelled_ = false;
};

}  // namespace ZQApp
