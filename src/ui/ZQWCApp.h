#pragma once

#include <QString>

namespace ZQWC {

// The application: lets one copy run, names the settings file and runs the main
// dialog as the whole life of the program.
class CZQWCApp {
public:
    // Runs the program to its end; returns the exit code.
    int Run();

    // The program file's base name.
    static QString ProgramName();
    // "<program name>.ini" beside the program file, or in the user's configuration
    // folder when the program's folder cannot be written.
    static QString SettingsFilePath();
};

}  // namespace ZQWC
