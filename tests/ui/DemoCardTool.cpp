// Writes the demo card below the folder given on the command line; used to take
// screenshots of the window program.
#include <cstdio>
#include <string>

#include "UiCards.h"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <card root folder>\n", argv[0]);
        return 64;
    }
    std::string error;
    if (!zquitest::CB::Build(argv[1], zquitest::DemoCard(), &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
