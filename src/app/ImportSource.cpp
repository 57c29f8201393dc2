/*
 * Reads the format of an import's source file, opens the file for reading samples, and carries out
 * a session's import preview, checks, size estimate and import. Each path first refuses a file
 * that exists but is not a regular file. PrepareImport loads the volume with the source's format
 * and the request's cells. It then checks the source, the card's writability and its space in that
 * order, stopping at the first failure. CheckImport runs PrepareImport and restores the volume's
 * selection afterwards. Import runs it too and, on success, attaches the source, progress and
 * quality for the volume's import, then clears them.
 */
#include "app/ImportSource.h"

#include <sys/stat.h>

#include <cerrno>

#include "app/CancelWatch.h"
#include "app/CardSession.h"
#include "app/SongCells.h"
#include "base/BinaryFileStream.h"
#include "cardfs/CardVolume.h"
#include "convert/ImportChecks.h"

namespace ZQApp {

using namespace ZQLib::ZQ;

namespace {

// A RIFF WAVE or AIFF file of 16-bit samples, read by the card's own wave library.
class CWaveImportSource : public IImportSource {
public:
    // samples_ is built from format_, the member copy, which is declared first and so is
    // initialized before it.
    explicit CWaveImportSource(const CWaveFileInfo& format) : format_(format), samples_(format_, 0) {}

    bool IsOpen() const { return samples_.IsOpen(); }
    const CWaveFileInfo& Format() const override { return format_; }
    bool ReadFrames(CChannelBlockList& blocks, uint16_t frameCount) override {
        return samples_.ReadFrames(blocks, frameCount);
    }
    std::string FailureReason() const override { return samples_.FailureReason(); }

private:
    CWaveFileInfo format_;
    CWaveFileSamples samples_;
};

CResult ReadFailure(const std::string& path, const std::string& reason) {
    // An empty reason is replaced by a general one, so the failure always carries some reason.
    return CResult::Failure(WaveReadError, ZQLib::CResultDetail::Of(path, reason.empty() ? "cannot be read" : reason));
}

// Only a regular file is read as an import's source.
bool RefuseIrregularFile(const std::string& path, CResult& failure) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) {
        return false;  // a file that is not there is reported when it is read
    }
    // A folder is described by EISDIR; anything else that is not a regular file is described by
    // the stream's own code.
    const int error = S_ISDIR(info.st_mode) ? EISDIR : ZQLib::CBinaryFileStream::kNotRegularFile;
    failure = ReadFailure(path, ZQLib::CBinaryFileStream::DescribeError(error));
    return true;
}

}  // namespace

bool ReadImportFormat(const std::string& path, CWaveFileInfo& format, CResult& failure) {
    if (RefuseIrregularFile(path, failure)) {
        return false;
    }
    // The file is loaded with an Unknown type, leaving the format to what Load reads from the file
    // itself.
    CWaveFileInfo loaded(path, EWaveFileType::Unknown);
    ZQLib::CResultDetail why;
    if (!loaded.Load(&why)) {
        failure = CResult::Failure(WaveReadError, std::move(why));
        return false;
    }
    // format is assigned only on success, so a failed read leaves the caller's value untouched.
    format = loaded;
    return true;
}

std::unique_ptr<IImportSource> OpenImportSource(const std::string& path, CResult& failure) {
    CWaveFileInfo format;
    if (!ReadImportFormat(path, format, failure)) {
        return nullptr;
    }
    auto source = std::make_unique<CWaveImportSource>(format);
    // The format was read but the samples would not open; the source's own reason is reported.
    if (!source->IsOpen()) {
        failure = ReadFailure(path, source->FailureReason());
        return nullptr;
    }
    return source;
}

