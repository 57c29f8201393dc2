#pragma once

#include <string>

namespace ZQWC {

// Where the program's messages go: a warning box with one OK button in the program,
// a recorder in the tests. Returns when the user has read the message.
class IMessageSink {
public:
    virtual ~IMessageSink() = default;
    virtual void ShowWarning(const std::string& text) = 0;
};

}  // namespace ZQWC
