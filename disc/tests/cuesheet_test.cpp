// Cue sheets as cd-info and bchunk read them: times in minutes, seconds and
// frames of the file, the first track's pregap as INDEX 00, flags and ISRC.
#include <gtest/gtest.h>

#include "disc/drivelib/cuesheet.h"
#include "disc/drivelib/tocfile.h"

namespace {

TEST(CueSheet, MinutesSecondsFrames) {
  EXPECT_EQ(CueSheet_Msf(0), "00:00:00");
  EXPECT_EQ(CueSheet_Msf(150), "00:02:00");
  EXPECT_EQ(CueSheet_Msf(74), "00:00:74");
  EXPECT_EQ(CueSheet_Msf(75 * 60 * 74 + 75 * 59 + 1), "74:59:01");
}

TEST(CueSheet, TracksWithPregapIndicesFlagsAndIsrc) {
  std::vector<CueTrack> tracks(2);
  tracks[0].number = 1;
  tracks[0].pregapSector = 0;
  tracks[0].startSector = 150;
  tracks[0].indexSectors = {300};
  tracks[0].title = L"Intro \"live\"";
  tracks[1].number = 2;
  tracks[1].startSector = 450;
  tracks[1].copyPermitted = true;
  tracks[1].preEmphasis = true;
  tracks[1].isrc = L"US-XYZ-26-00001";
  const std::string cue = CueSheet_Text(L"disc.bin", L"0123456789012", tracks);
  EXPECT_EQ(cue,
            "CATALOG 0123456789012\r\n"
            "FILE \"disc.bin\" BINARY\r\n"
            "  TRACK 01 AUDIO\r\n"
            "    TITLE \"Intro live\"\r\n"
            "    INDEX 00 00:00:00\r\n"
            "    INDEX 01 00:02:00\r\n"
            "    INDEX 02 00:04:00\r\n"
            "  TRACK 02 AUDIO\r\n"
            "    FLAGS DCP PRE\r\n"
            "    ISRC USXYZ2600001\r\n"
            "    INDEX 01 00:06:00\r\n");
}

TEST(CueSheet, ACatalogOrIsrcOfTheWrongLengthIsLeftOut) {
  std::vector<CueTrack> tracks(1);
  tracks[0].isrc = L"SHORT";
  const std::string cue = CueSheet_Text(L"disc.bin", L"12345", tracks);
  EXPECT_EQ(cue.find("CATALOG"), std::string::npos);
  EXPECT_EQ(cue.find("ISRC"), std::string::npos);
}

// The cdrdao table: each track's part of the file from its pregap on, the
// pregap as START, index points from the track's start.
TEST(TocFile, TracksAsCdrdaoReadsThem) {
  std::vector<CueTrack> tracks(2);
  tracks[0].number = 1;
  tracks[0].pregapSector = 0;
  tracks[0].startSector = 150;
  tracks[0].indexSectors = {300};
  tracks[1].number = 2;
  tracks[1].startSector = 450;
  tracks[1].copyPermitted = true;
  tracks[1].isrc = L"USXYZ2600001";
  EXPECT_EQ(TocFile_Text(L"disc.bin", L"0123456789012", tracks, 825),
            "// Samples are 16-bit little-endian: write with cdrdao --swap.\nCD_DA\n"
            "CATALOG \"0123456789012\"\n"
            "\n// Track 1\nTRACK AUDIO\nNO COPY\nNO PRE_EMPHASIS\nTWO_CHANNEL_AUDIO\n"
            "FILE \"disc.bin\" 0 00:06:00\nSTART 00:02:00\nINDEX 00:02:00\n"
            "\n// Track 2\nTRACK AUDIO\nCOPY\nNO PRE_EMPHASIS\nTWO_CHANNEL_AUDIO\nISRC \"USXYZ2600001\"\n"
            "FILE \"disc.bin\" 00:06:00 00:05:00\n");
}

// A title on any track gives the disc CD-TEXT: the language map and the
// disc's block, and a title block on every track (empty where untitled),
// after the ISRC; characters the file cannot quote are left out.
TEST(TocFile, TitlesBecomeCdTextOfEveryTrack) {
  std::vector<CueTrack> tracks(2);
  tracks[0].pregapSector = 0;
  tracks[0].startSector = 150;
  tracks[0].title = L"Intro \"live\"";
  tracks[1].number = 2;
  tracks[1].startSector = 450;
  tracks[1].isrc = L"USXYZ2600001";
  const std::string text = TocFile_Text(L"disc.bin", L"", tracks, 825);
  EXPECT_EQ(text,
            "// Samples are 16-bit little-endian: write with cdrdao --swap.\nCD_DA\n"
            "CD_TEXT {\n  LANGUAGE_MAP {\n    0 : EN\n  }\n  LANGUAGE 0 {\n    TITLE \"\"\n  }\n}\n"
            "\n// Track 1\nTRACK AUDIO\nNO COPY\nNO PRE_EMPHASIS\nTWO_CHANNEL_AUDIO\n"
            "CD_TEXT {\n  LANGUAGE 0 {\n    TITLE \"Intro live\"\n  }\n}\n"
            "FILE \"disc.bin\" 0 00:06:00\nSTART 00:02:00\n"
            "\n// Track 2\nTRACK AUDIO\nNO COPY\nNO PRE_EMPHASIS\nTWO_CHANNEL_AUDIO\nISRC \"USXYZ2600001\"\n"
            "CD_TEXT {\n  LANGUAGE 0 {\n    TITLE \"\"\n  }\n}\n"
            "FILE \"disc.bin\" 00:06:00 00:05:00\n");
  tracks[0].title = L"\"\"";
  EXPECT_EQ(TocFile_Text(L"disc.bin", L"", tracks, 825).find("CD_TEXT"), std::string::npos)
      << "a title of nothing the file can quote gives no CD-TEXT";
}

}  // namespace
