#pragma once

#include <string>
#include <vector>

#include "app/Cell.h"
#include "app/Result.h"
#include "wavefile/WaveFileInfo.h"

namespace ZQLib::ZQ {
class IProgressUI;
}

namespace ZQApp {

class CCardSession;

// One output file of an export: a cell, or a stereo pair, of the loaded song.
struct CExportOutput {
    CCellOrPair cells;
    std::string path;
    ZQLib::ZQ::EWaveFileType type = ZQLib::ZQ::EWaveFileType::Riff;
    bool exists = false;  // something was at the path when the export was planned
};

// The outputs of an export, in the order of `targets`: each named after `chosenPath`
// with its cell's suffix (BuildExportFileName), and whether something is there already.
std::vector<CExportOutput> PlanExport(const std::vector<CCellOrPair>& targets, const std::string& chosenPath,
                                      ZQLib::ZQ::EWaveFileType type);

// What an export run asks and tells the program, output by output. Each run has its
// own listener; a listener serves one run at a time.
class IExportListener {
public:
    enum class EStep { Write, Skip, Stop };

    virtual ~IExportListener() = default;
    // Before the output is written: write it, skip it (the user would not replace what is
    // there), or stop the run.
    virtual EStep Begin(const CExportOutput&) { return EStep::Write; }
    // The progress sink of the output's conversion, or null; it lives at least until End.
    virtual ZQLib::ZQ::IProgressUI* Progress(const CExportOutput&) { return nullptr; }
    // After the output's conversion: what became of it. False stops the run; the outputs
    // after it are not written.
    virtual bool End(const CExportOutput& output, const CConversionOutcome& outcome) = 0;
};

// Exports `outputs` one after another from the song loaded in `session`, telling
// `listener` about each. Nothing of a run is global: runs on sessions of their own may
// go on at once on threads of their own.
void RunExport(CCardSession& session, const std::vector<CExportOutput>& outputs, IExportListener& listener);

}  // namespace ZQApp
