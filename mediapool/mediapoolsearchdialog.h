// The search dialog of the media pool: a field (or all fields), a condition
// and the text, or the two ends of a range.
#pragma once

#include <windows.h>

#include <string>

#include "mediapool/mediasearch.h"

// Asks for the criteria; false when the user cancelled. The label names the
// search in the results node.
bool MediaPoolSearch_AskCriteria(HWND owner, MediaSearchCriteria* criteria, std::wstring* label);
// Control ids of the dialog, for tests that drive it (not command ids).
enum : WORD {
  kSearchFieldCombo = 40001,
  kSearchConditionCombo = 40002,
  kSearchTextEdit = 40004,
  kSearchRangeStartEdit = 40005,
  kSearchRangeEndEdit = 40006,
  kSearchTextLabel = 40007,  // "Text to search" or "Value to search"
  kSearchRangeAnd = 1299,    // the word between the range's two ends
};
