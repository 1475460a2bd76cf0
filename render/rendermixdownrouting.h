// The mixer host's mixdown routing around a render pass that mixes: the
// pass's buses routed into the mixdown (its bus mask: every bus that feeds
// the mix for a file of one stream, else the buses whose streams it holds), the
// mixdown opened in the request's sound format over the request's range,
// the live graph down while the pass runs and brought back after it.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;
struct RenderRequest;
struct RenderPass;

// Whether the routing was begun (End undoes it). Without a kernel mixer
// (E_UNEXPECTED from the host) there is nothing to route: the mixdown
// streams mix by themselves, and the pass goes on unrouted. A nested
// project's own render runs inside the routing of the render that reads it
// and begins none of its own.
struct RenderMixdownRouting {
  QZPROJECT* project;
  int32_t mask;
  bool begun;
};

// S_OK with the routing begun or not needed; any other failure of the host
// ends the pass before its file is made (the host has undone its part).
HRESULT RenderMixdown_Begin(QZPROJECT* project, const RenderRequest* request, const RenderPass* pass,
                            RenderMixdownRouting* routing);
// The routing ended and the live graph brought back; its failure.
HRESULT RenderMixdown_End(RenderMixdownRouting* routing);
