#include <gtest/gtest.h>

#include "convert/ExportFileName.h"

namespace {

struct NameCase {
    const char* path;
    int vtrack;  // indexes from 0
    int track;
    bool paired;
    const char* expected;
};

const NameCase kNameCases[] = {
    {"take.wav", 1, 2, false, "take_03_02.wav"},
    {"take.wav", 1, 2, true, "take_0304_02.wav"},
    {"/mix/song.wav", 1, 2, false, "/mix/song_03_02.wav"},
    {"take.wav", 0, 0, false, "take_01_01.wav"},
    {"take.wav", 1, 0, false, "take_01_02.wav"},
    {"take.wav", 0, 4, false, "take_05_01.wav"},
    {"take.wav", 3, 6, true, "take_0708_04.wav"},
    {"take.wav", 7, 7, false, "take_08_08.wav"},
    {"take.aif", 0, 0, false, "take_01_01.aif"},
    {"take.aiff", 7, 6, true, "take_0708_08.aiff"},
    {"a.b.wav", 0, 0, false, "a.b_01_01.wav"},          // the last "." of the name
    {"take", 0, 0, false, "take_01_01"},                // no extension: the suffix goes at the end
    {"my.mix/take", 0, 0, false, "my.mix/take_01_01"},  // a folder's "." is no extension
    {"my.mix/take.wav", 0, 1, false, "my.mix/take_02_01.wav"},
};

TEST(ExportFileNameTest, InsertsTheCellOrPairBeforeTheExtension) {
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ZQLib::ZQ::BuildExportFileName(c.path, c.vtrack, c.track, c.paired), c.expected);
    }
}

}  // namespace
