#pragma once

#include <string>
#include <vector>

namespace ZQCard {

// The commands of zqcard, apart from their argument parsing. Each returns the
// program's exit status and has printed its messages itself.

struct SongsOptions {
    std::string card;
    bool json = false;
};
int RunSongs(const SongsOptions& options);

struct ShowOptions {
    std::string card;
    std::string song;
    bool json = false;
    int peaks = 0;       // peak columns of each recorded cell in the JSON; 0: none
    std::string svg;     // where the timeline goes as SVG; empty: nowhere
    bool force = false;  // the SVG may replace a file that is there
};
int RunShow(const ShowOptions& options);

struct ExportOptions {
    std::string card;
    std::string song;
    std::vector<std::string> cells;  // "T/V", "T-U/V", or the single word "all"
    std::string output;
    bool force = false;
    bool quiet = false;
};
int RunExport(const ExportOptions& options);

struct ImportOptions {
    std::string card;
    std::string song;
    std::string file;
    std::string cell;
    std::string channels;  // empty, or as ParseChannelsArgument takes it
    std::string quality = "standard";
    bool noConvert = false;
    bool quiet = false;
};
int RunImport(const ImportOptions& options);

struct BackupOptions {
    std::string card;
    std::string folder;
    std::string format = "wav";  // "wav", "aiff" or "aif"
    bool pairs = false;
    unsigned jobs = 0;  // 0: one per processor core
    bool quiet = false;
};
int RunBackup(const BackupOptions& options);

struct DemoOptions {
    std::string folder;
    bool force = false;
};
int RunDemo(const DemoOptions& options);

}  // namespace ZQCard
