// The Make Movie wizard's, Render As's and the data CD's remembered choices.
#pragma once

#include <cstdint>

struct AppMakeMoviePrefs {
  int32_t lastTarget = 7;               // "Make Movie Target Default", metric 10541: the last kind (7: a file)
  int32_t loopRegionOnly = 1;           // metric 10449: render the loop region only
  int32_t stretchToFrame = 0;           // metric 10469: stretch the video to the output frame
  int32_t saveMarkers = 1;              // "Save Markers", metric 10381: the project's markers in the rendered file
  int32_t saveProjectData = 0;          // "Save Project Data in Renders", metric 10820: the project kept in the file
  int32_t lastFormatIndex = -1;         // metric 10431: the file-format class rendered last
  wchar_t lastExtension[6] = {};        // metric 10254: the extension of the file rendered last
  wchar_t discStreamFolder[260] = {};   // metric 10253: the folder of the last disc stream render
  wchar_t playerInstaller[260] = {};    // "Make Movie Player Installer", metric 10540
  int32_t testWriteBeforeBurn = 0;      // "Test Write Before Burn", metric 10498
  uint32_t cdOptionBits = 0x6;          // metric 10878: 1 erase rewritable discs, 2 eject, 4 underrun protection
  int32_t cdWriteSpeed = 0;             // metric 10489: 0 the drive's fastest
};
