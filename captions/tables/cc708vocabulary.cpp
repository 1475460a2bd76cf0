/*
 * Keeps the wording of CEA-708 markup as constant tables and hands out caption templates, one kind
 * of which it can also fill. Each word array is wrapped once in a CC708WordList, so value and word
 * are tied by position alone, and reordering an array changes what the markup means. The fill
 * function takes its template from the window template getter, lays plain text out with
 * CC608_SplitCaptionLines and puts the rows where the marker stands. The 608 templates are
 * returned unfilled. Only the filled copy belongs to the caller, who releases it with free().
 */
#include "captions/tables/cc708vocabulary.h"

#include <cstdlib>
#include <cwchar>
#include <string>

#include "captions/tables/texthelpers.h"

namespace {

constexpr const wchar_t* kYesNo[] = {L"NO", L"YES"};
constexpr const wchar_t* kOpacity[] = {L"SOLID", L"FLASH", L"TRANSLUCENT", L"TRANSPARENT"};
constexpr const wchar_t* kPenSize[] = {L"SMALL", L"STANDARD", L"LARGE"};
// The first word has parentheses of its own, so a field written with it reads
// FontStyle(Default(Undefined)), and the first closing parenthesis does not end that field.
constexpr const wchar_t* kFontStyle[] = {L"Default(Undefined)",
                                         L"Monospaced with serifs",
                                         L"Proportionally spaced with serifs",
                                         L"Monospaced without serifs",
                                         L"Proportionally spaced without serifs",
                                         L"Casual font type",
                                         L"Cursive font type",
                                         L"Small Capitals"};
// The repeated "Undefined" fills values 12 to 14 and keeps the last entry at 15; dropping the
// duplicates would shift it to 13.
constexpr const wchar_t* kTextTag[] = {L"Dialog",
                                       L"Source or Speaker ID",
                                       L"Electronically reproduced voice",
                                       L"Dialog in language other than primary",
                                       L"Voiceover",
                                       L"Audible Translation",
                                       L"Subtitle Translation",
                                       L"Voice quality description",
                                       L"Song Lyrics",
                                       L"Sound effect description",
                                       L"Musical score description",
                                       L"Expletive",
                                       L"Undefined",
                                       L"Undefined",
                                       L"Undefined",
                                       L"Text not to be displayed"};
constexpr const wchar_t* kOffset[] = {L"SUBSCRIPT", L"NORMAL", L"SUPERSCRIPT"};
constexpr const wchar_t* kEdgeType[] = {L"NONE",    L"RAISED",           L"DEPRESSED",
                                        L"UNIFORM", L"LEFT_DROP_SHADOW", L"RIGHT_DROP_SHADOW"};
constexpr const wchar_t* kJustify[] = {L"LEFT", L"RIGHT", L"CENTER", L"FULL"};
constexpr const wchar_t* kDirection[] = {L"LEFT_TO_RIGHT", L"RIGHT_TO_LEFT", L"TOP_TO_BOTTOM", L"BOTTOM_TO_TOP"};
constexpr const wchar_t* kDisplayEffect[] = {L"SNAP", L"FADE", L"WIPE"};
// Matches kEdgeType for values 0 to 3, but values 4 and 5 are spelled differently (SHADOW_LEFT,
// not LEFT_DROP_SHADOW), so the two lists cannot be merged.
constexpr const wchar_t* kBorderType[] = {L"NONE", L"RAISED", L"DEPRESSED", L"UNIFORM", L"SHADOW_LEFT", L"SHADOW_RIGHT"};

// Takes the count from the array's own type, so adding a word needs no second edit. The list only
// points at the array, which must therefore have static storage.
template <size_t N>
constexpr CC708WordList List(const wchar_t* const (&words)[N]) {
  return {words, static_cast<int>(N)};
}

// The order of commands matters: all eight windows are deleted, window 0 is defined with
// Visible(NO) and receives its text unseen, then HDW hides every window before DSW shows this one.
// With the last two swapped, the new window would be hidden again at once.
constexpr wchar_t kWindowTemplate0[] =
    L"{DLW (01234567)}{DF0 Priority(0) | AnchorPoint(7) | AnchorRelative(YES) | AnchnorVertical(92) | "
    L"AnchorHorizontal(50) | Rows(2) | Columns(31) | RowLocked(NO) | ColumnLocked(NO) | Visible(NO) | StyleID(2) | "
    L"PenID(1)}{SWA Justify(CENTER) | PrintDirection(LEFT_TO_RIGHT) | ScrollDirection(BOTTOM_TO_TOP) | WordWrap(NO) | "
    L"DisplayEffect(WIPE) | EffectDirection(LEFT_TO_RIGHT) | EffectSpeed((1)*0.5Seconds) | FillColorRed(1)Green(1)Blue(1) "
    L"| FillOpacity(TRANSPARENT) | BorderType(NONE) | BorderColorRed(1)Green(1)Blue(1)}{SPA PenSize(STANDARD) | "
    L"FontStyle(Monospaced with serifs) | TextTag(Dialog) | Offset(NORMAL) | Italics(NO) | Underline(NO) | "
    L"EdgeType(NONE)}{SPC ForegroundColorRed(2)Green(2)Blue(2) | ForegroundOpacity(SOLID) | "
    L"BackgroundColorRed(0)Green(0)Blue(0) | BackgroundOpacity(TRANSPARENT) | EdgeColorRed(1)Green(1)Blue(1)}"
    L"First_Row{ETX}{HDW (01234567)}{DSW (0)}";
// Differs from template 0 in three places: it defines window 1, justifies LEFT and displays window
// 1 at the end.
constexpr wchar_t kWindowTemplate1[] =
    L"{DLW (01234567)}{DF1 Priority(0) | AnchorPoint(7) | AnchorRelative(YES) | AnchnorVertical(92) | "
    L"AnchorHorizontal(50) | Rows(2) | Columns(31) | RowLocked(NO) | ColumnLocked(NO) | Visible(NO) | StyleID(2) | "
    L"PenID(1)}{SWA Justify(LEFT) | PrintDirection(LEFT_TO_RIGHT) | ScrollDirection(BOTTOM_TO_TOP) | WordWrap(NO) | "
    L"DisplayEffect(WIPE) | EffectDirection(LEFT_TO_RIGHT) | EffectSpeed((1)*0.5Seconds) | FillColorRed(1)Green(1)Blue(1) "
    L"| FillOpacity(TRANSPARENT) | BorderType(NONE) | BorderColorRed(1)Green(1)Blue(1)}{SPA PenSize(STANDARD) | "
    L"FontStyle(Monospaced with serifs) | TextTag(Dialog) | Offset(NORMAL) | Italics(NO) | Underline(NO) | "
    L"EdgeType(NONE)}{SPC ForegroundColorRed(2)Green(2)Blue(2) | ForegroundOpacity(SOLID) | "
    L"BackgroundColorRed(0)Green(0)Blue(0) | BackgroundOpacity(TRANSPARENT) | EdgeColorRed(1)Green(1)Blue(1)}"
    L"First_Row{ETX}{HDW (01234567)}{DSW (1)}";
// Raising the count without adding a text here would leave a null entry, which the fill function
// would pass to std::wstring.
constexpr const wchar_t* kWindowTemplates[kCc708WindowTemplateCount] = {kWindowTemplate0, kWindowTemplate1};

// The rows are written to non-displayed memory, cleared first by ENM; EDM then blanks the screen
// and EOC swaps the finished caption in. TabOff1 moves the text one column in from the indent of
// 0.
constexpr wchar_t kPopOnTemplate[] =
    L"{RCL}{ENM}{R14In00Wh}{TabOff1}First_Row{R15In00Wh}{TabOff1}Second_Row{EDM}{EOC}";
constexpr const wchar_t* kRollUpTemplates[] = {L"{RU2}{CR}{R15In00Wh}{TabOff1}New_Row",
                                               L"{RU3}{CR}{R15In00Wh}{TabOff1}New_Row",
                                               L"{RU4}{CR}{R15In00Wh}{TabOff1}New_Row"};
constexpr int kFirstRollUpRows = 2;

}  // namespace

