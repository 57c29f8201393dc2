// Imports of any sound file through the shared layer: the rules of channels and
// conversion, files in every format made by sox, ffmpeg and libsndfile's converter
// imported and exported back against sox's own conversion, 16-bit files in any container
// against the plain wave import, and failures part-way that leave the card as it was.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "AppCards.h"
#include "SoundTestFiles.h"
#include "convert/ConvertFixture.h"
#include "soundfile/SoundImport.h"
#include "support/Files.h"
#include "wavefile/ExternalTool.h"

namespace {

using namespace ZQApp;
using namespace soundtest;
using ::testing::HasSubstr;
using wavetest::Quoted;
using ZQLib::ZQ::CChannelMap;
using ZQLib::ZQ::CSoundFileFormat;
using ZQLib::ZQ::EWaveFileType;
using EKind = CChannelChoice::EKind;

CSoundFileFormat FileFormat(uint32_t rate, const char* encoding, uint16_t channels, bool atMost16Bits,
                            const char* container = "WAV") {
    CSoundFileFormat format;
    format.container = container;
    format.encoding = encoding;
    format.sampleRate = rate;
    format.channels = channels;
    // Two seconds of frames at the given rate, for example 88200 at 44100 Hz, so that no case is
    // refused as too short.
    format.frames = rate * 2;
    format.atMost16Bits = atMost16Bits;
    return format;
}

// A single cell and a stereo pair built from the same coordinates, so the two differ only in how
// many channels the target takes.
const CCellOrPair kCell = CCellOrPair::Single({2, 0});
const CCellOrPair kPair = CCellOrPair::PairOf({2, 0});

// ---------------------------------------------------------------------------------------
// The rules

TEST(ImportDecision, ConvertsWhatTheSongCannotTakeAsItIsAndSaysSoInTheQuestion) {
    // In these cases a file at the song's 44100 Hz whose samples fit in 16 bits passes as it is,
    // whatever its container or encoding: FLAC, 8-bit and the AIFF-C case all do. A different rate
    // or wider samples converts. The question names the file's rate and its encoding, or its
    // container when the encoding is empty, as for Ogg Vorbis.
    const struct {
        CSoundFileFormat format;
        bool converts;
        const char* question;
    } cases[] = {
        {FileFormat(44100, "16-bit", 2, true), false, ""},
        {FileFormat(44100, "16-bit", 2, true, "FLAC"), false, ""},
        {FileFormat(44100, "8-bit", 1, true), false, ""},
        {FileFormat(44100, "\xC2\xB5-law", 1, true, "AIFF-C"), false, ""},
        {FileFormat(48000, "24-bit", 2, false), true,
         "This file is 48000 Hz, 24-bit. Convert it to 44100 Hz, 16-bit for this song?"},
        {FileFormat(44100, "32-bit float", 2, false), true,
         "This file is 44100 Hz, 32-bit float. Convert it to 44100 Hz, 16-bit for this song?"},
        {FileFormat(48000, "16-bit", 2, true), true,
         "This file is 48000 Hz, 16-bit. Convert it to 44100 Hz, 16-bit for this song?"},
        {FileFormat(44100, "", 2, false, "Ogg Vorbis"), true,
         "This file is 44100 Hz, Ogg Vorbis. Convert it to 44100 Hz, 16-bit for this song?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format.Describe());
        // A stereo file into a pair with no channel choice, so the channel rules never ask or
        // refuse here and only the conversion is under test.
        const CImportDecision decision = DecideImport(c.format, 44100, kPair, {});
        EXPECT_EQ(decision.converts, c.converts);
        EXPECT_EQ(decision.conversionQuestion, c.question);
    }
}

TEST(ImportDecision, TakesTheChannelsAsChosenAndAsksWhenNothingSaysWhich) {
    // Kept only to check below that the first button of the stereo question carries this label.
    const CChannelQuestion::COption left{"Use left channel", CChannelChoice::Of(EKind::Left)};
    const struct {
        const char* what;
        uint16_t channels;
        CCellOrPair cells;
        CChannelChoice choice;
        CChannelMap map;       // when ready
        const char* question;  // when asked: its text
        size_t options;        // and the number of its buttons
        const char* refusal;   // when refused
    } cases[] = {
        {"mono into a cell", 1, kCell, {}, CChannelMap::Identity(1), "", 0, ""},
        {"mono into a pair fills both", 1, kPair, {}, CChannelMap::Identity(1), "", 0, ""},
        {"stereo into a pair", 2, kPair, {}, CChannelMap::Identity(2), "", 0, ""},
        {"stereo into a cell asks",
         2,
         kCell,
         {},
         {},
         "This file is stereo and the track takes one channel. Which should it take?",
         3,
         ""},
        {"left", 2, kCell, CChannelChoice::Of(EKind::Left), CChannelMap::Single(0), "", 0, ""},
        {"right", 2, kCell, CChannelChoice::Of(EKind::Right), CChannelMap::Single(1), "", 0, ""},
        {"mix", 2, kCell, CChannelChoice::Of(EKind::Mix), CChannelMap::Mix(0, 1), "", 0, ""},
        {"the left channel into both cells of a pair", 2, kPair, CChannelChoice::Of(EKind::Left),
         CChannelMap::Single(0), "", 0, ""},
        {"the right channel of a mono file",
         1,
         kCell,
         CChannelChoice::Of(EKind::Right),
         {},
         "",
         0,
         "a mono file has no right channel"},
        {"six channels into a cell ask",
         6,
         kCell,
         {},
         {},
         "This file has 6 channels and the track takes one. Which should it take?",
         6,
         ""},
        {"six channels into a pair ask",
         6,
         kPair,
         {},
         {},
         "This file has 6 channels and the stereo pair takes two. Which should it take?",
         3,
         ""},
        {"five channels into a pair: the last alone",
         5,
         kPair,
         {},
         {},
         "This file has 5 channels and the stereo pair takes two. Which should it take?",
         3,
         ""},
        {"twelve channels: buttons for the first eight",
         12,
         kCell,
         {},
         {},
         "This file has 12 channels and the track takes one. Which should it take?",
         8,
         ""},
        {"channel 5 of six", 6, kCell, CChannelChoice::One(4), CChannelMap::Single(4), "", 0, ""},
        {"channels 5-6 of six into a pair", 6, kPair, CChannelChoice::Pair(4, 5), CChannelMap::Pair(4, 5), "", 0, ""},
        {"channels in reverse", 2, kPair, CChannelChoice::Pair(1, 0), CChannelMap::Pair(1, 0), "", 0, ""},
        {"channel 3 of two",
         2,
         kCell,
         CChannelChoice::One(2),
         {},
         "",
         0,
         "the file has no channel 3; it has 2 channels"},
        {"a pair into one cell",
         6,
         kCell,
         CChannelChoice::Pair(0, 1),
         {},
         "",
         0,
         "two channels need a stereo pair of tracks; one track takes one channel"},
        {"a pair beyond the file",
         2,
         kPair,
         CChannelChoice::Pair(1, 2),
         {},
         "",
         0,
         "the file has no channel 3; it has 2 channels"},
        {"a mix of six",
         6,
         kCell,
         CChannelChoice::Of(EKind::Mix),
         {},
         "",
         0,
         "a mix to mono takes a stereo file; this file has 6 channels: choose one channel, or two for a stereo pair"},
    };
    // Every file here is 16-bit at 44100 Hz, so no conversion is involved and only the channel
    // rules decide between a map, a question and a refusal.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CImportDecision decision =
            DecideImport(FileFormat(44100, "16-bit", c.channels, true), 44100, c.cells, c.choice);
        EXPECT_EQ(decision.channelRefusal, c.refusal);
        // A question is expected exactly when the case gives a non-empty text. The assertion stops
        // the case before the option count is read from a question that is not there.
        ASSERT_EQ(decision.channelQuestion.has_value(), *c.question != '\0');
        if (decision.channelQuestion) {
            EXPECT_EQ(decision.channelQuestion->text, c.question);
            // The number of buttons follows the target. Six channels give six buttons into a cell
            // but three into a pair (1-2, 3-4, 5-6). Five into a pair also give three, the last
            // channel alone. Twelve into a cell give eight buttons, one for each of the first
            // eight channels.
            EXPECT_EQ(decision.channelQuestion->options.size(), c.options);
        }
        // The map is compared only when the decision is ready. Cases that ask or refuse leave a
        // default map, which is never checked.
        if (decision.Ready()) {
            EXPECT_TRUE(decision.map == c.map);
        }
    }
    const CImportDecision stereo = DecideImport(FileFormat(44100, "16-bit", 2, true), 44100, kCell, {});
    ASSERT_TRUE(stereo.channelQuestion);
    EXPECT_EQ(stereo.channelQuestion->options[0].label, left.label);
    EXPECT_EQ(stereo.channelQuestion->options[1].label, "Use right channel");
    EXPECT_EQ(stereo.channelQuestion->options[2].label, "Mix to mono");
    // Channels in the labels count from 1, while the choice behind them counts from 0. The fifth
    // channel's button therefore carries One(4).
    const CImportDecision five = DecideImport(FileFormat(44100, "16-bit", 5, true), 44100, kPair, {});
    ASSERT_TRUE(five.channelQuestion);
    EXPECT_EQ(five.channelQuestion->options[1].label, "Use channels 3 and 4");
    EXPECT_EQ(five.channelQuestion->options[2].label, "Use channel 5");
    EXPECT_TRUE(five.channelQuestion->options[2].choice == CChannelChoice::One(4));
}

TEST(ImportTexts, DurationsChoicesAndClipping) {
    // Frames over rate, shown as minutes, seconds and milliseconds, with hours added past one
    // hour. 44100 × 3723 + 22050 frames is 3723.5 s, which is 1 h 2 min 3.5 s. A zero rate gives
    // an empty text rather than a division.
    EXPECT_EQ(DurationText(44100, 44100), "0:01.000");
    EXPECT_EQ(DurationText(48000 * 600, 48000), "10:00.000");
    EXPECT_EQ(DurationText(uint64_t{44100} * 3723 + 22050, 44100), "1:02:03.500");
    EXPECT_EQ(DurationText(1, 0), "");
    // Channel texts count from 1: Pair(2, 3) reads "3-4" and One(0) reads "1".
    EXPECT_EQ(CChannelChoice::Pair(2, 3).Text(), "3-4");
    EXPECT_EQ(CChannelChoice::One(0).Text(), "1");
    EXPECT_EQ(CChannelChoice::Of(EKind::Mix).Text(), "mix");
    EXPECT_EQ(ClippingText(0), "");
    // The clipping text is empty for zero and singular for exactly one sample.
    EXPECT_EQ(ClippingText(1), "1 sample clipped: the file exceeds full scale after conversion");
    EXPECT_EQ(ClippingText(1234), "1234 samples clipped: the file exceeds full scale after conversion");
}

TEST(ReadableTypes, NameTheKindsUsersKnowFirstWithTheirExtensions) {
    // The first three entries are expected in the order WAV, AIFF, FLAC. No entry may be RAW, and
    // each one must list at least one extension.
    const std::vector<CReadableFileType> types = ReadableFileTypes();
    ASSERT_GE(types.size(), 6u);
    EXPECT_EQ(types[0].name, "WAV");
    EXPECT_EQ(types[1].name, "AIFF");
    EXPECT_THAT(types[1].extensions, ::testing::ElementsAre("aif", "aiff", "aifc"));
    EXPECT_EQ(types[2].name, "FLAC");
    for (const CReadableFileType& type : types) {
        EXPECT_NE(type.name, "RAW");
        EXPECT_FALSE(type.extensions.empty()) << type.name;
    }
}

// ---------------------------------------------------------------------------------------
// Imports on a card

// Answers as the user of the window program would, and remembers what was asked.
class ScriptedAnswers : public IImportQuestions {
public:
    // Records each conversion question in order and answers with `convert`, so a test can check
    // both what was asked and what followed.
    bool ConfirmConversion(const std::string& question) override {
        conversionQuestions.push_back(question);
        return convert;
    }
    // An empty `channels` means the question went unanswered. The imports below then stop with the
    // card unchanged.
    std::optional<CChannelChoice> ChooseChannels(const CChannelQuestion& question) override {
        channelQuestions.push_back(question.text);
        return channels;
    }

