// One media of the media pool's list: every text the list, the details grid
// and the status window show for it, filled once from the media record, its
// streams and its file, so that painting never asks a reader or the disk.
// The details grid has 31 columns by column id; each has a header string,
// a cell text and an order.
#pragma once

#include <windows.h>

#include "framework/appprefs.h"

#include <cstdint>
#include <string>

struct QZMEDIA;
struct QZPROJECT;

constexpr int kMediaColumnCount = 31;
constexpr int kMediaColumnNone = 31;  // "no second sort column"

enum MediaColumn : int {
  kColName = 0, kColUseCount, kColSize, kColLength, kColModified, kColPath, kColType, kColComment, kColTitle,
  kColTapeName, kColTimecodeIn, kColTimecodeOut, kColMediaFx, kColTotalRate, kColSampleRate, kColBitDepth,
  kColChannels, kColAudioRate, kColAudioFormat, kColFrameRate, kColFieldOrder, kColAlpha, kColPixelAspect,
  kColFrameSize, kColColorDepth, kColVideoRate, kColVideoFormat, kColTimestamp, kColRating, kColCaptureComment,
  kColUmid,
};

struct MediaPoolItem {
  QZMEDIA* media = nullptr;
  uint32_t mediaId = 0;
  bool offline = false;
  std::wstring text[kMediaColumnCount];
  // Values the columns sort by.
  int useCount = 0;
  uint64_t fileSize = 0;
  int64_t length = 0;
  SYSTEMTIME modified{};
  SYSTEMTIME timestamp{};
  int64_t timecodeIn = 0, timecodeOut = 0;
  int64_t totalRate = 0, audioRate = 0, videoRate = 0;
  int effects = 0;
  int audioStream = -1, videoStream = -1;
  int sampleRate = 0, bitDepth = 0, channels = 0, colorDepth = 0, width = 0, height = 0;
  double frameRate = 0, pixelAspect = 0;
  std::wstring status[2];
  int statusLines = 0;
  bool seen = false;
};

// Fills every field of the item from the media (the project gives the use count).
HRESULT MediaPoolItem_Fill(MediaPoolItem* item, QZMEDIA* media, QZPROJECT* project);
// The status lines of the item, one after another with line breaks; empty
// for none.
std::wstring MediaPool_StatusText(const MediaPoolItem* item);
// The cell text of the column id; null for an unknown id.
const wchar_t* MediaPoolItem_GetColumnText(const MediaPoolItem* item, int column);
// The column's order: positive when a's value is the smaller, negative when
// the larger, 0 when equal (the name column: the negated logical name order).
int MediaPoolItem_Compare(const MediaPoolItem* a, const MediaPoolItem* b, int column);
// The resource string id of the column's header; 0 for an unknown id.
UINT MediaPoolItem_ColumnHeaderString(int column);
// The header text of the column (from the program's strings, else English).
const wchar_t* MediaPoolItem_ColumnHeader(int column);
// True for the columns the grid lets the user edit (name, comment, tape name),
// with their length limit.
bool MediaPoolItem_ColumnEditable(int column, int* limit);
// The data-rate text of a value in bytes per second (empty for 0 or less).
std::wstring MediaPool_FormatDataRate(int64_t bytesPerSecond);
// A time in 100-ns units as "h:mm:ss.mmm".
// Times of the list (lengths, timecodes, the status lines' stream lengths) in
// the program's time format, the one the main ruler and the time display show;
// a media time is no point on the ruler, so without the ruler's offset.
QZTIMESETTINGS MediaPool_TimeFormat();
bool MediaPool_SameTimeFormat(const QZTIMESETTINGS& a, const QZTIMESETTINGS& b);
std::wstring MediaPool_FormatTime(int64_t time);
// Reads a time written in that format; E_INVALIDARG for text it does not read.
HRESULT MediaPool_ParseTime(const wchar_t* text, int64_t* time);
