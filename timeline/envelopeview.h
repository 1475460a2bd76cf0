// The envelope view services of the main timeline: what envelope lists need
// to repaint themselves in the timeline window.
#pragma once

#include <windows.h>

struct EnvelopeViewServices {
  HWND window;  // the timeline window the lists paint in
};

// The main timeline's services, or null while there is no main timeline.
EnvelopeViewServices* EnvelopeView_MainServices();