    // True by default, so any conversion is accepted unless a test declines it.
    bool convert = true;
    std::optional<CChannelChoice> channels;
    std::vector<std::string> conversionQuestions;
    std::vector<std::string> channelQuestions;
};

// Song 1 of the fixture: 44.1 kHz, 8 bits per sample, cells 1/1 and 2/1 recorded; song 2:
// 48 kHz, 4 bits per sample, four tracks, empty.
class SoundImport : public ::testing::Test {
protected:
    // Opens the given song on the card before every import, so consecutive calls may target
    // different songs. The request takes its preset channel choice and recorder-rules flag from
    // the fixture's fields at the moment of the call. `reading` is the progress for reading
    // through a file of unknown length; when it is null, that reading reports to `progress`
    // instead.
    CSoundImportOutcome Import(const fs::path& file, CCellOrPair cells, uint16_t song = 1,
                               ZQLib::ZQ::IProgressUI* progress = nullptr, ZQLib::ZQ::IProgressUI* reading = nullptr) {
        cards.Open(session, song);
        CSoundImportRequest request;
        request.import = CImportRequest{file.string(), cells};
        request.channels = channels;
        request.recorderRulesOnly = recorderRulesOnly;
        return ImportSoundFile(session, request, answers, progress, reading);
    }
    // The export of a cell or pair of the loaded song, interleaved.
    std::vector<int16_t> Export(CCellOrPair cells) {
        // A counter gives each export its own file (export0.wav, export1.wav, …), so an earlier
        // export is never overwritten before its samples are read.
        const std::string path = (cards.out / ("export" + std::to_string(exports_++) + ".wav")).string();
        const CConversionOutcome outcome = session.Export(CExportOutput{cells, path, EWaveFileType::Riff}, nullptr);
        // A failed export is reported here but does not stop the test; the samples read back below
        // then stand for whatever the path holds.
        EXPECT_TRUE(outcome.result.Succeeded()) << outcome.result.detail.Text();
        return zqtest::ReadOurWav(path).samples;
    }
    fs::path File(const std::string& name) const { return cards.dir.path() / name; }

