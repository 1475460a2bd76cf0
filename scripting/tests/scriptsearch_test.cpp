/*
 * Checks the script editor's text search and its choice of a search word, both called as plain
 * functions on one fixed text with the selection given as start and end offsets. Each test walks a
 * table of rows and prints the row's name when a check fails. The expected offsets count
 * characters from 0 and a line break counts as two, so the second line starts at 16 and the third
 * at 35.
 */
#include "scripting/editor/scriptsearch.h"

#include <gtest/gtest.h>

namespace {

// Three lines; "Tavro" on the first and third, "app" at the end of the second.
const std::wstring kSearchScript = L"var t = Tavro;\r\nvar $app_1 = app;\r\nTavro.Go();";

struct FindCase {
  const char* name;
  const wchar_t* what;
  size_t selectionStart, selectionEnd;
  bool forward;
  bool found;
  // Compared when the row expects a hit and gets one; the end then follows as start plus the
  // search text's length, e.g. 8 + 5 = 13.
  size_t start;
};

TEST(ScriptSearch, FindsForwardFromTheSelectionsEndAndBackwardBeforeItsStartWithoutWrapping) {
  const FindCase cases[] = {
      {"forward from the start", L"Tavro", 0, 0, true, true, 8},
      {"forward past a selected match", L"Tavro", 8, 13, true, true, 35},
      {"forward from inside a match", L"Tavro", 9, 9, true, true, 35},
      {"forward after the last match: none, no wrap", L"Tavro", 35, 40, true, false, 0},
      {"backward before a selected match", L"Tavro", 35, 40, false, true, 8},
      {"backward before the first match: none, no wrap", L"Tavro", 8, 13, false, false, 0},
      {"backward from the start: none", L"var", 0, 0, false, false, 0},
      {"case counts", L"tavro", 0, 0, true, false, 0},
      {"empty search text finds nothing", L"", 0, 0, true, false, 0},
      {"a match at the text's end", L"();", 0, 0, true, true, 43},
      {"a selection beyond the text finds nothing", L"Tavro", 0, 99, true, false, 0},
  };
  for (const FindCase& c : cases) {
    const ScriptSearchHit hit = ScriptSearch_Find(kSearchScript, c.what, c.selectionStart, c.selectionEnd, c.forward);
    EXPECT_EQ(hit.found, c.found) << c.name;
    if (hit.found && c.found) {
      EXPECT_EQ(hit.start, c.start) << c.name;
      EXPECT_EQ(hit.end, c.start + wcslen(c.what)) << c.name;
    }
  }
}

struct LikeThisCase {
  const char* name;
  size_t selectionStart, selectionEnd;
  const wchar_t* expected;
};

TEST(ScriptSearch, LikeThisTakesTheSelectionOrTheWordAtTheCaret) {
  // The selection from 8 to 20 is cut at the carriage return at 14, which leaves the six
  // characters from 8 on.
  const LikeThisCase cases[] = {
      {"caret inside a word", 10, 10, L"Tavro"},
      {"caret just after a word", 13, 13, L"Tavro"},
      {"dollar, digits and underscore are word characters", 22, 22, L"$app_1"},
      {"caret on a space between non-words", 6, 6, L""},
      {"a selection as it is", 4, 7, L"t ="},
      {"a selection across lines: up to its first line break", 8, 20, L"Tavro;"},
  };
  for (const LikeThisCase& c : cases)
    EXPECT_EQ(ScriptSearch_LikeThis(kSearchScript, c.selectionStart, c.selectionEnd), c.expected) << c.name;
}

}  // namespace
