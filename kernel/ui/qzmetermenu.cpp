/*
 * Builds a popup menu that reflects a meter's range, floor and options at the time of the call,
 * and hands it to the caller, who has to destroy it. The state is read with messages, and the item
 * ids are the commands that MeterInst_Message carries out when they come back as WM_COMMAND.
 */
#include "kernel/ui/qzmetermenu.h"

#include "kernel/text/qzlang.h"
#include "kernel/ui/qzmeter.h"

namespace {

// The menu's strings share the ids of its commands.
constexpr UINT kIdsMeterRangeFirst = CMD_METER_FLOOR_FIRST;
constexpr UINT kIdsMeterShowLabels = CMD_METER_SHOW_LABELS;
constexpr UINT kIdsMeterResetClip = CMD_METER_RESET_CLIP;
constexpr UINT kIdsMeterHoldPeaks = CMD_METER_HOLD_PEAKS;
constexpr UINT kIdsMeterHoldValleys = CMD_METER_HOLD_VALLEYS;
constexpr UINT kMeterMenuFloorCount = sizeof kMeterMenuFloors / sizeof kMeterMenuFloors[0];

}  // namespace

HMENU MeterInst_CreateMenu(const QzMeter* meter) {
  if (!meter) return nullptr;
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  // The messages take a non-const meter, but the three queries sent here only read it.
  auto* m = const_cast<QzMeter*>(meter);
  const int32_t range = static_cast<int32_t>(MeterInst_Message(m, kMeterGetRange, 0, 0));
  const int32_t floor = static_cast<int32_t>(MeterInst_Message(m, kMeterGetFloor, 0, 0));
  const uint32_t style = static_cast<uint32_t>(MeterInst_Message(m, kMeterGetOptions, 0, 0));
  AppendMenuW(menu, MF_STRING, kMeterCmdResetClip, QzGetString(nullptr, kIdsMeterResetClip));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  for (UINT i = 0; i < kMeterMenuFloorCount; ++i) {
    const int32_t value = kMeterMenuFloors[i];
    // Floors above the range would be refused as commands. Ids follow the table index, so leaving
    // some out does not shift the others.
    if (value > range) continue;
    const UINT id = kMeterCmdFloorFirst + i;
    AppendMenuW(menu, MF_STRING, id, QzGetString(nullptr, kIdsMeterRangeFirst + i));
    // The quotient is 1 for an entry above half the range, which stands for the full range: with
    // range 32768 the entry 32768 is marked for floor 0 as well.
    const bool marked = range / value == 1 ? (floor == 0 || floor == range) : value == floor;
    if (marked) CheckMenuRadioItem(menu, id, id, id, MF_BYCOMMAND);
  }
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  const struct {
    UINT id, text;
    uint32_t bit;
  } toggles[] = {{kMeterCmdShowLabels, kIdsMeterShowLabels, kMeterShowLabels},
                 {kMeterCmdHoldPeaks, kIdsMeterHoldPeaks, kMeterHoldPeaks},
                 {kMeterCmdHoldValleys, kIdsMeterHoldValleys, kMeterHoldValleys}};
  for (const auto& t : toggles)
    AppendMenuW(menu, MF_STRING | ((style & t.bit) ? MF_CHECKED : 0), t.id, QzGetString(nullptr, t.text));
  return menu;
}