    apptest::CardFixture cards;
    CCardSession session;
    ScriptedAnswers answers;
    // The channel choice sent with the request, as the command line's --channels gives it. Left
    // default-constructed, it chooses nothing, and any question goes to `answers`.
    CChannelChoice channels;
    bool recorderRulesOnly = false;

private:
    int exports_ = 0;
};

// The ratio of the reference's power to that of the difference, in dB.
double Snr(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference) {
    // Only the shorter length is compared, so extra samples at the end of either vector are
    // ignored.
    const size_t count = std::min(ours.size(), reference.size());
    double signal = 0;
    double error = 0;
    for (size_t i = 0; i < count; ++i) {
        const double expected = reference[i];
        const double difference = ours[i] - expected;
        signal += expected * expected;
        error += difference * difference;
    }
    // Identical inputs give infinity rather than a division by zero. For example, a reference
    // sample of 1000 beside an ours of 1001 gives 10·log10(1e6 / 1) = 60 dB.
    return error == 0 ? INFINITY : 10 * std::log10(signal / error);
}

struct FormatCase {
    const char* name;
    // Writes {out} from the 32-bit float stereo WAV {in} at `rate`.
    const char* command;
    const char* extension;
    uint32_t rate;
    // Each song stores its takes at the rate given here, and every file is converted to that rate.
    uint16_t song;       // 1: 44.1 kHz, 8 bits; 2: 48 kHz, 4 bits
    const char* format;  // as the open dialog shows it
    double leastSnr;     // of our conversion beside sox's, through the codec, in dB
    // For kinds of file that sox cannot read or reads wrongly: ffmpeg first decodes them to a
    // float WAV, and sox makes the reference from that.
    bool decodeWithFfmpeg = false;
};

// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class FormatImport : public SoundImport, public ::testing::WithParamInterface<FormatCase> {};

std::string Expanded(std::string text, const fs::path& in, const fs::path& out) {
    // Each placeholder is replaced by its quoted path. For example, "sox {in} -b 24 {out}" becomes
    // sox, then the quoted source, then -b 24, then the quoted output. After every replacement the
    // search starts again from the beginning of the text.
    for (const auto& [key, value] : {std::pair<std::string, fs::path>{"{in}", in}, {"{out}", out}}) {
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key)) {
            text.replace(at, key.size(), Quoted(value));
        }
    }
    return text;
}

