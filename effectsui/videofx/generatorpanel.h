// The generated media panel: the frame size (width and height) and the
// length of a generated medium, shown between the title and the page of a
// window editing the medium's generator, and the match-event-length command.
// Each change is one undo step ("change event/media properties") that
// records the medium; the generator is told the new size or length. A
// medium that is missing, offline or not video shows the panel disabled and
// takes no edits. GUI thread only.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZEVENT;
struct QZMEDIA;
struct QZPROJECT;
struct MediaStream;

inline constexpr wchar_t kGeneratorPanelClassName[] = L"Tavro.Class.GeneratorPanel";

// Control ids of the panel.
enum : int {
  kGenPanelSizeLabel = 1630,
  kGenPanelWidth = 1543,
  kGenPanelTimes = 1635,
  kGenPanelHeight = 1544,
  kGenPanelLengthLabel = 1631,
  kGenPanelLength = 1912,
};
// The kernel edit control's commit notification, handled like EN_KILLFOCUS.
constexpr WORD kEditCommitNotify = 1281;
constexpr int kUndoOpMediaChange = 65;
constexpr int kGenFrameSizeMin = 8;
constexpr int kGenFrameSizeMax = 4096;

// A panel for the medium (found again by its path at each use) as a child of the parent.
HWND GeneratorPanel_Create(HWND parent, QZPROJECT* project, const wchar_t* mediaPath, const RECT& rect);
// Shows the medium's values again (enabled or disabled).
void GeneratorPanel_Refresh(HWND panel);
// The medium's first stream when it is a video stream that may be changed; null otherwise.
MediaStream* GeneratedMedia_EditableStream(QZPROJECT* project, const wchar_t* mediaPath);
// Sets the medium's frame size (limited to 8 … 4096) and its length in one
// undo step each; S_FALSE when the value is the current one (no step).
HRESULT GeneratedMedia_SetFrameSize(QZPROJECT* project, const wchar_t* mediaPath, int width, int height);
HRESULT GeneratedMedia_SetLength(QZPROJECT* project, const wchar_t* mediaPath, int64_t length);
// Match event length: the medium takes the event's length; S_FALSE when it has it already.
HRESULT GeneratedMedia_MatchEventLength(QZPROJECT* project, const wchar_t* mediaPath, const QZEVENT* event);
