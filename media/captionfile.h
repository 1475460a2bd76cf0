// Caption side files of opened media: the SCC text form ("Scenarist_SCC
// V1.0", then lines of a time code and CEA-608 byte pairs in hexadecimal)
// read into captions with their start, length, channel and text. Stand-in:
// it decodes pop-on, roll-up and paint-on captions of the four 608 data
// channels into plain text itself; the library's SCC and XCC reader
// (captions/files/sccreader.h, which the caption import uses) with the
// CEA-608 screen decoder replaces it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct CaptionRecord {
  int64_t start = 0;      // 100 ns
  int64_t length = 0;     // 100 ns; 0 while the caption stays up to the next one
  int32_t type = 0;       // caption type: 0-3 CC1 to CC4
  std::wstring text;      // plain text, rows separated by "\n"
  std::wstring data;      // the caption's byte pairs as hexadecimal words
};

constexpr double kCaptionDefaultFrameRate = 29.97;
constexpr size_t kCaptionMaxRecords = 1000000;

// Reads the file's captions. S_OK with the captions (maybe none), E_FAIL
// when the file is not a caption file or is damaged, the Win32 error when it
// cannot be opened.
HRESULT CaptionFile_Read(const wchar_t* path, double frameRate, std::vector<CaptionRecord>* captions);
// The same from the file's text.
HRESULT CaptionFile_Parse(const std::string& text, double frameRate, std::vector<CaptionRecord>* captions);
