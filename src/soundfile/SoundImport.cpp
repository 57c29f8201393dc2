/*
 * Decides and runs the import of a sound file that libsndfile reads into one cell or a stereo pair
 * of a track. ImportSoundFile takes a fixed order: the recorder's own rules when only those apply,
 * then the song's and card's refusals, then a channel question and a conversion confirmation, then
 * a count of the frames of a file that does not say its length, and last
 * CSoundFileImportSource::Start and the session's import. DecideImport holds the channel and
 * conversion rules without touching the file. Text helpers and PreviewSoundImport serve dialogs,
 * and ReadableFileTypes lists the kinds libsndfile reports.
 */
#include "soundfile/SoundImport.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <limits>

#include "cardfs/ResultCode.h"
#include "convert/ProgressUI.h"

namespace ZQApp {

using namespace ZQLib::ZQ;
using EKind = CChannelChoice::EKind;

namespace {

// Zero-based indices of the left and right channels in the file's interleaved frames, as channel
// maps take them.
constexpr uint16_t kLeft = 0;
constexpr uint16_t kRight = 1;
// The channels a question offers one button each; zqcard's --channels reaches the rest.
constexpr uint16_t kMostOptions = 8;
// The range of the reading of a file that does not say how long it is: thousandths of it.
constexpr uint32_t kCountSteps = 1000;

// Users see channels counted from 1, so channel 0 shows as "1".
std::string ChannelNumber(uint16_t channel) { return std::to_string(channel + 1); }

std::string OfChannels(uint16_t channels) {
    return std::to_string(channels) + (channels == 1 ? " channel" : " channels");
}

CChannelQuestion StereoIntoCellQuestion() {
    return {"This file is stereo and the track takes one channel. Which should it take?",
            {{"Use left channel", CChannelChoice::Of(EKind::Left)},
             {"Use right channel", CChannelChoice::Of(EKind::Right)},
             {"Mix to mono", CChannelChoice::Of(EKind::Mix)}}};
}

// A file of more than two channels: one of them into a cell, or two neighbours into a pair
// (the last one alone into both cells when the count is odd).
CChannelQuestion ManyChannelsQuestion(uint16_t channels, bool pair) {
    CChannelQuestion question;
    question.text = "This file has " + OfChannels(channels) + " and " +
                    (pair ? std::string("the stereo pair takes two. Which should it take?")
                          : std::string("the track takes one. Which should it take?"));
    const uint16_t offered = std::min(channels, kMostOptions);
    // Steps by two for a pair, so neighbours are offered together. With 5 channels into a pair,
    // offered is 5: c=0 gives "1 and 2", c=2 gives "3 and 4", and c=4 has no neighbour below 5, so
    // it gives "Use channel 5". With 10 channels into a cell, only channels 1 to 8 are offered.
    for (uint16_t c = 0; c < offered; c = static_cast<uint16_t>(c + (pair ? 2 : 1))) {
        if (pair && c + 1 < offered) {
            question.options.push_back({"Use channels " + ChannelNumber(c) + " and " + ChannelNumber(c + 1),
                                        CChannelChoice::Pair(c, static_cast<uint16_t>(c + 1))});
        } else {
            question.options.push_back({"Use channel " + ChannelNumber(c), CChannelChoice::One(c)});
        }
    }
    return question;
}

std::string NoSuchChannel(uint16_t channel, uint16_t channels) {
    return "the file has no channel " + ChannelNumber(channel) + "; it has " + OfChannels(channels);
}

// The map for a choice the user made; the refusal when the file cannot give it.
void ApplyChoice(const CChannelChoice& choice, uint16_t channels, bool pair, CImportDecision& decision) {
    // Each case but Default either sets the map or sets channelRefusal and returns. Only Default
    // goes on to the rules after the switch.
    switch (choice.kind) {
    case EKind::Default:
        break;
    case EKind::Left:
        decision.map = CChannelMap::Single(kLeft);
        return;
    case EKind::Right:
        if (channels < 2) {
            decision.channelRefusal = "a mono file has no right channel";
            return;
        }
        decision.map = CChannelMap::Single(kRight);
        return;
    case EKind::Mix:
        // A mix of a mono file is that one channel, taken as left.
        if (channels > 2) {
            decision.channelRefusal = "a mix to mono takes a stereo file; this file has " + OfChannels(channels) +
                                      ": choose one channel, or two for a stereo pair";
            return;
        }
        decision.map = channels == 2 ? CChannelMap::Mix(kLeft, kRight) : CChannelMap::Single(kLeft);
        return;
    case EKind::One:
        // choice.first is zero-based, so channel 3 of a stereo file (first = 2) is refused.
        if (choice.first >= channels) {
            decision.channelRefusal = NoSuchChannel(choice.first, channels);
            return;
        }
        decision.map = CChannelMap::Single(choice.first);
        return;
    case EKind::Pair:
        if (!pair) {
            decision.channelRefusal = "two channels need a stereo pair of tracks; one track takes one channel";
            return;
        }
        // Only the larger index needs checking, and it is the one named in the refusal.
        if (std::max(choice.first, choice.second) >= channels) {
            decision.channelRefusal = NoSuchChannel(std::max(choice.first, choice.second), channels);
            return;
        }
        decision.map = CChannelMap::Pair(choice.first, choice.second);
        return;
    }
    // The file's channels as they come.
    if (channels == 1 || (channels == 2 && pair)) {
        decision.map = CChannelMap::Identity(channels);
    } else if (channels == 2) {
        decision.channelQuestion = StereoIntoCellQuestion();
    } else {
        decision.channelQuestion = ManyChannelsQuestion(channels, pair);
    }
}

// "take.flac: 48000 Hz, 24-bit, stereo, FLAC; without conversion the song takes 16-bit
// WAV or AIFF at 44100 Hz". A file whose rate and samples would do, in a form the
// recorder's own reader does not take, gets that reader's reason.
ZQLib::CResultDetail RecorderRulesDetail(const std::string& path, const CSoundFileFormat& format, uint32_t songRate,
                                         const std::string& readerReason) {
    // When the rate and samples already fit, the reader's own reason explains the refusal better
    // than the conversion hint. With an empty reason, the hint is used anyway.
    const bool wouldDo = format.sampleRate == songRate && format.encoding == "16-bit";
    return ZQLib::CResultDetail::Of(
        path, format.Describe() + (wouldDo && !readerReason.empty()
                                       ? "; the recorder's own reader does not take it: " + readerReason
                                       : "; without conversion the song takes 16-bit WAV or AIFF at " +
                                             std::to_string(songRate) + " Hz"));
}

// A stopped outcome with an empty refusal means the user declined a question.
CSoundImportOutcome Stopped(std::string refusal = {}) {
    CSoundImportOutcome outcome;
    outcome.stopped = true;
    outcome.refusal = std::move(refusal);
    return outcome;
}

// The failure travels as the conversion's result. stopped stays unset, so callers can tell a
// failure from the user stopping.
CSoundImportOutcome Failed(CResult failure) {
    CSoundImportOutcome outcome;
    outcome.conversion.result = std::move(failure);
    return outcome;
}

// The file as the card takes it after the conversion to `songRate`: channels, rate and
// frames. False, with the failure, for more frames than a take can hold.
bool ConvertedFormat(const std::string& path, const CSoundFileFormat& format, uint32_t songRate, uint16_t channels,
                     CWaveFileInfo& converted, CResult& failure) {
    const uint64_t frames = ConvertedFrameCount(format.frames, format.sampleRate, songRate);
    // The limit stays one CChannelBlock::kFrameCount below the uint32_t maximum, so frameCount and
    // one more block still fit in 32 bits.
    if (frames > std::numeric_limits<uint32_t>::max() - CChannelBlock::kFrameCount) {
        failure = CResult::Failure(
            WaveReadError,
            ZQLib::CResultDetail::Of(path, "too long for a take: " + DurationText(format.frames, format.sampleRate)));
        return false;
    }
    converted = CWaveFileInfo(path, EWaveFileType::Unknown);
    // The channels are those written to the cells, not the file's, since the map decides how many
    // the card gets.
    converted.channels = channels;
    converted.sampleRate = songRate;
    converted.frameCount = static_cast<uint32_t>(frames);
    return true;
}

// What the song and the card refuse of the import of a file of `format` into
// `channels` cells: nothing, or the failure. A file whose frames are not known yet is
// checked as if it lasted a second, the least an import takes.
std::optional<CResult> Refusal(CCardSession& session, const CImportRequest& import, CSoundFileFormat format,
                               uint32_t songRate, uint16_t channels) {
    if (!format.FramesKnown()) {
        format.frames = format.sampleRate;
    }
    CWaveFileInfo expected;
    CResult failure;
    if (!ConvertedFormat(import.path, format, songRate, channels, expected, failure)) {
        return failure;
    }
    CResult refusal = session.CheckImport(import, expected);
    if (refusal.Succeeded()) {
        return std::nullopt;
    }
    if (refusal.code == UnsupportedRate) {
        // The card's rate refusal is reworded to describe this file, since a song without a known
        // rate cannot be converted to.
        refusal.detail.reason = format.Describe() + "; the song's rate is not known";
    }
    return refusal;
}

// Refuses, with the recorder's result code, a file that the recorder's own wave reader and
// rules do not take as it is.
bool RefuseUnderRecorderRules(CCardSession& session, const CImportRequest& import, CResult& refusal) {
    // The recorder's check of the file as it stands, with no expected converted format.
    refusal = session.CheckImport(import);
    if (refusal.Succeeded()) {
        return false;
    }
    // Of a sound file the recorder cannot take, say what it is beside what the song takes;
    // anything else (a file that is not there) keeps its own reason.
    CSoundFileSource file;
    // Opened with Later so a long streamed file is not decoded just to describe it. If it cannot
    // be opened, the recorder's reason stays, and the refusal still holds.
    if ((refusal.code == WaveReadError || refusal.code == UnsupportedRate) &&
        file.Open(import.path, CSoundFileStream::ECount::Later)) {
        refusal.detail = RecorderRulesDetail(import.path, file.Format(), session.SampleRate(), refusal.detail.reason);
    }
    return true;
}

}  // namespace

// Pairs show as "1-2", one-based like ChannelNumber. The trailing return covers a kind outside the
// enum.
std::string CChannelChoice::Text() const {
    switch (kind) {
    case EKind::Default:
        return {};
    case EKind::Left:
        return "left";
    case EKind::Right:
        return "right";
    case EKind::Mix:
        return "mix";
    case EKind::One:
        return ChannelNumber(first);
    case EKind::Pair:
        return ChannelNumber(first) + "-" + ChannelNumber(second);
    }
    return {};
}

std::string SampleFormatText(const CSoundFileFormat& format) {
    // A format without a sample encoding is named by its container.
    return format.encoding.empty() ? format.container : format.encoding;
}

std::string DurationText(uint64_t frames, uint32_t rate) {
    if (frames == CSoundFileFormat::kUnknownFrames) {
        return "unknown";
    }
    if (rate == 0) {
        return {};
    }
    // Rounds to the nearest millisecond in 128-bit arithmetic, so frames × 1000 cannot overflow.
    // For example, 66150 frames at 44100 Hz give (66150000 + 22050) / 44100 = 1500 ms, shown as
    // "0:01.500".
    const uint64_t milliseconds =
        static_cast<uint64_t>((static_cast<unsigned __int128>(frames) * 1000 + rate / 2) / rate);
    const uint64_t seconds = milliseconds / 1000;
    std::array<char, 64> text{};
    // From an hour up, hours lead: 3600 s shows as "1:00:00.000".
    if (seconds >= 3600) {
        std::snprintf(text.data(), text.size(), "%" PRIu64 ":%02u:%02u.%03u", seconds / 3600,
                      static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60),
                      static_cast<unsigned>(milliseconds % 1000));
    } else {
        std::snprintf(text.data(), text.size(), "%u:%02u.%03u", static_cast<unsigned>(seconds / 60),
                      static_cast<unsigned>(seconds % 60), static_cast<unsigned>(milliseconds % 1000));
    }
    return text.data();
}

