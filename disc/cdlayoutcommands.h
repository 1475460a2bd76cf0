// The CD layout commands: Tools > Lay Out Audio CD makes one CD track per
// stretch of audio on the timeline (the first from 0), and the command
// without a menu item makes one per marker. Each is one undo step.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

struct QZPROJECT;
struct QZEVENT;

constexpr int kUndoOpCdLayout = 1169;

// The name a CD track takes from an event: its active take's name, else its
// media's name without folder and extension.
std::wstring Event_GetCdTrackName(const QZEVENT* event);

// QZ_E_CANCELLED when the user keeps the existing layout.
HRESULT CDLayout_CreateFromEvents(HWND owner, QZPROJECT* project);
HRESULT CDLayout_CreateFromMarkers(QZPROJECT* project);