// Each file imported and exported back, beside the same file converted by sox to 16 bits
// at the song's rate and imported as a plain wave file: the difference between the two
// exports is far below the codec's own noise (what the codec does to sox's conversion).
TEST_P(FormatImport, ConvertsAsSoxDoesThroughTheCodec) {
    const FormatCase& c = GetParam();
    const fs::path source = File("source.wav");
    const fs::path made = File(std::string("made.") + c.extension);
    const fs::path bySox = File("sox.wav");
    // A sweep in each channel, different in the two, at -6 dB, two seconds.
    Synthesize(source, c.rate, 2, "-e float -b 32", "2 sine 220-3000 sine 4000-330 gain -6");
    RunCommand(Expanded(c.command, source, made));
    const uint32_t songRate = c.song == 1 ? 44100 : 48000;
    fs::path decoded = made;
    if (c.decodeWithFfmpeg) {  // a kind of file that sox does not read
        decoded = File("decoded.wav");
        RunCommand("ffmpeg -nostdin -v error -y -i " + Quoted(made) + " -c:a pcm_f32le " + Quoted(decoded));
    }
    // sox's -D turns off its automatic dither, so the explicit dither effect after the
    // high-quality rate change is the only one applied. The reference is therefore sox's own
    // 16-bit file at the song's rate.
    RunCommand("sox -D " + Quoted(decoded) + " -b 16 " + Quoted(bySox) + " rate -v " + std::to_string(songRate) +
               " dither");
    const std::vector<int16_t> reference = SoxSamples(bySox);

    cards.Open(session, c.song);
    // The preview must describe the file exactly as the case's format text does, and must give a
    // nonzero size.
    const std::optional<CSoundImportPreview> preview = PreviewSoundImport(session, made.string(), 2);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->format.Describe(), c.format);
    EXPECT_GT(preview->bytes, 0u);

    const CCellOrPair pair = CCellOrPair::PairOf({2, 1});
    // Every case differs from the song in rate or sample width, so exactly one conversion question
    // is expected, answered yes by default, and no sample may clip at −6 dB.
    const CSoundImportOutcome ours = Import(made, pair, c.song);
    ASSERT_TRUE(ours.conversion.result.Succeeded()) << ours.conversion.result.detail.Text();
    EXPECT_TRUE(ours.converted);
    EXPECT_EQ(ours.clippedSamples, 0u);
    EXPECT_EQ(answers.conversionQuestions.size(), 1u);
    const std::vector<int16_t> converted = Export(pair);

    // sox's output is already 16-bit at the song's rate, so it goes in as a plain wave file
    // without conversion. Its export shows what the card's own codec does to sox's conversion.
    const CSoundImportOutcome plain = Import(bySox, pair, c.song);
    ASSERT_TRUE(plain.conversion.result.Succeeded()) << plain.conversion.result.detail.Text();
    EXPECT_FALSE(plain.converted);
    const std::vector<int16_t> soxThroughCodec = Export(pair);

    // Both imports fill the same pair, so equal export lengths mean our conversion produced as
    // many frames as sox did.
    ASSERT_EQ(converted.size(), soxThroughCodec.size());
    const double codecSnr = Snr(soxThroughCodec, reference);
    const double oursSnr = Snr(converted, reference);
    const double beside = Snr(converted, soxThroughCodec);
    std::printf("[ figures  ] %-18s codec %.1f dB, ours against sox %.1f dB, the two exports %.1f dB\n", c.name,
                codecSnr, oursSnr, beside);
    // Our conversion, seen through the card's codec, must come within 1 dB of sox's own file
    // through the same codec.
    EXPECT_GT(oursSnr, codecSnr - 1.0);
    // The two exports must also agree with each other to at least the case's figure, which is
    // lower for the lossy formats and for some cases on song 2.
    EXPECT_GT(beside, c.leastSnr);
}

const FormatCase kFormatCases[] = {
    {"wav24-48k-sox", "sox {in} -b 24 {out}", "wav", 48000, 1, "48000 Hz, 24-bit, stereo, WAV", 30},
    {"wav24-44k-sox", "sox {in} -b 24 {out}", "wav", 44100, 1, "44100 Hz, 24-bit, stereo, WAV", 30},
    {"wavfloat-96k-ffmpeg", "ffmpeg -nostdin -v error -y -i {in} -c:a pcm_f32le {out}", "wav", 96000, 1,
     "96000 Hz, 32-bit float, stereo, WAV", 30},
    {"wav32-48k-sndfile", "sndfile-convert -pcm32 {in} {out}", "wav", 48000, 2, "48000 Hz, 32-bit, stereo, WAV", 20},
    {"w64double-sndfile", "sndfile-convert -float64 {in} {out}", "w64", 48000, 1, "48000 Hz, 64-bit float, stereo, W64",
     30, true},  // sox reads its samples as silence
    {"rf64-24-ffmpeg", "ffmpeg -nostdin -v error -y -i {in} -c:a pcm_s24le -rf64 always {out}", "wav", 48000, 1,
     "48000 Hz, 24-bit, stereo, RF64", 30},
    {"aiff24-sox", "sox {in} -b 24 {out}", "aiff", 48000, 1, "48000 Hz, 24-bit, stereo, AIFF", 30},
    {"aifc-float-sndfile", "sndfile-convert -float32 {in} {out}", "aifc", 44100, 2,
     "44100 Hz, 32-bit float, stereo, AIFF-C", 20},
    {"flac24-96k-sox", "sox {in} -b 24 {out}", "flac", 96000, 1, "96000 Hz, 24-bit, stereo, FLAC", 30},
    {"flac16-48k-ffmpeg", "ffmpeg -nostdin -v error -y -i {in} -sample_fmt s16 {out}", "flac", 48000, 1,
     "48000 Hz, 16-bit, stereo, FLAC", 30},
    {"caf24-sndfile", "sndfile-convert -pcm24 {in} {out}", "caf", 48000, 1, "48000 Hz, 24-bit, stereo, CAF", 30},
    {"ulaw-22k-sox", "sox {in} -e u-law -r 22050 {out}", "wav", 48000, 1, "22050 Hz, \xC2\xB5-law, stereo, WAV", 30},
    {"ogg-vorbis-sox", "sox {in} -C 6 {out}", "ogg", 48000, 1, "48000 Hz, stereo, Ogg Vorbis", 25},
    {"opus-ffmpeg", "ffmpeg -nostdin -v error -y -i {in} -c:a libopus -b:a 192k {out}", "opus", 48000, 1,
     "48000 Hz, stereo, Ogg Opus", 25, true},
    {"mp3-ffmpeg", "ffmpeg -nostdin -v error -y -i {in} -c:a libmp3lame -b:a 256k {out}", "mp3", 44100, 1,
     "44100 Hz, stereo, MP3", 25, true},
};

