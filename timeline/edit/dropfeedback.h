// The feedback of media dragged over the main timeline: one outline per
// placed item (or per row its items share), drawn by inverting the strip's
// pixels so that drawing it again takes it away. Each drag step erases the
// last outlines and draws the new ones; a repaint of the event area draws
// the shown ones again over the fresh pixels.
#pragma once

#include <windows.h>

#include <cstdint>

struct DropPlan;
struct MainTimeline;

// Outline kinds of a drop item.
constexpr int32_t kDropOutlineNone = 0;
constexpr int32_t kDropOutlineSolid = 1;
// Two outlines, the second moved right and down: several items that become
// one event's takes, or one new track.
constexpr int32_t kDropOutlineStacked = 2;

// The outlines' thickness in pixels.
constexpr int kDropOutlineThickness = 2;
// How far the second outline of a stacked one is moved right and down.
constexpr int kDropStackOffset = 5;
// A placed item's outline sits this far inside its row (top and bottom).
constexpr int kDropRowInsetTop = 3;
constexpr int kDropRowInsetBottom = 4;

// Gives each item of the plan, as its last layout left it, its outline kind
// and rectangle (strip client pixels).
void DropPlan_LayoutFeedback(MainTimeline* timeline, DropPlan* plan);
// Erases the outlines shown, then shows the items' outlines; `dc` null draws
// on the strip window, clipped to the event area.
void DropPlan_DrawFeedback(MainTimeline* timeline, DropPlan* plan, HDC dc);
// Takes the shown outlines away (a view scrolled since they were drawn
// repaints the event area instead).
void DropPlan_EraseFeedback(MainTimeline* timeline, DropPlan* plan, HDC dc);
// Draws the shown outlines again, their marks kept: the event area's paint
// calls it after painting over them.
void DropPlan_RedrawFeedback(MainTimeline* timeline, const DropPlan* plan, HDC dc);
// Inverts one outline of a kind on the rectangle.
void DropOutline_Draw(HDC dc, const RECT& rect, int32_t kind);
