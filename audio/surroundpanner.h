// What the project model asks of the surround panner window.
#pragma once

struct QZTRACK;

// Makes the surround panner window let go of the track when it shows it.
struct ISurroundPannerWindow {
  virtual void ReleaseTrack(QZTRACK* track) = 0;

 protected:
  ~ISurroundPannerWindow() = default;
};
// Installs the window's side (null takes it back; start-up installs it) and
// gets the one it replaces; without one there is no window to tell.
ISurroundPannerWindow* SurroundPanner_InstallWindow(ISurroundPannerWindow* window);
void SurroundPannerWindow_ReleaseTrack(QZTRACK* track);