// gtest allows only letters, digits and underscores in parameter names, so each hyphen becomes an
// underscore.
INSTANTIATE_TEST_SUITE_P(Formats, FormatImport, ::testing::ValuesIn(kFormatCases), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

// 16-bit files at the song's rate, whatever their container, give the card exactly what
// the plain wave file gives it: no question is asked and nothing is converted.
struct ContainerCase {
    const char* name;
    // The case's name doubles as the output file's name, so its extension is what selects the
    // container for sox, ffmpeg or sndfile-convert.
    const char* command;  // writes {out} from the plain 16-bit WAV {in}
};

void PrintTo(const ContainerCase& c, std::ostream* out) { *out << c.name; }

class ContainerImport : public SoundImport, public ::testing::WithParamInterface<ContainerCase> {};

TEST_P(ContainerImport, ImportsExactlyAsThePlainWave) {
    const fs::path plain = File("plain.wav");
    // The plain wave file is 16-bit at 44100 Hz, matching song 1, so it imports unconverted. Its
    // export is the expected result for every container.
    Synthesize(plain, 44100, 2, "-b 16", "1.5 whitenoise gain -8");
    const CCellOrPair pair = CCellOrPair::PairOf({2, 1});
    ASSERT_TRUE(Import(plain, pair).conversion.result.Succeeded());
    const std::vector<int16_t> expected = Export(pair);

    const fs::path made = File(GetParam().name);
    RunCommand(Expanded(GetParam().command, plain, made));
    // Clears the questions recorded by the plain import, so the check below covers only the import
    // of the other container.
    answers = {};
    const CSoundImportOutcome outcome = Import(made, pair);
    ASSERT_TRUE(outcome.conversion.result.Succeeded()) << outcome.conversion.result.detail.Text();
    EXPECT_FALSE(outcome.converted);
    EXPECT_TRUE(answers.conversionQuestions.empty());
    // The export must match the plain wave's sample for sample, not merely be close.
    EXPECT_EQ(Export(pair), expected);
}

const ContainerCase kContainerCases[] = {
    {"extensible.wavex", "sndfile-convert {in} {out}"},
    {"aifc-none.aifc", "sox {in} -t aifc {out}"},
    {"aifc-sowt.aif", "sndfile-convert -endian=little {in} {out}"},
    {"flac16.flac", "sox {in} {out}"},
    {"w64.w64", "ffmpeg -nostdin -v error -y -i {in} {out}"},
    {"caf.caf", "sndfile-convert {in} {out}"},
};

INSTANTIATE_TEST_SUITE_P(Containers, ContainerImport, ::testing::ValuesIn(kContainerCases), [](const auto& info) {
    std::string name = info.param.name;
    // Dots from the file extensions are replaced too, since gtest would reject them in a name.
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '-' || c == '.'; }, '_');
    return name;
});

TEST_F(SoundImport, AStereoFileIntoOneCellTakesTheChannelTheUserChooses) {
    const fs::path stereo = File("stereo.wav");
    Synthesize(stereo, 44100, 2, "-b 16", "1.2 sine 300 sine 2000 gain -6");
    const fs::path left = File("left.wav");
    const fs::path right = File("right.wav");
    // Each channel is written alone to a mono file. A mono file fills a single cell without a
    // question, so these give the expected result of each choice.
    RunCommand("sox " + Quoted(stereo) + " " + Quoted(left) + " remix 1");
    RunCommand("sox " + Quoted(stereo) + " " + Quoted(right) + " remix 2");
    const CCellOrPair cell = CCellOrPair::Single({3, 2});
    ASSERT_TRUE(Import(right, cell).conversion.result.Succeeded());
    const std::vector<int16_t> rightAlone = Export(cell);
    ASSERT_TRUE(Import(left, cell).conversion.result.Succeeded());
    const std::vector<int16_t> leftAlone = Export(cell);

    // Not answered: nothing happens.
    const zqtest::TreeSnapshot untouched = zqtest::SnapshotTree(cards.card);
    // The question goes unanswered: the import stops after asking once and leaves every file of
    // the card as it was.
    const CSoundImportOutcome declined = Import(stereo, cell);
    EXPECT_TRUE(declined.stopped);
    EXPECT_EQ(answers.channelQuestions.size(), 1u);
    EXPECT_TRUE(zqtest::SnapshotTree(cards.card) == untouched);

    answers.channels = CChannelChoice::Of(EKind::Right);
    ASSERT_TRUE(Import(stereo, cell).conversion.result.Succeeded());
    EXPECT_EQ(Export(cell), rightAlone);
    answers.channels.reset();
    // With `answers.channels` cleared, only the preset choice can pick a channel. The unchanged
    // question count shows no question was asked.
    channels = CChannelChoice::Of(EKind::Left);  // as zqcard's --channels gives it
    const size_t asked = answers.channelQuestions.size();
    ASSERT_TRUE(Import(stereo, cell).conversion.result.Succeeded());
    EXPECT_EQ(answers.channelQuestions.size(), asked);
    EXPECT_EQ(Export(cell), leftAlone);
}

// Of a file of six channels, the two chosen go to the pair, exactly.
TEST_F(SoundImport, ChannelsOfAFileOfManyGoWhereTheyAreSent) {
    const fs::path six = File("six.wav");
    // Each of the six channels carries its own tone, so any mix-up between channels would change
    // the export.
    Synthesize(six, 44100, 6, "-b 16", "1.2 sine 100 sine 200 sine 300 sine 400 sine 500 sine 600 gain -8");
    const fs::path fifthAndSixth = File("56.wav");
    const fs::path sixthAndFirst = File("61.wav");
    // sox numbers channels from 1: "remix 5 6" keeps the fifth and sixth channels in that order,
    // and "remix 6 1" puts the sixth first.
    RunCommand("sox " + Quoted(six) + " " + Quoted(fifthAndSixth) + " remix 5 6");
    RunCommand("sox " + Quoted(six) + " " + Quoted(sixthAndFirst) + " remix 6 1");
    const CCellOrPair pair = CCellOrPair::PairOf({4, 3});
    ASSERT_TRUE(Import(fifthAndSixth, pair).conversion.result.Succeeded());
    const std::vector<int16_t> expected56 = Export(pair);
    ASSERT_TRUE(Import(sixthAndFirst, pair).conversion.result.Succeeded());
    const std::vector<int16_t> expected61 = Export(pair);

    EXPECT_TRUE(Import(six, pair).stopped);  // asked, not answered
    ASSERT_EQ(answers.channelQuestions.size(), 1u);
    // Zero-based: Pair(4, 5) means channels 5 and 6.
    answers.channels = CChannelChoice::Pair(4, 5);
    ASSERT_TRUE(Import(six, pair).conversion.result.Succeeded());
    EXPECT_EQ(Export(pair), expected56);
    answers.channels.reset();
    // The order is kept as given, so Pair(5, 0) sends channel 6 to the first cell and channel 1 to
    // the second.
    channels = CChannelChoice::Pair(5, 0);
    ASSERT_TRUE(Import(six, pair).conversion.result.Succeeded());
    EXPECT_EQ(Export(pair), expected61);
    // One(6) is channel 7, beyond a six-channel file. The refusal states the channel counting from
    // 1, along with the file's count.
    channels = CChannelChoice::One(6);
    const CSoundImportOutcome refused = Import(six, pair);
    EXPECT_TRUE(refused.stopped);
    EXPECT_EQ(refused.refusal, "the file has no channel 7; it has 6 channels");
}

