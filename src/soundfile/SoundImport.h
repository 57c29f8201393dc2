#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CardSession.h"
#include "app/Cell.h"
#include "app/ImportSource.h"
#include "app/Result.h"
#include "soundfile/ChannelMap.h"
#include "soundfile/SoundFileFormat.h"
#include "soundfile/SoundFileSource.h"

namespace ZQApp {

// Which channels of a sound file an import takes, as the user named them. Channels are
// counted from 0 here; the user counts them from 1.
struct CChannelChoice {
    enum class EKind {
        Default,  // the file's channels as they come: a mono file, or a stereo file into a pair
        Left,     // channel 1
        Right,    // channel 2
        Mix,      // the average of channels 1 and 2, for one cell
        One,      // channel `first`
        Pair,     // channels `first` and `second`, for a stereo pair
    };
    EKind kind = EKind::Default;
    uint16_t first = 0;
    uint16_t second = 0;

    static CChannelChoice Of(EKind kind) { return {kind, 0, 0}; }
    static CChannelChoice One(uint16_t channel) { return {EKind::One, channel, channel}; }
    static CChannelChoice Pair(uint16_t first, uint16_t second) { return {EKind::Pair, first, second}; }
    // As the user writes it: "left", "right", "mix", "3", "3-4"; empty for Default.
    std::string Text() const;

    bool operator==(const CChannelChoice&) const = default;
};

// A question the user answers before an import can run: which channels of the file go to
// the cells. Each option is a button of the window program and a value of zqcard's
// --channels.
struct CChannelQuestion {
    struct COption {
        std::string label;  // "Use left channel"
        CChannelChoice choice;
    };
    std::string text;
    std::vector<COption> options;
};

// What the import of a sound file into a song's cells does, decided from the file's
// format before anything is read.
struct CImportDecision {
    // The file's samples must be resampled or rounded to 16 bits: its rate is not the
    // song's, or its samples have more than 16 bits. A 16-bit file at the song's rate is
    // copied exactly, whatever its container.
    bool converts = false;
    // Asked before a conversion: "This file is 48000 Hz, 24-bit. Convert it to 44100 Hz,
    // 16-bit for this song?"; empty when nothing is converted.
    std::string conversionQuestion;
    // Set when the channels the cells take must be chosen and were not.
    std::optional<CChannelQuestion> channelQuestion;
    // Why the channels chosen cannot be taken ("the file has no channel 5; it has 2");
    // empty when they can.
    std::string channelRefusal;
    // The file's channels for the cells, one target channel per cell of the import's
    // source; valid when neither a question nor a refusal stands.
    ZQLib::ZQ::CChannelMap map;

    bool Ready() const { return !channelQuestion && channelRefusal.empty(); }
};

// The rules of an import of a file in `format` into `cells` of a song at `songRate`
// hertz, with the channels `choice` names.
CImportDecision DecideImport(const ZQLib::ZQ::CSoundFileFormat& format, uint32_t songRate, const CCellOrPair& cells,
                             const CChannelChoice& choice);

// How a file's samples are described in the questions: its encoding ("24-bit",
// "32-bit float"), or its kind where that names the codec ("Ogg Vorbis").
std::string SampleFormatText(const ZQLib::ZQ::CSoundFileFormat& format);

// The length of `frames` frames at `rate` as the user reads it: "0:01.000", "10:00.000",
// "1:02:03.500"; "unknown" for CSoundFileFormat::kUnknownFrames.
std::string DurationText(uint64_t frames, uint32_t rate);

// What is said after an import that saturated samples: "123 samples clipped: the file
// exceeds full scale"; empty for none.
std::string ClippingText(uint64_t clippedSamples);

// The conversion of a sound file for an import: its samples at the song's rate, rounded
// to 16 bits, in the channels the decision chose; the source the import reads block by
// block.
class CSoundFileImportSource : public IImportSource {
public:
    // Opens the file; false, with the failure (Failed to read wave file., and why), for
    // anything that is no readable sound file. The frames of a file that does not say how
    // long it is are left unknown until CountFrames.
    bool Open(const std::string& path, CResult& failure);
    const ZQLib::ZQ::CSoundFileFormat& FileFormat() const { return file_.Format(); }
    // Reads a file whose frames are not known to its end to count them, following the
    // reading in `progress` as a range of its own (thousandths of the file) that may stop
    // it. False, with the failure, for a file that fails to decode; false with
    // `cancelled` set when `progress` stopped it.
    bool CountFrames(ZQLib::ZQ::IProgressUI* progress, bool& cancelled, CResult& failure);
    // Starts the conversion to `songRate` with the channels of `map`; false, with the
    // failure, when it cannot run (a file too long for a take).
    bool Start(uint32_t songRate, const ZQLib::ZQ::CChannelMap& map, CResult& failure);

