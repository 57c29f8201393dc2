#pragma once

#include <QString>
#include <QStringList>

namespace ZQWC {

// What the program's command line asks for.
struct CStartRequest {
    enum EAction {
        Run,          // start; open `cardFolder` when one was given
        ShowHelp,     // print `text` on standard output and end
        ShowVersion,  // print `text` on standard output and end
        UsageError,   // print `text` on standard error and end with kUsageExitCode
    };
    static constexpr int kUsageExitCode = 64;

    EAction action = Run;
    // The folder or file given, made absolute against the current folder; empty when
    // none was given.
    QString cardFolder;
    QString text;
};

// Reads the program's arguments (the first names the program): -h/--help, -v/--version
// and at most one card folder, or a file or folder inside a card. Help and version win
// over any error, so that they can be answered before the window system's own options
// (-platform and the like) have been taken out of the arguments, and with no display.
CStartRequest ParseStartArguments(const QStringList& arguments);

}  // namespace ZQWC