std::optional<CImportPreview> CCardSession::PreviewImport(const std::string& path, int targetCells, CResult* failure) {
    CResult refusal;
    if (RefuseIrregularFile(path, refusal) || !volume_.LoadImportFile(path)) {
        if (failure != nullptr) {
            *failure = refusal.Succeeded() ? CResult::Of(volume_) : std::move(refusal);
        }
        return std::nullopt;
    }
    CImportPreview preview;
    preview.format = *volume_.waveFile;
    volume_.PrepareImport();
    // A negative cell count is taken as 0.
    preview.bytes = volume_.GetImportSize(static_cast<size_t>(std::max(targetCells, 0)));
    return preview;
}

CResult CCardSession::PrepareImport(const CImportRequest& request, const CWaveFileInfo& format) {
    if (!volume_.song) {
        return CResult::Failure(TrackWriteError, ZQLib::CResultDetail::Of(request.path, "no song is loaded"));
    }
    if (const std::string reason = UnavailableReason(*volume_.song, request.cells); !reason.empty()) {
        return CResult::Failure(TrackWriteError, ZQLib::CResultDetail::Of(volume_.song->FolderPath(), reason));
    }
    volume_.waveFile = std::make_unique<CWaveFileInfo>(format);
    volume_.PrepareImport();
    // The pair's odd-numbered track, the lower cell number, gets the left channel.
    volume_.selectedCells = request.cells.Indices();
    ZQLib::CResultDetail why;
    // Each check runs only if the one before it passed, so `why` holds the detail of the first
    // failure.
    EResultCode code = CheckImportSource(volume_, why);
    if (code == Ok) {
        code = volume_.Validate(&why);  // a write-protected card cannot take an import
    }
    if (code == Ok) {
        code = CheckImportSpace(volume_, why);
    }
    return code == Ok ? CResult::Success() : CResult::Failure(code, std::move(why), SampleRate());
}

CResult CCardSession::CheckImport(const CImportRequest& request) {
    CWaveFileInfo format;
    CResult failure;
    if (!ReadImportFormat(request.path, format, failure)) {
        return failure;
    }
    return CheckImport(request, format);
}

uint64_t CCardSession::ImportSize(const CWaveFileInfo& format, int targetCells) {
    if (!volume_.song) {
        return 0;
    }
    // This replaces the volume's wave file and leaves it set; without a song the size is 0.
    volume_.waveFile = std::make_unique<CWaveFileInfo>(format);
    volume_.PrepareImport();
    return volume_.GetImportSize(static_cast<size_t>(std::max(targetCells, 0)));
}

CResult CCardSession::CheckImport(const CImportRequest& request, const CWaveFileInfo& format) {
    // PrepareImport changes the selection; it is put back so that a check leaves the published
    // selection as it was.
    const std::vector<uint8_t> selected = volume_.selectedCells;
    CResult result = PrepareImport(request, format);
    volume_.selectedCells = selected;
    return result;
}

CConversionOutcome CCardSession::Import(const CImportRequest& request, IProgressUI* progress) {
    CConversionOutcome outcome;
    std::unique_ptr<IImportSource> source = OpenImportSource(request.path, outcome.result);
    if (!source) {
        return outcome;
    }
    return Import(request, *source, progress);
}

CConversionOutcome CCardSession::Import(const CImportRequest& request, IImportSource& source, IProgressUI* progress) {
    CConversionOutcome outcome;
    // The volume's list of selected cells is the window program's published selection:
    // it names the request's cells only while the import runs.
    const std::vector<uint8_t> selected = volume_.selectedCells;
    outcome.result = PrepareImport(request, source.Format());
    if (outcome.result.Succeeded()) {
        CCancelWatch watch(progress);
        volume_.progress = watch.Attached();
        volume_.importSource = &source;
        volume_.importQuality = request.quality;
        volume_.Import();
        // The source and progress are detached as soon as the import returns, since both belong to
        // the caller; the quality goes back to Standard.
        volume_.progress = nullptr;
        volume_.importSource = nullptr;
        volume_.importQuality = EEncoderQuality::Standard;
        outcome.result = CResult::Of(volume_);
        outcome.cancelled = watch.Cancelled() && outcome.result.Succeeded();
    }
    // The selection is restored whether or not the checks passed.
    volume_.selectedCells = selected;
    return outcome;
}

}  // namespace ZQApp
