// One event of an edit list as both list readers parse it, and how it becomes
// a track event with its take in the project.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <unordered_set>

struct QZPROJECT;

struct EdlRow {
  int32_t track = 0;
  int32_t lineIndex = 0;   // the edit line a CMX row came from
  int32_t mediaType = 0;   // 2 audio, 3 video, 0 neither
  std::wstring reel;       // CMX rows only
  std::wstring fileName;
  std::wstring transition; // CMX transition code ("C", "D", "K", ...)
  std::wstring effectName;
  int64_t transitionLength = 0;
  int64_t start = 0, length = 0;
  int64_t streamStart = 0, streamLength = 0;
  int64_t fadeIn = 0, fadeOut = 0;
  int32_t stream = 0;
  double sustainGain = 1.0, gainIn = 0.0, gainOut = 0.0;
  int32_t curveIn = 0, curveOut = 0, curveInR = 0, curveOutR = 0;
  double playRate = 1.0;
  int32_t layer = 0, color = -1;
  int32_t locked = 0, normalized = 0, stretchMethod = 0, lockPitch = 0;
  double pitch = 0.0;
  int32_t looped = 0, onRuler = 0, fadeFlag = 0;
  uint16_t firstChannel = 0, channels = 0;
};

// The undo step of an edit-list import.
constexpr int kUndoOpEdlImport = 1112;
// A row may ask for tracks up to this number; beyond it the row fails.
constexpr int32_t kEdlMaxTrackNumber = 999;
// A take's channel count when the row gives none.
constexpr uint16_t kEdlDefaultChannels = 2;

// Makes the row's event on the track of its type and number (video numbers
// count from 1, and 0 is the first video track too), appending tracks of that
// type as needed, each recorded for undo; the event gets its take unless the
// reel is black ("BL"). The caller holds the modify lock inside an open undo
// step. 1 when the event was made, 0 on failure (a row of neither type, a
// negative or too high track number, a length below zero, a failed allocation).
// `opened`, when given, holds the files this import has already tried to
// open: a file named again is taken as it stands, offline or not, rather than
// tried once more for every row that names it.
int EdlRow_AddToProject(QZPROJECT* project, const EdlRow& row, std::unordered_set<std::wstring>* opened = nullptr);

// Deletes every event of every track and of the video bus track that is not
// locked, recording the tracks first. Returns S_OK or the first failure.
HRESULT Edl_DeleteUnlockedEvents(QZPROJECT* project);

// The file name of a path without its folder (the undo step's text).
std::wstring Edl_FileNameOf(const wchar_t* path);
