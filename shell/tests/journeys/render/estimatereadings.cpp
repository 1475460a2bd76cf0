/*
 * Polls a running render's progress window into a list of distinct readings, then turns two of
 * them into bounds on the whole render's time. ReadTheProgressWindow gathers the list through
 * EstimateSeconds, whose -1 marks a time to skip. EstimatePaceTotal works on the readings alone,
 * without the window.
 */
#include "shell/tests/journeys/render/estimatereadings.h"

#include <cwchar>

#include "shell/files/render/renderprogressdialog.h"
#include "shell/jobs/donebar.h"

namespace journey {

EstimateBounds EstimatePaceTotal(const EstimateReading& first, const EstimateReading& last) {
  const double p1 = double(first.position) / 100.0, p = double(last.position) / 100.0;
  // Needs last.position above first.position, or this divides by zero. Readings of 10% at 5 s and
  // 50% at 25 s give k = 2.25 and bounds of 48.75 and 52.25 s. As 1 - k is not positive, the low
  // bound takes the first time's upper end.
  const double k = (1.0 - p1) / (p - p1);  // at least 1: the start weighs 1 - k
  // total = e1 (1 - k) + e k, e1 in [E1, E1 + 1) and e in [E, E + 1).
  return {(first.elapsed + 1.0) * (1.0 - k) + last.elapsed * k, first.elapsed * (1.0 - k) + (last.elapsed + 1.0) * k};
}

int EstimateSeconds(const std::wstring& text) {
  unsigned hours = 0, minutes = 0, seconds = 0;
  wchar_t rest = 0;
  // The fourth conversion catches trailing text: "0:01:05" converts three fields and gives 65,
  // "0:01:055" converts four and gives -1.
  if (swscanf(text.c_str(), L"%u:%2u:%2u%lc", &hours, &minutes, &seconds, &rest) != 3 || minutes > 59 || seconds > 59)
    return -1;
  return int(hours * 3600 + minutes * 60 + seconds);
}

bool ReadTheProgressWindow(RunningProgram& program, const std::wstring& rendered, HWND dialog, DWORD waitMs,
                           std::vector<EstimateReading>* readings) {
  return program.WaitUntil(
      [&] {
        if (FileExists(rendered) && !FileExists(rendered + L".rendering~")) return true;
        HWND box = program.OpenBox();
        if (!box || box == dialog || WindowText(box) != L"Render As" || !GetDlgItem(box, IDCANCEL) ||
            WindowText(GetDlgItem(box, IDCANCEL)) != L"Cancel")
          return false;
        auto read = [box] {
          return EstimateReading{SendMessageW(GetDlgItem(box, kRenderDialogDoneBar), DONEBAR_GETPOS, 0, 0),
                                 EstimateSeconds(WindowText(GetDlgItem(box, kRenderDialogElapsed))),
                                 EstimateSeconds(WindowText(GetDlgItem(box, kRenderDialogRemaining)))};
        };
        const EstimateReading r = read(), again = read();
        if (r.elapsed < 0 || r.left < 0 || r.position != again.position || r.elapsed != again.elapsed ||
            r.left != again.left)
          return false;
        // Polls outnumber updates, so a reading equal to the last one stored is dropped.
        if (readings->empty() || readings->back().position != r.position || readings->back().elapsed != r.elapsed ||
            readings->back().left != r.left)
          readings->push_back(r);
        // Storing a reading never ends the wait; only the finished file does.
        return false;
      },
      waitMs);
}

std::string DescribeReadings(const std::vector<EstimateReading>& readings) {
  std::string text;
  for (const EstimateReading& r : readings)
    text += " " + std::to_string(r.position) + "%:" + std::to_string(r.elapsed) + "+" + std::to_string(r.left);
  return text;
}

}  // namespace journey