std::string ClippingText(uint64_t clippedSamples) {
    // Empty when nothing clipped, so callers can test the text for emptiness.
    if (clippedSamples == 0) {
        return {};
    }
    return std::to_string(clippedSamples) + (clippedSamples == 1 ? " sample" : " samples") +
           " clipped: the file exceeds full scale after conversion";
}

CImportDecision DecideImport(const CSoundFileFormat& format, uint32_t songRate, const CCellOrPair& cells,
                             const CChannelChoice& choice) {
    CImportDecision decision;
    // Conversion is needed for any rate other than the song's, or for samples wider than 16 bits,
    // whatever the channels.
    decision.converts = format.sampleRate != songRate || !format.atMost16Bits;
    if (decision.converts) {
        decision.conversionQuestion = "This file is " + std::to_string(format.sampleRate) + " Hz, " +
                                      SampleFormatText(format) + ". Convert it to " + std::to_string(songRate) +
                                      " Hz, 16-bit for this song?";
    }
    if (format.channels == 0) {
        decision.channelRefusal = "the file has no channels";
        return decision;
    }
    ApplyChoice(choice, format.channels, cells.paired, decision);
    return decision;
}

// Opened with Later so questions can be asked before a long count. path_ is kept for the converted
// format that Start builds.
bool CSoundFileImportSource::Open(const std::string& path, CResult& failure) {
    path_ = path;
    if (!file_.Open(path, CSoundFileStream::ECount::Later)) {
        failure = CResult::Failure(WaveReadError, file_.LastDetail());
        return false;
    }
    return true;
}

