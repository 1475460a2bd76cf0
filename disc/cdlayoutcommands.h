// The CD layout commands: Tools > Lay Out Audio CD makes one CD track per
// stretch of audio on the timeline (the first from 0), and the command
// without a menu item makes one per marker. Each is one undo step.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

struct QZPROJECT;
struct QZEVENT;
struct tQZLIST;

constexpr int kUndoOpCdLayout = 1169;

// The name a CD track takes from an event: its active take's name, else its
// media's name without folder and extension.
std::wstring Event_GetCdTrackName(const QZEVENT* event);

// A file's name without its folder and extension, as CD tracks take it.
std::wstring CdTrack_NameOfFile(std::wstring path);
// Appends a CD track region to the layout list.
HRESULT CDLayout_AppendTrack(tQZLIST* list, int64_t position, int64_t length, const std::wstring& name);

// QZ_E_CANCELLED when the user keeps the existing layout.
HRESULT CDLayout_CreateFromEvents(HWND owner, QZPROJECT* project);
HRESULT CDLayout_CreateFromMarkers(QZPROJECT* project);
