#pragma once

#include <string>

namespace ZQCard {

// Writes the demo card below `root`: four songs of made-up music, recorded on a
// four-track and on eight-track models, at 44.1 and 48 kHz, in each of the four data
// types, with several recorded cells, events with gaps and a stereo pair. The audio is
// encoded by the program's own block encoder. False, with a reason in `error`, when a
// file cannot be written.
bool WriteDemoCard(const std::string& root, std::string* error);

}  // namespace ZQCard
