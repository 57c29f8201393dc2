/*
 * Builds the zqcard command line with CLI11: one subcommand each for songs, show, export, import,
 * backup and demo, each filling its own options struct. A subcommand's callback only stores a
 * closure in run, and that closure is called after parse returns, so parse errors, help and
 * version are handled before any command starts. Exactly one subcommand is required. Parse errors
 * are printed as usage errors that name the chosen subcommand, and the function's result is the
 * exit status.
 */
#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <functional>

#include "app/SongOverview.h"
#include "cli/Commands.h"
#include "cli/Diagnostics.h"

#ifndef ZQ_VERSION
// Used when the build does not define ZQ_VERSION; --version prints this text.
#define ZQ_VERSION "unknown"
#endif

namespace ZQCard {

namespace {

// Shared by the footers of export and import.
constexpr const char* kCellHelp =
    "A cell is TRACK/VTRACK, both from 1 to 8 (3/2: track 3, V-track 2); a stereo pair is\n"
    "ODD-EVEN/VTRACK, an odd track and the next one (3-4/2).";

// Appended to the top-level footer only.
constexpr const char* kExitStatusHelp =
    "Exit status: 0 success; 1 to 20 the result code of a failed card operation or\n"
    "conversion; 64 usage error or refused overwrite; 130 interrupted (Ctrl-C).";

// A path may not be empty: an unset variable in a script would otherwise name the
// current folder.
const CLI::Validator kPath([](std::string& value) { return value.empty() ? std::string("empty path") : std::string(); },
                           "", "path");

// CARD is a required positional, checked only for being empty; the empty type_name keeps a type
// out of the help text.
CLI::Option* AddCard(CLI::App& command, std::string& card) {
    return command.add_option("CARD", card, "the card's root folder, the one holding \"Kyntel\"")
        ->required()
        ->check(kPath)
        ->type_name("");
}

// SONG stays text here, and no validator checks it.
CLI::Option* AddSong(CLI::App& command, std::string& song) {
    return command.add_option("SONG", song, "song number as listed by 'songs' (1 or 0001)")->required()->type_name("");
}

// Positional arguments are named in the usage line; types say nothing more here.
void StyleHelp(CLI::App& app) {
    // The REQUIRED label is emptied, so required arguments carry no tag in the help.
    auto formatter = std::make_shared<CLI::Formatter>();
    formatter->label("REQUIRED", "");
    formatter->label("Positionals", "Arguments");
    formatter->label("SUBCOMMAND", "COMMAND");
    formatter->column_width(24);
    app.formatter(formatter);
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
    // The description is the top of the main help; kProgramName names the program in usage lines.
    CLI::App app{
        "Lists the songs of a ZQ-series recorder card, exports their tracks to 16-bit WAV or\n"
        "AIFF files and imports sound files back as new takes.",
        kProgramName};
    StyleHelp(app);
    app.set_version_flag("--version", ZQ_VERSION);
    // Exactly one subcommand must be given; none or two is a parse error.
    app.require_subcommand(1);
    // run stays empty when no subcommand callback fires, and then ExitUsage is returned.
    std::function<int()> run;

    SongsOptions songs;
    CLI::App* songsCommand = app.add_subcommand("songs", "List the songs of a card, one line each");
    songsCommand->group("Commands");
    AddCard(*songsCommand, songs.card);
    songsCommand->add_flag("--json", songs.json, "print one JSON document instead");
    songsCommand->footer("Each line: number, name, product, sample rate and data type.");
    // The lambdas capture songs and run by reference; both live until RunCommandLine returns,
    // after run() has been called.
    songsCommand->callback([&] { run = [&] { return RunSongs(songs); }; });

    ShowOptions show;
    CLI::App* showCommand = app.add_subcommand("show", "Show a song and the map of its recorded cells");
    showCommand->group("Commands");
    AddCard(*showCommand, show.card);
    AddSong(*showCommand, show.song);
    showCommand->add_flag("--json", show.json, "print one JSON document instead");
    // With --json only; RunShow says so.
    showCommand->add_option("--peaks", show.peaks, "with --json: N [min, max] peak columns for each recorded cell")
        ->check(CLI::Range(1, ZQApp::kMaxPeakColumns).description(""))
        ->type_name("N");
    showCommand->add_option("--svg", show.svg, "write the song's timeline with its waveforms to FILE as SVG")
        ->check(kPath)
        ->type_name("FILE");
    // The flag only matters together with --svg, as its help says.
    showCommand->add_flag("-f,--force", show.force, "with --svg: overwrite FILE when it exists");
    showCommand->footer(
        "The map has V-tracks as rows and tracks as columns. Each recorded cell is listed\n"
        "with its number of take events and its extent in seconds. --peaks N adds to each\n"
        "recorded cell of the JSON N [min, max] pairs: the smallest and largest sample of its\n"
        "export in each of N equal columns over the whole song, from its start to the end of\n"
        "the last played event of any cell; every cell has the same columns.\n"
        "--svg FILE writes the song's timeline instead: one lane per recorded cell with its\n"
        "events and waveform. Without --force nothing is written when FILE exists.");
    showCommand->callback([&] { run = [&] { return RunShow(show); }; });

    ExportOptions exporting;
    CLI::App* exportCommand = app.add_subcommand("export", "Export cells or stereo pairs to wave files");
    exportCommand->group("Commands");
    AddCard(*exportCommand, exporting.card);
    AddSong(*exportCommand, exporting.song);
    // No validator: the text, 'all' included, goes on to the export command as given.
    exportCommand->add_option("CELL", exporting.cells, "cells and stereo pairs, or 'all' for every recorded cell")
        ->required()
        ->type_name("");
    exportCommand
        ->add_option("-o,--output", exporting.output, "output name: .wav for RIFF WAVE, .aif or .aiff for AIFF")
        ->required()
        ->check(kPath)
        ->type_name("FILE");
    exportCommand->add_flag("-f,--force", exporting.force, "overwrite existing output files");
    exportCommand->add_flag("-q,--quiet", exporting.quiet, "show no progress bar");
    exportCommand->footer(std::string(kCellHelp) +
                          "\n\nEach cell or pair gets its own file, named from FILE with _TT_VV (a pair _TTUU_VV)\n"
                          "before the extension. A file runs from the start of the song to the end of the\n"
                          "cell's last take event; a pair gives a stereo file, the odd track on the left.\n"
                          "Without --force nothing is written when any output file exists. Each file is written\n"
                          "beside its name and put in place when complete, so a failure leaves the file that\n"
                          "was there. A cell that fails does not stop the others; the exit status is the first\n"
                          "failure's. The names of the files written are printed. Ctrl-C stops and keeps a\n"
                          "valid file of what was exported so far.\n\n"
                          "Example: zqcard export /media/card 1 3/2 5-6/1 -o take.wav\n"
                          "         writes take_03_02.wav and take_0506_01.wav");
    exportCommand->callback([&] { run = [&] { return RunExport(exporting); }; });

    ImportOptions importing;
    CLI::App* importCommand = app.add_subcommand("import", "Import a sound file into a cell or a stereo pair");
    importCommand->group("Commands");
    AddCard(*importCommand, importing.card);
    AddSong(*importCommand, importing.song);
    // Only emptiness is checked; the file's kind is not tested here.
    importCommand->add_option("FILE", importing.file, "WAV, AIFF, FLAC, Ogg, MP3, CAF, W64 or any sound file")
        ->required()
        ->check(kPath)
        ->type_name("");
    // The cell is kept as text with no check here.
    importCommand->add_option("CELL", importing.cell, "the cell or stereo pair that takes the file")
        ->required()
        ->type_name("");
    importCommand
        ->add_option("--channels", importing.channels,
                     "the file's channels to take: left, right or mix (of a stereo file, for one cell),\n"
                     "N (one channel, from 1) or N-M (two channels, for a pair)")
        ->type_name("CHANNELS");
    importCommand->add_flag("--no-convert", importing.noConvert,
                            "take only what the recorder takes: 16-bit WAV or AIFF at the song's rate");
    importCommand
        ->add_option("--quality", importing.quality,
                     "the encoder's effort: standard (the recorder's own encoder, the default) or best\n"
                     "(searches each block for the closest result, slower)")
        ->type_name("QUALITY");
    importCommand->add_flag("-q,--quiet", importing.quiet, "show no progress bar");
    importCommand->footer(std::string(kCellHelp) +
                          "\n\nThe file becomes a new take from the start of the song and replaces what the cells\n"
                          "held. A file at another sample rate is resampled, and samples of more than 16 bits\n"
                          "are rounded to 16 with dither; a 16-bit file at the song's rate is copied exactly,\n"
                          "whatever its kind. Samples beyond full scale are clipped and counted. A stereo file\n"
                          "into a pair gives its left channel to the odd track; a mono file fills both; a\n"
                          "stereo file into one cell, or a file of more channels, needs --channels. The file\n"
                          "must be at least one second long. On any failure, and on Ctrl-C, the card stays as\n"
                          "it was.\n\n"
                          "Example: zqcard import /media/card 1 mix-48k-24bit.wav 1-2/1\n"
                          "         converts the file to the song's rate and 16 bits into tracks 1-2, V-track 1");
    importCommand->callback([&] { run = [&] { return RunImport(importing); }; });

    BackupOptions backup;
    CLI::App* backupCommand = app.add_subcommand("backup", "Back up every recorded cell of every song into a folder");
    backupCommand->group("Commands");
    AddCard(*backupCommand, backup.card);
    backupCommand->add_option("DIR", backup.folder, "the backup folder; made when missing")
        ->required()
        ->check(kPath)
        ->type_name("");
    backupCommand->add_option("--format", backup.format, "wav (RIFF WAVE, the default) or aiff (AIFF)")
        ->check(CLI::IsMember({"wav", "aiff", "aif"}).description(""))
        ->type_name("FORMAT");
    backupCommand->add_flag("--pairs", backup.pairs,
                            "write the stereo pairs the model links by default as one stereo file each");
    // Jobs must be from 1 to 256; when absent, backup.jobs keeps whatever BackupOptions holds.
    backupCommand->add_option("-j,--jobs", backup.jobs, "files written at once (default: one per processor core)")
        ->check(CLI::Range(1u, 256u).description(""))
        ->type_name("N");
    backupCommand->add_flag("-q,--quiet", backup.quiet, "show no progress bar");
    backupCommand->footer(
        "Each song gets a folder \"NNNN NAME\" (its number and its name, made safe for a file\n"
        "name) with one file per recorded cell, NNNN_TT_VV.wav (a pair NNNN_TTUU_VV.wav), from\n"
        "the song's start to the cell's last take event. DIR/manifest.json lists every song\n"
        "and file with its frames, size and SHA-256. Running it again writes only what is\n"
        "missing or changed: a file that matches its manifest entry is kept as it is. Files\n"
        "are written beside their names and renamed into place when complete, so Ctrl-C or a\n"
        "crash leaves only whole files. A song or a file that fails does not stop the\n"
        "others; the exit status is the first failure's. The files written are printed,\n"
        "then a summary line. DIR may not be in the card's own \"Kyntel\" folder.\n\n"
        "Example: zqcard backup /media/card ~/card-backup --pairs");
    backupCommand->callback([&] { run = [&] { return RunBackup(backup); }; });

    DemoOptions demo;
    CLI::App* demoCommand = app.add_subcommand("demo", "Write a demo card with a few songs into a folder");
    demoCommand->group("Commands");
    // Unlike the other commands, demo takes no CARD: its DIR is where the card is written.
    demoCommand->add_option("DIR", demo.folder, "folder for the card; made when missing")
        ->required()
        ->check(kPath)
        ->type_name("");
    demoCommand->add_flag("-f,--force", demo.force,
                          "write into a folder that is not empty, replacing its \"Kyntel\" folder");
    demoCommand->footer(
        "Four songs of made-up music on a four-track and on eight-track models, at 44.1\n"
        "and 48 kHz, in all four data types, with several recorded cells, events with gaps\n"
        "and a stereo pair.");
    demoCommand->callback([&] { run = [&] { return RunDemo(demo); }; });

    // Set last: commands made before would inherit it.
    app.footer(std::string("Run 'zqcard COMMAND --help' for a command's arguments.\n\n") + kExitStatusHelp);

    // On success the chosen callback has set run by the time parse returns.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForAllHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion&) {
        std::printf("%s %s\n", kProgramName, ZQ_VERSION);
        return ExitSuccess;
    } catch (const CLI::ParseError& error) {
        // get_subcommands lists those parsed so far; the name is passed only when exactly one was
        // chosen.
        const std::vector<CLI::App*> chosen = app.get_subcommands();
        return ReportUsageError(error.what(), chosen.size() == 1 ? chosen.front()->get_name() : std::string());
    }
    return run ? run() : ExitUsage;
}

}  // namespace ZQCard