bool CSoundFileImportSource::CountFrames(IProgressUI* progress, bool& cancelled, CResult& failure) {
    cancelled = false;
    if (progress) {
        // The bar runs in thousandths of the file's bytes.
        progress->SetRange({0, kCountSteps});
    }
    const auto watch = [&](uint64_t bytesRead, uint64_t fileBytes) {
        // For example, 3 MB read of 4 MB gives 750. It is capped at 999, so the bar stays below
        // its end until the count is done, and a zero-byte file reads as 0. Returning
        // SetPosition's result lets the progress UI stop the count. With no progress, the count
        // always goes on.
        const uint64_t share = fileBytes == 0 ? 0 : bytesRead * kCountSteps / fileBytes;
        return !progress || progress->SetPosition(static_cast<uint32_t>(std::min<uint64_t>(share, kCountSteps - 1)));
    };
    switch (file_.CountFrames(watch)) {
    case CSoundFileStream::ECountOutcome::Counted:
        return true;
    case CSoundFileStream::ECountOutcome::Stopped:
        cancelled = true;
        return false;
    case CSoundFileStream::ECountOutcome::Failed:
        break;
    }
    // Only a decoding failure reaches here. Stopped is reported through cancelled, with failure
    // untouched.
    failure = CResult::Failure(WaveReadError, file_.LastDetail());
    return false;
}

