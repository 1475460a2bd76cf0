// The disc dialogs' remembered recorder and the drive library's options, as
// the CD Settings page of the Preferences edits them.
#pragma once

#include <cstdint>

constexpr int kRecorderIdChars = 80;

struct AppDiscPrefs {
  // The recorder chosen last (metrics 10490 to 10495): three identification
  // texts, then three device-address numbers, -1 unset.
  wchar_t recorderVendor[kRecorderIdChars] = {};   // metric 10490
  wchar_t recorderProduct[kRecorderIdChars] = {};  // metric 10491
  wchar_t recorderDevice[kRecorderIdChars] = {};   // metric 10492: the device's name or path
  int32_t recorderAddress[3] = {-1, -1, -1};       // metrics 10493 to 10495
  int32_t strictRedBook = 1;       // metric 10698: disc-at-once burns verify the layout against the Red Book
  int32_t wideScsiDevices = 0;     // metric 10699: the drive search includes wide SCSI devices
  int32_t noDriveDatabase = 0;     // metric 10700: capabilities are asked of the drives at start
  int32_t sptiRedirection = 0;     // metric 10564
  int32_t legacyDiscDrivers = 1;   // metric 11199: the DVD and Blu-ray burns use the drive library's dialogs
  int32_t pathAutoComplete = 0;    // metric 10871: path edits of the CD dialogs complete as typed
  int32_t trackGapFrames = 150;    // metric 10600: the gap before a file added as a CD track, in CD frames
  // The burn mode the audio CD burn dialogs open with, as the last burn left
  // it: a test write, and with it a burn once the test passed.
  int32_t trackAtOnceTestWrite = 0;      // metric 10496
  int32_t trackAtOnceBurnAfterTest = 0;  // metric 10497
  int32_t discAtOnceTestWrite = 0;       // metric 10688
  int32_t discAtOnceBurnAfterTest = 0;   // metric 10689
  // CD extraction: the drive last read from (metrics 10500 to 10505, as the
  // recorder above), the values the extraction dialog takes and gives back,
  // and the extraction's switches.
  wchar_t extractVendor[kRecorderIdChars] = {};   // metric 10500
  wchar_t extractProduct[kRecorderIdChars] = {};  // metric 10501
  wchar_t extractDevice[kRecorderIdChars] = {};   // metric 10502: the drive's name or path
  int32_t extractAddress[3] = {-1, -1, -1};       // metrics 10503 to 10505
  int32_t extractSpeed = 65535;    // metric 10499: the read speed, 65535 the fastest
  int32_t extractValue10506 = 0;   // metric 10506
  int32_t extractValue10507 = 0;   // metric 10507
  int32_t extractReadMode = 3;     // metric 10508
  int32_t extractNoFileDialog = 0;  // metric 10509: extracted tracks take their automatic names without a save dialog
  int32_t extractWriteRegions = 0;  // "CD Write regions when extracting", metric 10844
  int32_t cdDatabaseTestSubmit = 0;  // "GraceNote Test Submit Mode", metric 10932
};
