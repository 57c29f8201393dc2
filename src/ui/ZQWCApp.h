#pragma once

#include <QString>

namespace ZQWC {

// The application: lets one copy run per user, names the settings file and runs the
// main dialog as the whole life of the program.
class CZQWCApp {
public:
    // Runs the program to its end; returns the exit code. `cardFolder`, when not
    // empty, is opened once the window is shown, or handed to the copy that runs.
    int Run(const QString& cardFolder = QString());

    // Names the program to the toolkit and the desktop; before the application object
    // answers any question.
    static void SetIdentity();

    // The program file's base name.
    static QString ProgramName();
    // "<program name>.ini" beside the program file when it is there and its folder can
    // be written (a portable copy), else "<program name>/<program name>.ini" in the
    // user's configuration folder.
    static QString SettingsFilePath();
};

}  // namespace ZQWC