TEST_F(SoundImport, DecliningTheConversionChangesNothing) {
    const fs::path file = File("hi.flac");
    // 48 kHz and 24-bit against song 1's 44100 Hz, so the conversion question is asked. Its text
    // names the encoding, not the container.
    Synthesize(file, 48000, 2, "-b 24", "1.5 sine 440");
    const zqtest::TreeSnapshot before = zqtest::SnapshotTree(cards.card);
    answers.convert = false;
    const CSoundImportOutcome outcome = Import(file, CCellOrPair::PairOf({2, 0}));
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(answers.conversionQuestions,
              std::vector<std::string>{"This file is 48000 Hz, 24-bit. Convert it to 44100 Hz, 16-bit for this song?"});
    EXPECT_TRUE(zqtest::SnapshotTree(cards.card) == before);
}

TEST_F(SoundImport, ClippingIsCountedAndReported) {
    const fs::path loud = File("loud.wav");
    // A sine at 1.4 times full scale exceeds full scale wherever |sin| > 1/1.4 ≈ 0.714, which is
    // nearly half of every cycle. Over 1.5 s that comes to tens of thousands of samples, well
    // above the 10000 required.
    GenerateFloatWave(loud, 48000, "1.4*sin(2*PI*500*t)", 1.5);
    const CSoundImportOutcome outcome = Import(loud, CCellOrPair::Single({2, 0}));
    ASSERT_TRUE(outcome.conversion.result.Succeeded()) << outcome.conversion.result.detail.Text();
    EXPECT_GT(outcome.clippedSamples, 10000u);
    // At full scale, as a file normalised to 0 dBFS peaks, nothing is clipped.
    const fs::path normalised = File("normalised.wav");
    // A square wave normalised to a 0 dBFS peak sits exactly at full scale. This checks that
    // reaching full scale is not counted as clipping.
    Synthesize(normalised, 44100, 1, "-b 24", "1.5 square 441 gain -n 0");
    const CSoundImportOutcome atFullScale = Import(normalised, CCellOrPair::Single({2, 0}));
    ASSERT_TRUE(atFullScale.conversion.result.Succeeded());
    EXPECT_EQ(atFullScale.clippedSamples, 0u);
}

// The import runs block by block from the conversion: its progress covers the converted
// take, and a cancel anywhere, a file that fails to decode part-way, or a card without
// room leave every file of the card as it was.
TEST_F(SoundImport, ProgressCoversTheConversionAndACancelLeavesTheCardAsItWas) {
    const fs::path file = File("long.flac");
    Synthesize(file, 48000, 2, "-b 24", "3 pinknoise gain -10");
    // Converted frames rounded up to whole blocks of 16. If the 3 s at 48 kHz give 132300 frames
    // at 44.1 kHz, then (132300 + 15) / 16 = 8269 blocks.
    const uint32_t blocks = static_cast<uint32_t>((ZQLib::ZQ::ConvertedFrameCount(3 * 48000, 48000, 44100) + 15) / 16);
    const zqtest::TreeSnapshot before = zqtest::SnapshotTree(cards.card);
    // Cancels at the first, the second, a middle and the last block. Each cancel must report
    // success with the cancelled flag set, must stop at exactly that position, and must leave the
    // card as it was.
    for (const int64_t cancelAt : {int64_t{0}, int64_t{1}, int64_t{blocks / 2}, int64_t{blocks - 1}}) {
        SCOPED_TRACE(cancelAt);
        zqtest::RecordingProgress progress(cancelAt);
        const CSoundImportOutcome outcome = Import(file, CCellOrPair::PairOf({2, 0}), 1, &progress);
        EXPECT_TRUE(outcome.conversion.result.Succeeded());
        EXPECT_TRUE(outcome.conversion.cancelled);
        EXPECT_EQ(int64_t{progress.lastPosition}, cancelAt);
        EXPECT_TRUE(zqtest::SnapshotTree(cards.card) == before);
    }
    zqtest::RecordingProgress progress;
    ASSERT_TRUE(Import(file, CCellOrPair::PairOf({2, 0}), 1, &progress).conversion.result.Succeeded());
    // An import that runs to the end reports one position for each block, numbered from 0, so the
    // last position is blocks − 1.
    EXPECT_EQ(progress.positionCalls, static_cast<int>(blocks));
    EXPECT_EQ(progress.lastPosition, blocks - 1);
}

// Stops at its `stopAt`-th position, counted from 1; 0 never stops.
class StoppingProgress : public ZQLib::ZQ::IProgressUI {
public:
    explicit StoppingProgress(int stopAt = 0) : stopAt_(stopAt) {}
    void SetRange(const ZQLib::ZQ::CBlockRange& range) override { ranges.push_back(range); }
    // Answers false, which the import takes as a cancel, on the stopAt_-th call only. Every
    // position received is recorded before the answer is given.
    bool SetPosition(uint32_t position) override {
        positions.push_back(position);
        return static_cast<int>(positions.size()) != stopAt_;
    }
    void SetTitle(const std::string&) override {}

    std::vector<ZQLib::ZQ::CBlockRange> ranges;
    std::vector<uint32_t> positions;

private:
    int stopAt_;
};

