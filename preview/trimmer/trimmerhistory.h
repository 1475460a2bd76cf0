// The trimmer's history: every media the trimmer showed while working on a
// project, kept in the project's own list (newest first) and shown in the
// pane's combo box (item 0 the entry-less item, item k entry k - 1). Picking
// an entry reloads its media with the streams, view and selection it had.
// GUI thread only for changes; every access holds the list's lock.
#pragma once

#include <windows.h>

struct QZPROJECT;
struct QZMEDIA;
struct TrimmerPane;
struct TrimmerHistoryEntry;
struct TrackViewContext;
struct tQZLIST;

enum : UINT { kIdsTrimmerHistoryNone = 16709 };

// 0 added (index 0), 1 the path is present already (its index), E_FAIL
// off the GUI thread or without a list (index -1).
HRESULT TrimmerHistory_Add(QZPROJECT* project, QZMEDIA* media, const wchar_t* path, int* index);
TrimmerHistoryEntry* TrimmerHistory_Find(QZPROJECT* project, const wchar_t* path);
int TrimmerHistory_Count(QZPROJECT* project);
TrimmerHistoryEntry* TrimmerHistory_At(QZPROJECT* project, int index);
// Empties the combo to its entry-less item; that item's index, or -1 without a combo.
int TrimmerHistory_InitCombo(HWND combo);
void TrimmerHistory_FillCombo(QZPROJECT* project, HWND combo, int select);
void TrimmerHistory_SelectItem(TrimmerPane* pane, int index);
void TrimmerHistory_MoveToFront(int index, TrimmerPane* pane);
void TrimmerHistory_Step(TrimmerPane* pane, bool forward);
void TrimmerHistory_Remove(TrimmerPane* pane, bool currentOnly);
void TrimmerHistory_Sort(TrimmerPane* pane, bool ascending);
void TrimmerHistory_Refill(TrimmerPane* pane);
// A project became current: its history keeps the entries its file stored
// and gains every media of the project not in it yet; the combo shows it.
void TrimmerHistory_RebuildForProject(QZPROJECT* project);
void Project_ClearTrimmerHistory(QZPROJECT* project);
// A history list as projects hold it, and its destruction with its entries.
HRESULT TrimmerHistory_CreateList(tQZLIST** list);
void TrimmerHistory_DestroyList(tQZLIST* list);
// The combo's notifications (CBN_*).
void TrimmerHistory_OnComboNotify(TrimmerPane* pane, UINT code);
// The item text of an entry (display name, or name first then folder by preference).
void TrimmerHistory_ItemText(const TrimmerHistoryEntry* entry, wchar_t* text, int capacity);