// The header's extern declarations give these const objects external linkage. Their initialisers
// are constant expressions, so they are ready before any dynamic initialisation runs.
const CC708WordList CC708_YesNoNames = List(kYesNo);
const CC708WordList CC708_OpacityNames = List(kOpacity);
const CC708WordList CC708_PenSizeNames = List(kPenSize);
const CC708WordList CC708_FontStyleNames = List(kFontStyle);
const CC708WordList CC708_TextTagNames = List(kTextTag);
const CC708WordList CC708_OffsetNames = List(kOffset);
const CC708WordList CC708_EdgeTypeNames = List(kEdgeType);
const CC708WordList CC708_JustifyNames = List(kJustify);
const CC708WordList CC708_DirectionNames = List(kDirection);
const CC708WordList CC708_DisplayEffectNames = List(kDisplayEffect);
const CC708WordList CC708_BorderTypeNames = List(kBorderType);

const wchar_t* CC708_GetWindowTemplate(int index) {
  // The remainder of a negative number is negative in C++, so -1 would index before the array; it
  // gets template 0 instead. Index 3 gives template 1.
  if (index < 0) index = 0;
  return kWindowTemplates[index % kCc708WindowTemplateCount];
}

wchar_t* CC708_FillWindowTemplate(const wchar_t* text, int index) {
  std::wstring result = CC708_GetWindowTemplate(index);
  wchar_t rows[kCc608MaxCaptionRows][kCc608RowUnits];
  int32_t count = 0;
  CC608_SplitCaptionLines(text, rows, &count);
  if (count > 0) {
    std::wstring filled;
    for (int i = 0; i < count; ++i) {
      if (i) filled += L"{CR}";
      filled += rows[i];
    }
    // Replaces the first marker only, and does not search the inserted text again. For example
    // "One[br]Two" puts "One{CR}Two" there.
    const size_t at = result.find(kCc708TextMarker);
    if (at != std::wstring::npos) result.replace(at, wcslen(kCc708TextMarker), filled);
  }
  // The extra zeroed unit is the terminator, which the copy below does not write.
  auto* copy = static_cast<wchar_t*>(calloc(result.size() + 1, sizeof(wchar_t)));
  if (copy) wmemcpy(copy, result.data(), result.size());
  return copy;
}

