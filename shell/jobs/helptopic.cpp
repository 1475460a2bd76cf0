#include "shell/jobs/helptopic.h"

#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "shell/jobs/statusbar.h"

namespace {

enum : UINT { IDS_HELP_TOPIC_SHOWN = 45300 };

HelpRequest g_last{};

}  // namespace

void QzHelp_ContextHelp(int, HWND, int topic, int context, int) {
  ++g_last.count;
  g_last.topic = topic;
  g_last.context = context;
  const wchar_t* format = QzGetString(nullptr, IDS_HELP_TOPIC_SHOWN);
  wchar_t text[128];
  QzCchPrintF(text, 128, 0, format && format[0] ? format : L"Help topic $d", topic);
  StatusBar_SetText(text);
}

HelpRequest QzHelp_LastRequest() { return g_last; }