    const ZQLib::ZQ::CWaveFileInfo& Format() const override { return format_; }
    bool ReadFrames(ZQLib::ZQ::CChannelBlockList& blocks, uint16_t frameCount) override;
    std::string FailureReason() const override;

    uint64_t ClippedSamples() const { return file_.ClippedSamples(); }

private:
    std::string path_;
    ZQLib::ZQ::CSoundFileSource file_;
    ZQLib::ZQ::CWaveFileInfo format_;
    std::vector<int16_t*> channels_;
};

// What the program answers when an import needs the user.
class IImportQuestions {
public:
    virtual ~IImportQuestions() = default;
    // Whether the file may be converted; false stops the import.
    virtual bool ConfirmConversion(const std::string& question) = 0;
    // The channels the cells take; nothing stops the import.
    virtual std::optional<CChannelChoice> ChooseChannels(const CChannelQuestion& question) = 0;
};

// An import of any sound file.
struct CSoundImportRequest {
    CImportRequest import;  // the file, the cells, the encoder's quality
    CChannelChoice channels;
    // Only what the card's own wave reader takes, unconverted: a 16-bit RIFF WAVE or AIFF
    // file at the song's rate; anything else is refused with the recorder's result code.
    // The channels are chosen as for any file.
    bool recorderRulesOnly = false;
};

struct CSoundImportOutcome {
    CConversionOutcome conversion;
    // The user declined a question, or the channels chosen cannot be taken: nothing was
    // imported and the card is unchanged. `refusal` says why for the latter.
    bool stopped = false;
    std::string refusal;
    bool converted = false;       // the samples were resampled or rounded
    uint64_t clippedSamples = 0;  // saturated by the conversion
};

// Imports the request's file into the loaded song of `session`: opens it, decides, asks
// `questions` what the decision leaves open, makes the checks and converts and imports it
// in one pass, block by block. A failure, a cancel through `progress` and a file that
// fails to decode part-way leave the card as it was.
//
// A file that does not say how long it is (a FLAC file written to a pipe) is first read
// to its end to count its frames, once the questions are answered: `reading` follows
// that and may stop it, as a cancel; without it `progress` does, with a range of its own
// (thousandths of the file) before the conversion's. The checks that need the length
// are made again then.
CSoundImportOutcome ImportSoundFile(CCardSession& session, const CSoundImportRequest& request,
                                    IImportQuestions& questions, ZQLib::ZQ::IProgressUI* progress,
                                    ZQLib::ZQ::IProgressUI* reading = nullptr);

// What the open dialog shows of a file: its own format and the bytes its import into
// `targetCells` cells of the loaded song adds to the card, converted to the song's rate.
// It reads no more than the file's header, so it may be asked on every keystroke: of a
// file that does not say how long it is, the frames stay unknown and the bytes 0.
struct CSoundImportPreview {
    ZQLib::ZQ::CSoundFileFormat format;
    uint64_t bytes = 0;
};
std::optional<CSoundImportPreview> PreviewSoundImport(CCardSession& session, const std::string& path, int targetCells);

// The kinds of file an import reads, by name and extensions ("FLAC", {"flac"}), as the
// library in use offers them.
struct CReadableFileType {
    std::string name;
    std::vector<std::string> extensions;  // without dots, in lower case
};
std::vector<CReadableFileType> ReadableFileTypes();

}  // namespace ZQApp