bool CSoundFileImportSource::Start(uint32_t songRate, const CChannelMap& map, CResult& failure) {
    // format_ is the info the session imports: the song's rate, one channel per map entry, and the
    // converted frame count. A file too long for a take fails before the decoder starts.
    if (!ConvertedFormat(path_, file_.Format(), songRate, static_cast<uint16_t>(map.Size()), format_, failure)) {
        return false;
    }
    if (!file_.Start(songRate, map)) {
        failure = CResult::Failure(WaveReadError, file_.LastDetail());
        return false;
    }
    // One slot per mapped channel, filled with block pointers on each read.
    channels_.assign(map.Size(), nullptr);
    return true;
}

bool CSoundFileImportSource::ReadFrames(CChannelBlockList& blocks, uint16_t frameCount) {
    // The caller must give exactly one block per mapped channel.
    if (blocks.size() != channels_.size()) {
        return false;
    }
    for (size_t c = 0; c < blocks.size(); ++c) {
        // Pointers are refreshed on each call because the blocks may differ from call to call. A
        // missing block is passed on as a null pointer.
        channels_[c] = blocks[c] != nullptr ? blocks[c]->samples.data() : nullptr;
    }
    return file_.Read(channels_.data(), frameCount);
}

std::string CSoundFileImportSource::FailureReason() const { return file_.LastDetail().reason; }

