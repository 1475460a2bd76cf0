// Searching the media pool: a criterion (one field or all of them, a text or
// value condition, the text or range typed) and the test whether one media
// meets it. Fields read what the media's list item shows.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct MediaPoolItem;

constexpr int kMediaSearchFieldCount = 29;
constexpr int kMediaSearchAllFields = -1;

enum MediaSearchCondition : int {
  kSearchContains = 0,
  kSearchNotContains = 1,
  kSearchLess = 2,
  kSearchGreater = 3,
  kSearchEqual = 4,
  kSearchBetween = 5,
};

struct MediaSearchCriteria {
  std::vector<int> fields;  // field ids
  int condition = kSearchContains;
  std::wstring text;
  std::wstring rangeStart, rangeEnd;
};

// The criteria for one field id (kMediaSearchAllFields: all 29 in order).
MediaSearchCriteria MediaSearch_Make(int field, int condition, const wchar_t* text, const wchar_t* rangeStart = L"",
                                     const wchar_t* rangeEnd = L"");
// True when the item's media meets the criteria.
bool MediaSearch_Matches(const MediaPoolItem& item, const MediaSearchCriteria& criteria);
// A byte count from a size text ("12 KB", "1.5 MB", "2 GB", "300").
int64_t MediaSearch_ParseSize(const wchar_t* text);
// True for fields searched by value (numbers, times, size).
bool MediaSearch_IsValueField(int field);
// The label of a field for the search dialog.
const wchar_t* MediaSearch_FieldLabel(int field);
// The field ids in the dialog's order.
const int* MediaSearch_FieldOrder();
