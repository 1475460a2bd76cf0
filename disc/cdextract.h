// CD extraction: File > Extract Audio from CD rips the tracks the user picks
// in the drive library's dialog into WAV files and adds them to the
// project's media; a CD track file (".cda") opened from the open list is
// ripped the same way and its WAV opened in its place. The files go into the
// project's CD extraction folder under the library's automatic names, each
// through the save dialog unless Preferences say otherwise (10509).
#pragma once

#include <windows.h>

struct QZPROJECT;
struct QzDaexItem;

// The project's folder for extracted tracks.
constexpr int kFolderKindCdExtract = 9;

HRESULT AudioCd_ExtractTracks(HWND owner, QZPROJECT* project);
// `path` (MAX_PATH characters) names a CD track file; on success it holds
// the extracted WAV's path. QZ_E_DISC_NOTTRACKFILE for a path not ending in
// ".cda"; else the library's result or a cancel (0x8004E00C).
HRESULT AudioCd_ExtractCdaFile(HWND owner, QZPROJECT* project, wchar_t* path, int size);
// The path one item's WAV is written to: the library's automatic name in the
// extraction folder, then the save dialog unless it is suppressed.
HRESULT AudioCd_NameTrackFile(HWND owner, QZPROJECT* project, const QzDaexItem* item, wchar_t* path, int size);
// The save dialog over the proposed path: the name chosen always ends in
// ".wav"; an existing file is replaced only when the user says so (it is
// deleted then); the chosen folder becomes the project's extraction folder.
HRESULT AudioCd_AskTrackFile(HWND owner, QZPROJECT* project, wchar_t* path, int size);
HRESULT AudioCd_RipItem(HWND owner, const QzDaexItem* item, const wchar_t* path);
// Gives the chosen name the ".wav" extension in place of any other (in place).
void AudioCd_ForceWavExtension(wchar_t* path, int size);
