// The envelope view services of the main timeline: what envelope lists need
// to repaint themselves in the timeline window.
#pragma once

#include <windows.h>

#include "model/services/timelineview.h"

// The main timeline's services, or null while there is no main timeline.
EnvelopeViewServices* EnvelopeView_GetMainServices();
