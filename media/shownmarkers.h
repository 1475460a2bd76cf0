// The markers of a media that a window of the program shows in place of its
// file's: the Trimmer keeps the markers of the media it shows in memory until
// they are saved, and what the program reads of that media's markers (region
// names, the markers drawn on its events) takes them from there. The preview
// installs the service at start-up; without one the file's markers are read.
#pragma once

#include <windows.h>

struct QZMEDIA;
struct MediaMarkerList;

struct IMediaShownMarkers {
  // TRUE with `list` filled (sorted by position) when the media's markers are
  // the ones a window shows, read on that window's thread; FALSE otherwise.
  virtual BOOL ShownMarkersOf(const QZMEDIA* media, MediaMarkerList* list) = 0;

 protected:
  ~IMediaShownMarkers() = default;
};

void MediaServices_SetShownMarkers(IMediaShownMarkers* service);
// FALSE without a service.
BOOL MediaShownMarkers_Read(const QZMEDIA* media, MediaMarkerList* list);
