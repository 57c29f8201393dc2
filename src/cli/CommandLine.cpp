#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <iostream>

#include "cli/Commands.h"
#include "cli/Diagnostics.h"

#ifndef ZQ_VERSION
#define ZQ_VERSION "unknown"
#endif

namespace ZQCard {

namespace {

constexpr const char* kCellHelp =
    "a cell TRACK/VTRACK (3/2: track 3, V-track 2) or a stereo pair ODD-EVEN/VTRACK (3-4/2)";

constexpr const char* kExitStatusHelp =
    "Exit status: 0 success; 1 to 20 the result code of a failed card operation or\n"
    "conversion; 64 usage error or refused overwrite; 130 interrupted (Ctrl-C).";

CLI::Option* AddCard(CLI::App& command, std::string& card) {
    return command.add_option("CARD", card, "the card's root folder, the one holding \"Kyntel\"")
        ->required()
        ->type_name("");
}

CLI::Option* AddSong(CLI::App& command, std::string& song) {
    return command.add_option("SONG", song, "song number as listed by 'songs' (1 or 0001)")->required()->type_name("");
}

// Positional arguments are named in the usage line; types say nothing more here.
void StyleHelp(CLI::App& app) {
    auto formatter = std::make_shared<CLI::Formatter>();
    formatter->label("REQUIRED", "");
    formatter->label("Positionals", "Arguments");
    formatter->column_width(24);
    app.formatter(formatter);
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
    CLI::App app{"Lists the songs of a ZQ-series recorder card, exports their tracks to 16-bit WAV or\n"
                 "AIFF files and imports such files back as new takes.",
                 kProgramName};
    StyleHelp(app);
    app.set_version_flag("--version", ZQ_VERSION);
    app.require_subcommand(1);
    app.footer(std::string("Run 'zqcard COMMAND --help' for a command's arguments.\n\n") + kExitStatusHelp);

    std::function<int()> run;

    SongsOptions songs;
    CLI::App* songsCommand = app.add_subcommand("songs", "List the songs of a card, one line each");
    AddCard(*songsCommand, songs.card);
    songsCommand->add_flag("--json", songs.json, "print one JSON document instead");
    songsCommand->footer("Each line: number, name, product, sample rate and data type.");
    songsCommand->callback([&] { run = [&] { return RunSongs(songs); }; });

    ShowOptions show;
    CLI::App* showCommand = app.add_subcommand("show", "Show a song and the map of its recorded cells");
    AddCard(*showCommand, show.card);
    AddSong(*showCommand, show.song);
    showCommand->add_flag("--json", show.json, "print one JSON document instead");
    showCommand->callback([&] { run = [&] { return RunShow(show); }; });

    ExportOptions exporting;
    CLI::App* exportCommand = app.add_subcommand("export", "Export cells or stereo pairs to wave files");
    AddCard(*exportCommand, exporting.card);
    AddSong(*exportCommand, exporting.song);
    exportCommand->add_option("CELL", exporting.cells, std::string(kCellHelp) + ", or 'all' for every recorded cell")
        ->required()
        ->type_name("");
    exportCommand
        ->add_option("-o,--output", exporting.output,
                     "output name; .wav writes RIFF WAVE, .aif or .aiff AIFF; each cell's file gets "
                     "_TT_VV (a pair _TTUU_VV) before the extension")
        ->required()
        ->type_name("FILE");
    exportCommand->add_flag("-f,--force", exporting.force, "overwrite existing output files");
    exportCommand->add_flag("-q,--quiet", exporting.quiet, "show no progress bar");
    exportCommand->footer(
        "Every file runs from the start of the song to the end of the cell's last take event;\n"
        "a pair gives a stereo file, the odd track on the left. Without --force nothing is\n"
        "written when any output file exists. The names of the files written are printed.\n"
        "Ctrl-C stops and keeps a valid file of what was exported so far.\n\n"
        "Example: zqcard export /media/card 1 3/2 5-6/1 -o take.wav\n"
        "         writes take_03_02.wav and take_0506_01.wav");
    exportCommand->callback([&] { run = [&] { return RunExport(exporting); }; });

    ImportOptions importing;
    CLI::App* importCommand = app.add_subcommand("import", "Import a wave file into a cell or a stereo pair");
    AddCard(*importCommand, importing.card);
    AddSong(*importCommand, importing.song);
    importCommand->add_option("FILE", importing.file, "16-bit RIFF WAVE or AIFF file at the song's sample rate")
        ->required()
        ->type_name("");
    importCommand->add_option("CELL", importing.cell, kCellHelp)->required()->type_name("");
    importCommand->add_flag("-q,--quiet", importing.quiet, "show no progress bar");
    importCommand->footer(
        "The file becomes a new take from the start of the song and replaces what the cells\n"
        "held. A stereo file into a pair gives its left channel to the odd track; a mono file\n"
        "fills both; a stereo file into one cell gives it the left channel. The file must be\n"
        "at least one second long. On any failure, and on Ctrl-C, the card stays as it was.");
    importCommand->callback([&] { run = [&] { return RunImport(importing); }; });

    DemoOptions demo;
    CLI::App* demoCommand = app.add_subcommand("demo", "Write a demo card with a few songs into a folder");
    demoCommand->add_option("DIR", demo.folder, "folder for the card; made when missing")->required()->type_name("");
    demoCommand->add_flag("-f,--force", demo.force,
                          "write into a folder that is not empty, replacing its \"Kyntel\" folder");
    demoCommand->callback([&] { run = [&] { return RunDemo(demo); }; });

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForAllHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& error) {
        return ReportUsageError(error.what());
    }
    return run ? run() : ExitUsage;
}

}  // namespace ZQCard
