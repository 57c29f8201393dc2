#pragma once

#include <string>
#include <vector>

namespace ZQWC {

// Where the program's message boxes go: boxes in the program, a recorder in the tests.
class IMessageSink {
public:
    virtual ~IMessageSink() = default;
    // A warning with one OK button; returns when the user has read it. `detail`, when
    // not empty, says what the warning concerned and why ("/media/card/take_01_01.wav:
    // Read-only file system"), below the message itself.
    virtual void ShowWarning(const std::string& text, const std::string& detail) = 0;
    // A question with the buttons OK and Cancel and no icon; true for OK.
    virtual bool AskOkCancel(const std::string& text, const std::string& title) = 0;
    // A question answered by one of `buttons`, in their order, and no icon: the index of
    // the button pressed, or -1 when the user closed the box (Escape) instead.
    virtual int AskChoice(const std::string& text, const std::string& title,
                          const std::vector<std::string>& buttons) = 0;
};

}  // namespace ZQWC