// A file that does not say how long it is (FLAC written to a pipe) is shown at once by
// the open dialog, its length unknown, and read through to count its frames only by the
// import, once the questions are answered: under a progress of its own that may cancel
// the import, then checked again for its length. It imports as the same file that says.
TEST_F(SoundImport, AFileOfUnknownLengthIsReadThroughFirstUnderAProgressThatMayCancel) {
    const fs::path plain = File("plain.flac");
    Synthesize(plain, 48000, 2, "-b 24", "3 pinknoise gain -10");
    const fs::path streamed = File("streamed.flac");
    // ffmpeg writes the FLAC to a pipe and cat stores it, so ffmpeg cannot go back into the file
    // to fill in its length.
    RunCommand("ffmpeg -nostdin -v error -i " + Quoted(plain) + " -f flac - | cat > " + Quoted(streamed));
    const CCellOrPair pair = CCellOrPair::PairOf({2, 0});

    cards.Open(session, 1);
    const std::optional<CSoundImportPreview> preview = PreviewSoundImport(session, streamed.string(), 2);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->format.Describe(), "48000 Hz, 24-bit, stereo, FLAC");
    // The frame count of a file whose length is unknown shows as "unknown", and its size in bytes
    // as 0.
    EXPECT_EQ(DurationText(preview->format.frames, preview->format.sampleRate), "unknown");
    EXPECT_EQ(preview->bytes, 0u) << "not known without the length";
    EXPECT_GT(PreviewSoundImport(session, plain.string(), 2)->bytes, 0u);

    const zqtest::TreeSnapshot before = zqtest::SnapshotTree(cards.card);
    // The reading progress cancels at its second position. The conversion progress never stops,
    // and it must never even receive a range, because the conversion does not start.
    StoppingProgress stopping(2);
    StoppingProgress conversion;
    const CSoundImportOutcome cancelled = Import(streamed, pair, 1, &conversion, &stopping);
    EXPECT_TRUE(cancelled.conversion.result.Succeeded());
    EXPECT_TRUE(cancelled.conversion.cancelled);
    EXPECT_EQ(answers.conversionQuestions.size(), 1u) << "asked before the file is read through";
    // The read-through always reports on a fixed range from 0 to 1000, whatever the file's size.
    EXPECT_EQ(stopping.ranges, (std::vector<ZQLib::ZQ::CBlockRange>{{0, 1000}}));
    EXPECT_TRUE(conversion.ranges.empty());
    EXPECT_TRUE(zqtest::SnapshotTree(cards.card) == before);

    ASSERT_TRUE(Import(plain, pair).conversion.result.Succeeded());
    const std::vector<int16_t> expected = Export(pair);
    StoppingProgress reading;
    const CSoundImportOutcome imported = Import(streamed, pair, 1, &conversion, &reading);
    ASSERT_TRUE(imported.conversion.result.Succeeded()) << imported.conversion.result.detail.Text();
    EXPECT_FALSE(imported.conversion.cancelled);
    EXPECT_EQ(Export(pair), expected);
    ASSERT_FALSE(reading.positions.empty());
    EXPECT_TRUE(std::is_sorted(reading.positions.begin(), reading.positions.end()));
    // Positions rise through the read and end between 900 and 999, showing that the whole file was
    // read within the range.
    EXPECT_GE(reading.positions.back(), 900u) << "the reading went through the file";
    EXPECT_LT(reading.positions.back(), 1000u);
    ASSERT_EQ(conversion.ranges.size(), 1u);
    // Once read through, the file converts under the conversion progress with one position for
    // each block of its single range.
    EXPECT_EQ(conversion.positions.size(), conversion.ranges[0].Length());

    // Without a progress of its own, the reading has its range in the conversion's
    // progress, before the conversion's.
    StoppingProgress both;
    // Given only the conversion progress, the import reports the read-through's 0 to 1000 range
    // first and then the same conversion range as before.
    ASSERT_TRUE(Import(streamed, pair, 1, &both).conversion.result.Succeeded());
    ASSERT_EQ(both.ranges.size(), 2u);
    EXPECT_EQ(both.ranges[0], (ZQLib::ZQ::CBlockRange{0, 1000}));
    EXPECT_EQ(both.ranges[1], conversion.ranges[0]);

    // Found too short only once read through.
    const fs::path shortPlain = File("short.flac");
    Synthesize(shortPlain, 48000, 2, "-b 24", "0.5 pinknoise gain -10");
    const fs::path shortStreamed = File("short-streamed.flac");
    RunCommand("ffmpeg -nostdin -v error -i " + Quoted(shortPlain) + " -f flac - | cat > " + Quoted(shortStreamed));
    const zqtest::TreeSnapshot beforeShort = zqtest::SnapshotTree(cards.card);
    // Half a second is too short for the song, but that is known only after the read-through. The
    // import is refused as too short, and the reason gives the measured length.
    const CSoundImportOutcome tooShort = Import(shortStreamed, pair);
    EXPECT_EQ(tooShort.conversion.result.code, ZQLib::ZQ::WaveTooShort);
    EXPECT_THAT(tooShort.conversion.result.detail.reason, HasSubstr("0.500 seconds"));
    EXPECT_TRUE(zqtest::SnapshotTree(cards.card) == beforeShort);
}

