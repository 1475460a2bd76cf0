// The exact frame rate and pixel aspect ratio a typed or stored value stands
// for: a rate within 0.005 frames a second of a standard one (the film, PAL
// and NTSC rates, their halves and doubles) is that rate exactly, so that a
// project kept at 29.97 renders and times its frames at 30000/1001 as its
// files and peers read them; a pixel aspect within 0.0001 of a preset's
// (0.9091 for 10/11) is that ratio exactly.
#pragma once

// `rate` itself when no standard rate is that close (and for 0 or below).
double QzVideo_ApproxFrameRateToExact(double rate);
// `aspect` itself when no standard ratio is that close (and for 0 or below).
double QzVideo_ApproxPixelAspectToExact(double aspect);
