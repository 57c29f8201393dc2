#pragma once

#include <cstdint>
#include <vector>

namespace ZQCard::Demo {

// A chord of a progression: its root in semitones above the key's tonic.
struct CChord {
    int root = 0;
    bool minor = false;
};

// What the parts of one demo song share: rate, tempo, key and a progression of one
// chord per bar, played `bars` bars long.
struct CGroove {
    uint32_t sampleRate = 44100;
    double tempo = 120;  // beats per minute, four beats to the bar
    int tonic = 57;      // MIDI note number of the key's tonic (57: the A below middle C)
    std::vector<CChord> chords;
    int bars = 4;

    double SecondsPerBeat() const { return 60.0 / tempo; }
    // Whole blocks of 16 frames that `beats` beats take, rounded to the nearest.
    uint32_t Blocks(double beats) const;
};

// The instruments of a demo song. Each renders a mono track of the whole song.
enum class EPart {
    Drums,        // kick on one and three, snare on two and four, hi-hat eighths
    Bass,         // eighth notes on the chord's root, fifth and octave
    ChordsLeft,   // off-beat chord stabs: root, third, fifth
    ChordsRight,  // the same stabs voiced third, fifth, octave and slightly detuned
    Melody,       // a tune over the chords; `variation` picks one of several
};

// The part as 16-bit samples, a whole number of blocks long, peaking a few decibels
// below full scale. The same arguments always give the same samples.
std::vector<int16_t> RenderPart(const CGroove& groove, EPart part, int variation = 0);

}  // namespace ZQCard::Demo
