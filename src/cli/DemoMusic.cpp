/*
 * Synthesizes the demo songs' instrument parts as mono 16-bit audio. RenderPart makes a CMix sized
 * to the whole song in 16-frame blocks and lets one renderer add notes and hits into its float
 * buffer. The renderers walk bars and beats and take each bar's chord from the groove; CMix turns
 * beats into frames through the groove's tempo and rate. The sum is then scaled to kPeak and
 * rounded to int16, and the drums' noise starts from one fixed seed per mix, so equal arguments
 * give equal samples.
 */
#include "cli/DemoMusic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace ZQCard::Demo {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr uint32_t kFramesPerBlock = 16;
constexpr double kPeak = 0.7 * 32767;  // about 3 dB below full scale

// MIDI note 69 is 440 Hz and each semitone multiplies by the twelfth root of two; note 57 gives
// 220 Hz, and fractional notes, as the chords' detune, fall between.
double NoteFrequency(double midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69.0) / 12.0); }

// Notes of a chord from its root up: root, third, fifth, octave, tenth, twelfth.
int ChordTone(const CChord& chord, int index) {
    // Indices 3 to 5 are indices 0 to 2 an octave up; callers pass indices 0 to 4 only.
    static constexpr int kMajor[] = {0, 4, 7, 12, 16, 19};
    static constexpr int kMinor[] = {0, 3, 7, 12, 15, 19};
    return chord.root + (chord.minor ? kMinor : kMajor)[index];
}

// A small deterministic noise source for the drums.
class CNoise {
public:
    // Shifts and xors the 32-bit state in place; dividing by 2^31 and subtracting one maps it into
    // [-1, 1).
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return double(state_) / 2147483648.0 - 1.0;
    }

private:
    uint32_t state_ = 0x9E3779B9u;
};

// How a pitched note sounds: the levels of its first harmonics and its envelope.
struct CTimbre {
    std::array<double, 4> harmonics{};
    double attack = 0.005;  // seconds to full level
    double decay = 4.0;     // exponential decay per second
    double vibrato = 0.0;   // depth in semitones, at 5.5 Hz
};

// A mono mix in floating point, one song long.
class CMix {
public:
    // The buffer is a whole number of blocks long: at 44100 Hz and 112 beats per minute, 16 beats
    // give 23625 blocks, 378000 frames. groove_ is a reference, so the groove must outlive the
    // mix.
    explicit CMix(const CGroove& groove)
        : groove_(groove), samples_(size_t{groove.Blocks(groove.bars * 4.0)} * kFramesPerBlock, 0.0f) {}

    // Adds a note of `beats` beats from beat `at`, with a short release at its end.
    // The fundamental turns as a phasor and the harmonics follow from it by the
    // Chebyshev recurrence, so a sample costs no trigonometry; the vibrato retunes the
    // phasor every few samples.
    void AddNote(double at, double beats, double midiNote, double level, const CTimbre& timbre) {
        constexpr size_t kRetune = 32;
        const double rate = groove_.sampleRate;
        const size_t first = Frame(at);
        // A note running past the song is cut at its end; one starting after it writes nothing, as
        // first is then not below last.
        const size_t last = std::min(Frame(at + beats), samples_.size());
        const double release = 0.01 * rate;
        const double attackStep = 1.0 / (timbre.attack * rate);
        const double decayFactor = std::exp(-timbre.decay / rate);
        const double frequency = NoteFrequency(midiNote);
        double cosine = 1.0;
        double sine = 0.0;
        double stepCosine = 1.0;
        double stepSine = 0.0;
        double attack = 0.0;
        double decay = 1.0;
        for (size_t i = first; i < last; ++i) {
            // Every kRetune frames the step angle is recomputed for the vibrato's current bend,
            // 2^(depth·sin(2π·5.5·t)/12) in frequency, and the phasor is scaled back to unit
            // length.
            if ((i - first) % kRetune == 0) {
                const double t = double(i - first) / rate;
                const double bend = std::exp2(timbre.vibrato * std::sin(kTwoPi * 5.5 * t) / 12.0);
                const double step = kTwoPi * frequency * bend / rate;
                stepCosine = std::cos(step);
                stepSine = std::sin(step);
                const double length = std::hypot(cosine, sine);  // keeps rounding from growing
                cosine /= length;
                sine /= length;
            }
            double value = 0.0;
            // sin((k+1)x) = 2·cos x·sin(kx) − sin((k−1)x) yields the sines of harmonics 1 to 4 in
            // turn, each weighted by its harmonics entry.
            double previous = 0.0;  // sin(0 * phase)
            double current = sine;  // sin(1 * phase)
            for (double amount : timbre.harmonics) {
                value += amount * current;
                const double next = 2.0 * cosine * current - previous;
                previous = current;
                current = next;
            }
            // The release factor falls linearly to zero over the last 0.01 s; at 44100 Hz that is
            // 441 frames, the final one at 1/441. Full level takes timbre.attack·rate frames.
            const double envelope = std::min(1.0, attack) * decay * std::min(1.0, double(last - i) / release);
            samples_[i] += static_cast<float>(level * envelope * value);
            attack += attackStep;
            decay *= decayFactor;
            const double turned = cosine * stepCosine - sine * stepSine;
            sine = sine * stepCosine + cosine * stepSine;
            cosine = turned;
        }
    }