bool CC708_ExtractToken(const wchar_t* text, size_t length, wchar_t* buffer, size_t bufferSize, size_t* tokenLength) {
  if (tokenLength) *tokenLength = 0;
  if (!text || !buffer || bufferSize < 3 || length == 0 || text[0] != L'{') return false;
  // The second condition keeps a unit for the terminator: "{EDM}" closes at index 4, so it needs a
  // buffer of 6 and fails with 5. On failure the buffer is left untouched and the token length
  // stays 0; on success the length counts both braces.
  for (size_t i = 1; i < length && i + 1 < bufferSize; ++i) {
    if (text[i] == L'{') return false;
    if (text[i] == L'}') {
      wmemcpy(buffer, text, i + 1);
      buffer[i + 1] = 0;
      if (tokenLength) *tokenLength = i + 1;
      return true;
    }
  }
  return false;
}

const wchar_t* CC608_GetPopOnTemplate() { return kPopOnTemplate; }

const wchar_t* CC608_GetRollUpTemplate(int rows) {
  // The 3 is the number of roll-up templates, so 4 rows use index 2 and 5 rows give null.
  if (rows < kFirstRollUpRows || rows >= kFirstRollUpRows + 3) return nullptr;
  return kRollUpTemplates[rows - kFirstRollUpRows];
}
