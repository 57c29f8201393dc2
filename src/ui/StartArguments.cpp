/*
 * Turns the program's argument list into one CStartRequest. A QCommandLineParser is set up with
 * help, version and one optional folder, and the arguments are parsed once. The first matching
 * case decides the action: help, then version, then any usage problem, else Run with the folder
 * made absolute. The text to print is built here; printing it and ending are left to the caller.
 */
#include "ui/StartArguments.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "ui/BuildInfo.h"

namespace ZQWC {

CStartRequest ParseStartArguments(const QStringList& arguments) {
    QCommandLineParser parser;
    // One dash or two: "-platform" stays one unknown word instead of six letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Exports the tracks of a ZQ-series recorder's memory card to 16-bit WAV or AIFF files\n"
                       "and imports such files back as new takes.\n\n"
                       "Only one copy runs per user: a second start with a folder hands the folder to the\n"
                       "running copy, which opens it, and ends. The toolkit's standard options, such as\n"
                       "-platform, are taken as well."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and ends."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the program's version and ends."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(
        QStringLiteral("folder"),
        QStringLiteral("A card's folder (the one holding Kyntel/Zq0), or any folder or file inside a card, to "
                       "open at start."),
        QStringLiteral("[folder]"));

    CStartRequest request;
    // parse() rather than process(): a failure is only kept in `parsed` and read later, so help or
    // version given next to an unknown option still wins, and nothing is printed or ended here.
    const bool parsed = parser.parse(arguments);
    const QString programName = QCoreApplication::applicationName();
    if (parser.isSet(help)) {
        request.action = CStartRequest::ShowHelp;
        request.text = parser.helpText();
        return request;
    }
    if (parser.isSet(version)) {
        request.action = CStartRequest::ShowVersion;
        request.text = programName + QLatin1Char(' ') + QLatin1String(kBuildVersion) + QLatin1Char('\n');
        return request;
    }
    const QStringList folders = parser.positionalArguments();
    QString problem;
    // Only one problem is reported, the parser's own error first. Example: "prog a b" parses fine
    // but has two folders, so it gets "Give one card folder at most."
    if (!parsed) {
        problem = parser.errorText();
    } else if (folders.size() > 1) {
        problem = QStringLiteral("Give one card folder at most.");
    } else if (folders.size() == 1 && folders.front().isEmpty()) {
        problem = QStringLiteral("The card folder is empty.");
    }
    if (!problem.isEmpty()) {
        request.action = CStartRequest::UsageError;
        request.text = programName + QStringLiteral(": ") + problem + QStringLiteral("\nRun '") + programName +
                       QStringLiteral(" --help' for the options.\n");
        return request;
    }
    if (!folders.isEmpty()) {
        // A relative path is taken against the current folder and cleaned, so "card/./x/.."
        // becomes the absolute path of "card".
        request.cardFolder = QDir::cleanPath(QFileInfo(folders.front()).absoluteFilePath());
    }
    return request;
}

}  // namespace ZQWC