    void AddKick(double at) {
        const double rate = groove_.sampleRate;
        const size_t first = Frame(at);
        // The kick lasts 0.35 s and glides from 158 Hz toward 48 Hz, so the phase is summed frame
        // by frame rather than computed from t.
        const size_t last = std::min(first + size_t(0.35 * rate), samples_.size());
        double phase = 0.0;
        for (size_t i = first; i < last; ++i) {
            const double t = double(i - first) / rate;
            phase += kTwoPi * (48.0 + 110.0 * std::exp(-t * 28.0)) / rate;  // the pitch drops
            samples_[i] += static_cast<float>(0.9 * std::exp(-t * 9.0) * std::sin(phase));
        }
    }

    void AddSnare(double at) {
        const double rate = groove_.sampleRate;
        const size_t first = Frame(at);
        const size_t last = std::min(first + size_t(0.25 * rate), samples_.size());
        for (size_t i = first; i < last; ++i) {
            const double t = double(i - first) / rate;
            const double body = 0.35 * std::exp(-t * 30.0) * std::sin(kTwoPi * 185.0 * t);
            samples_[i] += static_cast<float>(body + 0.45 * std::exp(-t * 16.0) * noise_.Next());
        }
    }

    void AddHat(double at, double level) {
        const double rate = groove_.sampleRate;
        const size_t first = Frame(at);
        const size_t last = std::min(first + size_t(0.08 * rate), samples_.size());
        double previous = 0.0;
        for (size_t i = first; i < last; ++i) {
            const double t = double(i - first) / rate;
            const double white = noise_.Next();
            // The difference of successive values keeps the hiss and drops the rumble.
            samples_[i] += static_cast<float>(level * std::exp(-t * 55.0) * (white - previous));
            previous = white;
        }
    }

    std::vector<int16_t> ToSamples() const {
        float peak = 0.0f;
        for (float s : samples_) {
            peak = std::max(peak, std::abs(s));
        }
        // Each part is scaled on its own so its loudest sample lands at kPeak, which keeps every
        // value within int16; a silent part has peak 0 and gives all zeros.
        const double gain = peak > 0.0f ? kPeak / peak : 0.0;
        std::vector<int16_t> out(samples_.size());
        for (size_t i = 0; i < samples_.size(); ++i) {
            out[i] = static_cast<int16_t>(std::lround(samples_[i] * gain));
        }
        return out;
    }

private:
    // Beats to frames, rounded: at 120 beats per minute and 44100 Hz, beat 1.5 is frame 33075.
    size_t Frame(double beat) const {
        return static_cast<size_t>(std::lround(beat * groove_.SecondsPerBeat() * groove_.sampleRate));
    }

    const CGroove& groove_;
    std::vector<float> samples_;
    CNoise noise_;
};

// Bars beyond the progression wrap around it, bar 5 of four chords taking chords[1]; an empty
// progression plays the tonic's major chord throughout.
const CChord& ChordOfBar(const CGroove& groove, int bar) {
    static const CChord kTonic{};
    return groove.chords.empty() ? kTonic : groove.chords[size_t(bar) % groove.chords.size()];
}

// Kicks on beats one and three, with one more half a beat after beat three in odd bars; snares on
// two and four; hats on every eighth, louder on the beat.
void RenderDrums(const CGroove& groove, CMix& mix) {
    for (int bar = 0; bar < groove.bars; ++bar) {
        const double at = bar * 4.0;
        mix.AddKick(at);
        mix.AddKick(at + 2.0);
        if (bar % 2 == 1) {
            mix.AddKick(at + 2.5);
        }
        mix.AddSnare(at + 1.0);
        mix.AddSnare(at + 3.0);
        for (int eighth = 0; eighth < 8; ++eighth) {
            mix.AddHat(at + eighth * 0.5, eighth % 2 == 0 ? 0.22 : 0.12);
        }
    }
}

