#pragma once

#include <cstdint>
#include <string>

namespace ZQWC {

// A progress display of the window program: a range, a position within it shown as a
// percentage, a text, and a cancel flag that the user sets.
class CProgressUI {
public:
    virtual ~CProgressUI() = default;

    virtual void SetRange(int64_t lower, int64_t upper) = 0;
    // Moves to `position`; false when the user has cancelled.
    virtual bool SetPos(int64_t position) = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual void SetCancel(bool cancelled) = 0;
    virtual void GetRange(int64_t& lower, int64_t& upper) const = 0;
    virtual int64_t GetPos() const = 0;
    virtual std::string GetText() const = 0;
    // Lets the window system deliver what is waiting; returns the cancel flag.
    virtual bool PumpMessages() = 0;
    // Advances by one step; false when the user has cancelled.
    virtual bool StepIt() = 0;
};

}  // namespace ZQWC