CSoundImportOutcome ImportSoundFile(CCardSession& session, const CSoundImportRequest& request,
                                    IImportQuestions& questions, ZQLib::ZQ::IProgressUI* progress,
                                    ZQLib::ZQ::IProgressUI* reading) {
    const CImportRequest& import = request.import;
    CResult failure;
    // A file the recorder takes is 16 bits at the song's rate: the sound file source then
    // copies its samples exactly, as the recorder's reader would read them.
    if (request.recorderRulesOnly && RefuseUnderRecorderRules(session, import, failure)) {
        return Failed(std::move(failure));
    }
    CSoundFileImportSource source;
    if (!source.Open(import.path, failure)) {
        return Failed(std::move(failure));
    }
    const CSoundFileFormat& format = source.FileFormat();
    const uint32_t songRate = session.SampleRate();

    // What the song and the card refuse is said before any question is asked.
    const auto cellChannels = static_cast<uint16_t>(std::min<int>(format.channels, import.cells.ChannelCount()));
    if (std::optional<CResult> refusal = Refusal(session, import, format, songRate, cellChannels)) {
        return Failed(std::move(*refusal));
    }

    // A question is asked at most once. The answer is decided again with the same rules, so an
    // answer the file cannot give becomes a refusal.
    CImportDecision decision = DecideImport(format, songRate, import.cells, request.channels);
    if (decision.channelQuestion) {
        const std::optional<CChannelChoice> answer = questions.ChooseChannels(*decision.channelQuestion);
        if (!answer) {
            return Stopped();
        }
        decision = DecideImport(format, songRate, import.cells, *answer);
    }
    if (!decision.Ready()) {
        // If the decision is still not ready, the text given back is the question when one
        // remains, otherwise the channel refusal.
        return Stopped(decision.channelQuestion ? decision.channelQuestion->text : decision.channelRefusal);
    }
    // Under recorder rules, a file that would need converting is refused rather than offered a
    // conversion.
    if (decision.converts && request.recorderRulesOnly) {
        return Failed(CResult::Failure(WaveReadError,
                                       RecorderRulesDetail(import.path, format, songRate, "it would be converted")));
    }
    if (decision.converts && !questions.ConfirmConversion(decision.conversionQuestion)) {
        return Stopped();
    }
    // The count comes only after every question is answered, so declining never costs a full
    // decode. The refusals are checked again once the real length is known.
    if (!format.FramesKnown()) {
        // Stopping the reading is a cancel of the import, before anything was written.
        bool cancelled = false;
        // The reading bar is used when given, falling back to the import's own bar.
        if (!source.CountFrames(reading != nullptr ? reading : progress, cancelled, failure)) {
            if (!cancelled) {
                return Failed(std::move(failure));
            }
            // A stopped count is a cancelled conversion, not a stopped or failed outcome.
            CSoundImportOutcome outcome;
            outcome.conversion.cancelled = true;
            return outcome;
        }
        if (std::optional<CResult> refusal = Refusal(session, import, format, songRate, cellChannels)) {
            return Failed(std::move(*refusal));
        }
    }
    if (!source.Start(songRate, decision.map, failure)) {
        return Failed(std::move(failure));
    }
    CSoundImportOutcome outcome;
    outcome.conversion = session.Import(import, source, progress);
    outcome.converted = decision.converts;
    // Clipping is reported only for an import that ran to its end.
    outcome.clippedSamples = outcome.conversion.cancelled ? 0 : source.ClippedSamples();
    return outcome;
}