TEST_F(SoundImport, AFileThatFailsPartWayOrLiesIsRefusedAndTheCardIsUntouched) {
    const fs::path good = File("good.flac");
    Synthesize(good, 48000, 2, "-b 24", "4 pinknoise gain -10");
    // Cut at three quarters: the header announces four seconds, the decoder stops after
    // about three, deep into the import.
    std::vector<uint8_t> bytes = zqtest::ReadBytes(good);
    // Three quarters of the bytes are kept, so the header still claims four seconds while the
    // decoder runs out after about three.
    bytes.resize(bytes.size() * 3 / 4);
    zqtest::WriteBytes(File("cut.flac"), bytes);
    // A WAV whose header claims more frames than its data holds.
    const fs::path wav = File("good.wav");
    Synthesize(wav, 48000, 2, "-b 24", "2 pinknoise gain -10");
    bytes = zqtest::ReadBytes(wav);
    // At 24-bit stereo a frame takes 6 bytes, so this removes 48000 × 6 / 2 = 144000 bytes, half a
    // second of frames. The header still claims two seconds.
    bytes.resize(bytes.size() - 48000 * 6 / 2);
    zqtest::WriteBytes(File("short.wav"), bytes);
    // 4000 bytes of text, not a sound file of any kind.
    std::vector<uint8_t> text(4000, 'x');
    zqtest::WriteBytes(File("text.wav"), text);

    const zqtest::TreeSnapshot before = zqtest::SnapshotTree(cards.card);
    const struct {
        const char* file;
        bool partWay;  // the failure comes from a read of the import, not its opening
        const char* detail;
    } cases[] = {
        {"cut.flac", true, "cut.flac"},
        {"short.wav", false, "short.wav: truncated"},
        {"text.wav", false, "text.wav"},
        {"none.wav", false, "none.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        zqtest::RecordingProgress progress;
        const CSoundImportOutcome outcome = Import(File(c.file), CCellOrPair::PairOf({2, 0}), 1, &progress);
        EXPECT_EQ(outcome.conversion.result.code, ZQLib::ZQ::WaveReadError);
        EXPECT_EQ(outcome.conversion.result.message, "Failed to read wave file.");
        EXPECT_THAT(outcome.conversion.result.detail.Text(), HasSubstr(c.detail));
        // More than 100 positions means the failure came while the import was reading blocks.
        // Every other case must fail before the read has got that far.
        EXPECT_EQ(progress.positionCalls > 100, c.partWay);
        EXPECT_TRUE(zqtest::SnapshotTree(cards.card) == before);
    }
}

TEST_F(SoundImport, TheSongsRefusalsComeBeforeAnyQuestion) {
    const fs::path shortFile = File("short.flac");
    Synthesize(shortFile, 48000, 2, "-b 24", "0.9 sine 440");
    // The file is too short, and it would also need a channel choice and a conversion. It is
    // refused before either question is asked.
    const CSoundImportOutcome outcome = Import(shortFile, CCellOrPair::Single({2, 0}));
    EXPECT_EQ(outcome.conversion.result.code, ZQLib::ZQ::WaveTooShort);
    EXPECT_TRUE(answers.channelQuestions.empty());
    EXPECT_TRUE(answers.conversionQuestions.empty());
    // The length that counts is the converted one: 2757 blocks are just long enough at
    // 44.1 kHz, and become the 3001 blocks just long enough at 48 kHz.
    const fs::path second = File("second.wav");
    // 44112 frames at 44.1 kHz make 44112 / 16 = 2757 blocks. At song 2's 48 kHz they become about
    // 48013 frames, which is 3001 blocks. The file is mono into a single cell, so only the
    // conversion question is asked, and it is answered yes by default.
    Synthesize(second, 44100, 1, "-b 24", "44112s sine 440");
    const CSoundImportOutcome converted = Import(second, CCellOrPair::Single({1, 1}), 2);
    EXPECT_TRUE(converted.conversion.result.Succeeded()) << converted.conversion.result.detail.Text();
}

// --no-convert: what the card's own wave reader and the song's rate refuse is refused with
// the recorder's result code, and the detail says what the file is and what the song takes.
TEST_F(SoundImport, TheRecordersRulesRefuseWhatTheRecorderRefuses) {
    Synthesize(File("24bit.wav"), 44100, 2, "-b 24", "1.5 sine 440");
    Synthesize(File("48k.wav"), 48000, 2, "-b 16", "1.5 sine 440");
    Synthesize(File("16bit.flac"), 44100, 2, "-b 16", "1.5 sine 440");
    Synthesize(File("good.wav"), 44100, 2, "-b 16", "1.5 sine 440");
    // Set for every import below: files are judged by the recorder's own rules, and no conversion
    // is offered.
    recorderRulesOnly = true;
    const struct {
        const char* file;
        ZQLib::ZQ::EResultCode code;
        const char* message;
        const char* detail;
    } cases[] = {
        {"24bit.wav", ZQLib::ZQ::WaveReadError, "Failed to read wave file.",
         "24bit.wav: 44100 Hz, 24-bit, stereo, WAV; without conversion the song takes 16-bit WAV or AIFF at 44100 Hz"},
        {"48k.wav", ZQLib::ZQ::UnsupportedRate,
         "Sampling frequency is not 44.1kHz. Can't convert wave file to ZQ track.",
         "48k.wav: 48000 Hz, 16-bit, stereo, WAV; without conversion the song takes 16-bit WAV or AIFF at 44100 Hz"},
        {"16bit.flac", ZQLib::ZQ::WaveReadError, "Failed to read wave file.",
         "16bit.flac: 44100 Hz, 16-bit, stereo, FLAC; the recorder's own reader does not take it: "},
        {"missing.wav", ZQLib::ZQ::WaveReadError, "Failed to read wave file.",
         "missing.wav: No such file or directory"},
        {"good.wav", ZQLib::ZQ::Ok, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const zqtest::TreeSnapshot before = zqtest::SnapshotTree(cards.card);
        const CSoundImportOutcome outcome = Import(File(c.file), CCellOrPair::PairOf({2, 0}));
        EXPECT_EQ(outcome.conversion.result.code, c.code);
        EXPECT_EQ(outcome.conversion.result.message, c.message);
        EXPECT_THAT(outcome.conversion.result.detail.Text(), HasSubstr(c.detail));
        // Every refusal leaves the card as it was. Only the accepted file changes it.
        EXPECT_EQ(zqtest::SnapshotTree(cards.card) == before, c.code != ZQLib::ZQ::Ok);
    }
    EXPECT_TRUE(answers.conversionQuestions.empty());
    // The channels are chosen as for any file: nothing of a stereo file is dropped unasked.
    const CSoundImportOutcome unasked = Import(File("good.wav"), CCellOrPair::Single({3, 3}));
    EXPECT_TRUE(unasked.stopped);
    EXPECT_EQ(answers.channelQuestions.size(), 1u);
    channels = CChannelChoice::Of(EKind::Right);
    EXPECT_TRUE(Import(File("good.wav"), CCellOrPair::Single({3, 3})).conversion.result.Succeeded());
}

}  // namespace
