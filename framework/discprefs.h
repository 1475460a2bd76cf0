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
};