void RenderBass(const CGroove& groove, CMix& mix) {
    static constexpr int kPattern[] = {0, 0, 3, 0, 0, 2, 3, 2};  // chord tones: root, root, octave, ...
    const CTimbre timbre{{1.0, 0.5, 0.3, 0.15}, 0.004, 3.0};
    for (int bar = 0; bar < groove.bars; ++bar) {
        const CChord& chord = ChordOfBar(groove, bar);
        for (int eighth = 0; eighth < 8; ++eighth) {
            // Two octaves below the tonic: with tonic 57 and an A minor chord, pattern index 3
            // gives note 45. The first eighth of each half bar is accented.
            const double note = groove.tonic - 24 + ChordTone(chord, kPattern[eighth]);
            mix.AddNote(bar * 4.0 + eighth * 0.5, 0.45, note, eighth % 4 == 0 ? 1.0 : 0.8, timbre);
        }
    }
}

void RenderChords(const CGroove& groove, CMix& mix, bool right) {
    const CTimbre timbre{{1.0, 0.35, 0.15}, 0.003, 7.0};
    // The right stabs move each voice up one chord tone and sharpen it by 0.04 semitone, so the
    // pair is not identical.
    const double detune = right ? 0.04 : 0.0;
    for (int bar = 0; bar < groove.bars; ++bar) {
        const CChord& chord = ChordOfBar(groove, bar);
        for (int beat = 0; beat < 4; ++beat) {
            const double at = bar * 4.0 + beat + 0.5;
            for (int voice = 0; voice < 3; ++voice) {
                const double note = groove.tonic + ChordTone(chord, right ? voice + 1 : voice) + detune;
                mix.AddNote(at, 0.35, note, 0.5, timbre);
            }
        }
    }
}

// One bar of a tune: notes as (beat, beats, chord tone), chord tone -1 a rest.
struct CMelodyNote {
    double beat;
    double beats;
    int tone;
};

void RenderMelody(const CGroove& groove, CMix& mix, int variation) {
    // Each row is one bar; rows shorter than six notes are padded with tone -1, which the loop
    // skips. kPhraseCount must match the row count.
    static const CMelodyNote kPhrases[][6] = {
        {{0, 1.5, 2}, {1.5, 0.5, 3}, {2, 1, 4}, {3, 1, 3}, {0, 0, -1}, {0, 0, -1}},
        {{0, 0.5, 4}, {0.5, 0.5, 3}, {1, 1, 2}, {2, 0.5, 1}, {2.5, 0.5, 2}, {3, 1, 0}},
        {{0, 2, 3}, {2, 0.5, 2}, {2.5, 0.5, 1}, {3, 1, 2}, {0, 0, -1}, {0, 0, -1}},
        {{0.5, 1, 1}, {1.5, 1, 2}, {2.5, 1.5, 3}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}},
    };
    constexpr int kPhraseCount = 4;
    const CTimbre timbre{{1.0, 0.25, 0.12}, 0.02, 1.2, 0.12};
    for (int bar = 0; bar < groove.bars; ++bar) {
        const CChord& chord = ChordOfBar(groove, bar);
        const bool lastBar = bar == groove.bars - 1;
        // Variation 1 plays row 1 in bar 0 and row 0 in bar 3.
        for (const CMelodyNote& note : kPhrases[(bar + variation) % kPhraseCount]) {
            if (note.tone < 0 || (lastBar && note.beat >= 2)) {
                continue;  // rests, and a breath before the song ends
            }
            const double pitch = groove.tonic + 12 + ChordTone(chord, note.tone);
            // An octave above the tonic; each note sounds 95% of its length, so repeated notes
            // stay apart.
            mix.AddNote(bar * 4.0 + note.beat, note.beats * 0.95, pitch, 0.6, timbre);
        }
    }
}

}  // namespace

// One beat at 120 beats per minute and 44100 Hz is 1378.125 blocks, rounded to 1378.
uint32_t CGroove::Blocks(double beats) const {
    return static_cast<uint32_t>(std::lround(beats * SecondsPerBeat() * sampleRate / kFramesPerBlock));
}

std::vector<int16_t> RenderPart(const CGroove& groove, EPart part, int variation) {
    // Each part starts from an empty mix; ChordsLeft and ChordsRight differ only through
    // RenderChords' flag.
    CMix mix(groove);
    switch (part) {
    case EPart::Drums:
        RenderDrums(groove, mix);
        break;
    case EPart::Bass:
        RenderBass(groove, mix);
        break;
    case EPart::ChordsLeft:
    case EPart::ChordsRight:
        RenderChords(groove, mix, part == EPart::ChordsRight);
        break;
    case EPart::Melody:
        RenderMelody(groove, mix, variation);
        break;
    }
    return mix.ToSamples();
}

}  // namespace ZQCard::Demo