// Gives no preview when libsndfile cannot open the file. bytes is set only when the song's rate
// and the file's length are both known and the length fits a take.
std::optional<CSoundImportPreview> PreviewSoundImport(CCardSession& session, const std::string& path, int targetCells) {
    CSoundFileSource file;
    // Counting the frames of a long streamed file would hold the dialog up.
    if (!file.Open(path, CSoundFileStream::ECount::Later)) {
        return std::nullopt;
    }
    CSoundImportPreview preview;
    preview.format = file.Format();
    CWaveFileInfo converted;
    CResult tooLong;
    const uint32_t songRate = session.SampleRate();
    if (songRate != 0 && preview.format.FramesKnown() &&
        ConvertedFormat(path, preview.format, songRate, 1, converted, tooLong)) {
        preview.bytes = session.ImportSize(converted, targetCells);
    }
    return preview;
}

std::vector<CReadableFileType> ReadableFileTypes() {
    // The kinds users know by name first, with every extension their files carry.
    struct CKnownType {
        int major;
        const char* name;
        std::vector<std::string> extensions;
    };
    // Known kinds are listed first, in this order, and only when libsndfile reports their major
    // format.
    const std::array<CKnownType, 8> known = {{
        {SF_FORMAT_WAV, "WAV", {"wav", "wave"}},
        {SF_FORMAT_AIFF, "AIFF", {"aif", "aiff", "aifc"}},
        {SF_FORMAT_FLAC, "FLAC", {"flac"}},
        {SF_FORMAT_OGG, "Ogg Vorbis and Opus", {"ogg", "oga", "opus"}},
        {SF_FORMAT_MPEG, "MP3", {"mp3", "mp2", "mp1"}},
        {SF_FORMAT_CAF, "CAF", {"caf"}},
        {SF_FORMAT_W64, "Wave64", {"w64"}},
        {SF_FORMAT_RF64, "RF64", {"rf64"}},
    }};
    int count = 0;
    // If the query fails, count stays 0: nothing is offered, and the list comes back empty.
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    std::vector<int> offered;
    std::vector<CReadableFileType> others;
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info{};
        info.format = i;
        if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) != 0 || info.name == nullptr) {
            continue;
        }
        const int major = info.format & SF_FORMAT_TYPEMASK;
        offered.push_back(major);
        // Besides raw files, kinds without an extension and kinds already known are skipped.
        if (major == SF_FORMAT_RAW || info.extension == nullptr ||
            std::any_of(known.begin(), known.end(), [&](const CKnownType& type) { return type.major == major; })) {
            continue;  // a file without a header cannot be read without being told its format
        }
        std::string name = info.name;
        // A name such as "X (Y)" is cut to "X".
        name = name.substr(0, name.find(" ("));
        const std::string extension = info.extension;
        // An extension already carried by a known kind or an earlier entry is not listed twice, so
        // the first kind reported for an extension wins.
        const bool listed = std::any_of(known.begin(), known.end(),
                                        [&](const CKnownType& type) {
                                            return std::find(type.extensions.begin(), type.extensions.end(),
                                                             extension) != type.extensions.end();
                                        }) ||
                            std::any_of(others.begin(), others.end(), [&](const CReadableFileType& type) {
                                return type.extensions.front() == extension;
                            });
        if (!listed) {
            others.push_back({name, {extension}});
        }
    }
    std::vector<CReadableFileType> types;
    for (const CKnownType& type : known) {
        if (std::find(offered.begin(), offered.end(), type.major) != offered.end()) {
            types.push_back({type.name, type.extensions});
        }
    }
    types.insert(types.end(), others.begin(), others.end());
    return types;
}

}  // namespace ZQApp
