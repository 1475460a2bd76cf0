// Track headers: the layout of one header's controls in its row, painting,
// and the part of a header under a point.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/view/paint/trackcolours.h"
#include "timeline/headers/tracklist.h"

struct QZTRACK;

// The colours the number boxes show, by the track's colour index.
COLORREF TrackHeader_TrackColour(int32_t colourIndex);
// The fill of a header's body (and of its meters' background): the face
// colour, tinted towards the highlight colour while the track is selected.
COLORREF TrackHeader_BodyColour(bool selected);

// The name of the track's automation mode ("Off", "Read", "Touch", "Latch",
// "Write" for another write mode); answers its length, 0 for an unknown mode.
int TrackHeader_AutomationModeText(const QZTRACK* track, wchar_t* text, int capacity);

// Lays out the header of `track` in `row` (strip coordinates), `indent`
// pixels right of the list's left edge (a group's bracket column).
void TrackHeader_Layout(const TrackListState* state, QZTRACK* track, const RECT* row, HeaderLayout* out,
                        int indent = 0);
// Lays out the group header row `row` of the group the header's track heads,
// and the bracket column of a grouped track (`grouped`).
void TrackHeader_LayoutGroupRow(const TrackListState* state, const RECT* row, bool grouped, HeaderLayout* out);
// Paints one header; `focus` draws the focus frame.
void TrackHeader_Paint(HDC dc, const TrackListState* state, const HeaderLayout* header, int index, bool focus,
                       HFONT font);
// The connector of a compositing parent, over its children's headers.
void TrackHeader_PaintConnector(HDC dc, const HeaderLayout* header);
// The part of the header under the point: a button, slider, label or box, else kPartHeader.
uint32_t TrackHeader_PartAt(const HeaderLayout* header, int x, int y);
// The height of one keyframe lane in the header's lane area (0: not shown),
// and the lane under y, -1 for none (below the last lane).
int TrackHeader_KeyframeLaneHeight(const HeaderLayout* header);
int TrackHeader_KeyframeLaneAt(const HeaderLayout* header, int y);
// The slider of a slider part, null for other parts.
const HeaderSlider* TrackHeader_SliderOf(const HeaderLayout* header, uint32_t part);
// Slider position <-> x inside the slider's rectangle, exact at the ends.
int32_t HeaderSlider_ValueAtX(const HeaderSlider* slider, int x);
int HeaderSlider_XOfValue(const HeaderSlider* slider, int32_t value);
// The control's current position in slider units.
int32_t HeaderSlider_Value(const HeaderSlider* slider, const QZTRACK* track);
// The skin's thumb images of the header sliders (the automation look, or the
// plain one); null while the skin has none.
HANDLE TrackHeader_ThumbImages(BOOL automation);
// Draws a kernel slider (a level fader or a trackbar) at the value, with the
// skin's thumb of the look, pressed while `held`: the drawing every header's
// sliders share (the bus rows' headers too).
void TrackHeader_DrawSliderAt(HDC dc, const RECT& rect, int32_t minimum, int32_t maximum, int32_t value, bool level,
                              bool automation, bool held);
// Draws a header button with its glyph text: lit in `onColour` while on,
// sunken while pressed, its glyph greyed while disabled.
void TrackHeader_DrawButton(HDC dc, const RECT& rect, const wchar_t* glyph, bool on, bool pressed, COLORREF onColour,
                            bool disabled = false);
// How an FX button tells its chain: none or an empty one, one with a plug-in
// at work (the marked glyph), or one whose every plug-in is bypassed (the
// glyph in the bypassed effects' colour).
enum class FxButtonLook { kEmpty, kActive, kBypassed };
void TrackHeader_DrawFxButton(HDC dc, const RECT& rect, FxButtonLook look, bool pressed);
// The range of a header slider showing the control.
void TrackHeader_SliderRange(int32_t control, const QZTRACK* track, int32_t* minimum, int32_t* maximum);
