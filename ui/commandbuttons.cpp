#include "ui/commandbuttons.h"

#include <iterator>
#include <vector>

#include "framework/application.h"
#include "kernel/text/qzlang.h"
#include "kernel/base/qzservice.h"

namespace {

enum Kind : BYTE { kButton, kCheck, kGroup, kDropDown, kCheckDropDown, kSep };

struct QZCOMMANDBUTTON {
  int command;
  int image;  // a separator's width
  Kind kind;
};

struct QZCOMMANDTIP {
  int command;
  UINT stringId;
};

const QZCOMMANDBUTTON kMainButtons[] = {
    {0, 0, kSep}, {32155, 0, kButton}, {32129, 178, kButton}, {32130, 1, kButton}, {32132, 2, kButton}, {32133, 3, kButton},
    {32134, 122, kButton}, {32141, 7, kButton}, {32159, 11, kDropDown}, {32160, 12, kDropDown}, {32162, 14, kButton}, {32163, 15, kButton},
    {32164, 16, kButton}, {32166, 17, kButton}, {32165, 19, kButton}, {32173, 20, kCheck}, {32174, 28, kCheck}, {0, 30, kSep},
    {32309, 29, kCheck}, {32178, 32, kGroup}, {32179, 33, kGroup}, {32180, 34, kGroup}, {32181, 35, kGroup}, {31001, 43, kButton},
    {31003, 44, kButton}, {31002, 45, kButton}, {31005, 46, kButton}, {31004, 47, kButton}, {31007, 48, kButton}, {31006, 49, kButton},
    {30102, 199, kButton}, {30106, 200, kButton}, {31008, 42, kButton}, {31010, 40, kButton}, {31015, 38, kCheck}, {32169, 21, kButton},
    {40100, 51, kCheck}, {40101, 52, kCheck}, {32680, 82, kCheck}, {32681, 80, kCheck}, {32683, 81, kCheck}, {32326, 27, kButton},
    {32651, 86, kCheck}, {32783, 96, kCheck}, {32176, 24, kCheck}, {32186, 26, kButton}, {32177, 113, kButton}, {32156, 55, kButton},
    {40047, 56, kButton}, {32698, 114, kButton}, {158, 209, kButton}, {32279, 208, kButton}, {32369, 105, kButton}, {32170, 22, kButton},
    {32302, 83, kCheck}, {32303, 84, kCheck}, {32862, 118, kButton}, {32619, 119, kButton}, {32305, 133, kButton}, {32863, 117, kButton},
    {32868, 170, kButton}, {32550, 134, kCheckDropDown}, {32314, 39, kCheck}, {32315, 54, kCheck}, {33037, 13, kCheck}, {33038, 18, kCheck},
    {33039, 31, kCheck}, {32620, 171, kButton}, {33213, 172, kButton}, {33271, 126, kButton}, {32310, 41, kCheck}, {32311, 50, kCheck},
    {32312, 6, kCheck}, {32861, 132, kButton}, {33227, 161, kButton}, {33228, 161, kButton}, {33093, 162, kButton}, {33241, 173, kButton},
    {32199, 176, kButton}, {33272, 179, kButton}, {33276, 177, kButton}, {32465, 192, kButton}, {32491, 193, kButton},
};
const QZCOMMANDBUTTON kStripButtons[] = {
    {32722, 99, kCheck}, {32723, 87, kButton}, {32724, 88, kButton}, {32725, 89, kButton}, {32726, 90, kButton}, {32727, 91, kButton},
    {32728, 92, kButton}, {32730, 65, kButton}, {33404, 202, kButton}, {32744, 94, kButton}, {32745, 93, kButton}, {32746, 95, kButton},
    {30001, 190, kButton}, {30002, 191, kButton}, {33051, 192, kButton}, {33052, 193, kButton}, {44707, 163, kButton}, {44740, 169, kButton},
    {32792, 112, kButton}, {32790, 112, kButton}, {33053, 189, kButton}, {33064, 159, kButton}, {33048, 160, kButton}, {32535, 69, kButton},
    {32545, 69, kButton}, {32613, 203, kButton}, {32536, 204, kButton}, {33412, 202, kButton}, {33299, 202, kButton}, {33421, 69, kButton},
    {32392, 210, kButton},
};
const QZCOMMANDBUTTON kScriptButtons[] = {
    {33118, 0x3000, kButton}, {32632, 0x3001, kButton}, {32631, 0x3002, kButton}, {32633, 0x3003, kDropDown}, {32634, 0x3004, kButton},
};
const QZCOMMANDBUTTON kExtraButtons[] = {
    {33118, 0x5000, kButton},
};
const QZCOMMANDTIP kTooltips[] = {
    {32129, 16642}, {32155, 17826}, {32130, 16643}, {32132, 16644}, {32133, 16645}, {32134, 16646}, {32135, 16647}, {32137, 16648},
    {32141, 16649}, {32143, 16650}, {32144, 16651}, {32159, 16652}, {32160, 16653}, {32161, 16654}, {32162, 16655}, {32163, 16656},
    {32164, 16657}, {32166, 16658}, {32175, 16659}, {32165, 16660}, {32174, 16661}, {32309, 16663}, {32310, 17862}, {32311, 17863},
    {32312, 17870}, {32176, 16662}, {32173, 16665}, {32177, 17438}, {32199, 17619}, {32178, 16666}, {32179, 16667}, {32180, 16668},
    {32181, 16669}, {32169, 16670}, {32170, 16671}, {32186, 17486}, {32369, 16707}, {32698, 16373}, {158, 159}, {32279, 16374},
    {32783, 17404}, {32632, 18175}, {32631, 18176}, {32630, 18177}, {32606, 18178}, {32607, 18179}, {32608, 18180}, {32609, 18181},
    {31001, 16673}, {31002, 16674}, {31003, 16675}, {31004, 16676}, {31005, 16677}, {31006, 16678}, {31007, 16679}, {30102, 33293},
    {30106, 33294}, {31008, 16680}, {31009, 16681}, {31010, 16682}, {31012, 16683}, {31015, 16684}, {32209, 16685}, {40100, 16686},
    {40101, 16687}, {40136, 16688}, {40137, 16689}, {40138, 16690}, {40139, 16691}, {40103, 16692}, {40104, 16693}, {40105, 16694},
    {40106, 16695}, {40162, 16696}, {40163, 16697}, {40194, 16728}, {40195, 16729}, {32680, 16698}, {32681, 16699}, {32683, 16700},
    {32302, 16701}, {32303, 16702}, {32651, 16706}, {32722, 17430}, {32723, 17374}, {32724, 17375}, {32725, 17376}, {32726, 17377},
    {32727, 17378}, {32728, 17379}, {32730, 16797}, {32744, 16713}, {32745, 16712}, {32746, 16714}, {32156, 33279}, {40047, 16969},
    {32862, 17649}, {32619, 17650}, {32305, 17656}, {32863, 17679}, {32550, 18083}, {32314, 17812}, {32315, 17828}, {33037, 17840},
    {33038, 17841}, {33039, 17842}, {33087, 17996}, {32620, 17843}, {32861, 519}, {33227, 520}, {33228, 561}, {33093, 44700},
    {33272, 33273}, {33276, 33277}, {32868, 2252}, {33213, 2254}, {33271, 2387}, {33241, 2255}, {30001, 33295}, {30002, 33296},
    {33051, 33297}, {33052, 33298}, {33053, 16711}, {33064, 16480}, {33404, 33405}, {32465, 33297}, {32491, 33298}, {33412, 33405},
    {33299, 33405},
};

constexpr int kOpenInAudioEditor = 32326;
constexpr UINT kAudioEditorTips[3] = {16703, 16704, 16705};
constexpr int kMusicGenerator = 33093;
constexpr int kAlwaysRemoved[] = {32861, 33241, 33272, 33276, 33227};

BYTE StyleOf(Kind kind) {
  switch (kind) {
    case kCheck: return BTNS_CHECK | BTNS_AUTOSIZE;
    case kGroup: return BTNS_CHECKGROUP | BTNS_AUTOSIZE;
    case kDropDown: return BTNS_DROPDOWN | BTNS_AUTOSIZE;
    case kCheckDropDown: return BTNS_CHECK | BTNS_DROPDOWN | BTNS_AUTOSIZE;
    case kSep: return BTNS_SEP;
    default: return BTNS_BUTTON | BTNS_AUTOSIZE;
  }
}

struct Tables {
  std::vector<TBBUTTON> rows[4];
  Tables() { Build(); }
  void Build() {
    const QZCOMMANDBUTTON* sources[4] = {kMainButtons, kStripButtons, kScriptButtons, kExtraButtons};
    const size_t sizes[4] = {std::size(kMainButtons), std::size(kStripButtons), std::size(kScriptButtons),
                             std::size(kExtraButtons)};
    for (int t = 0; t < 4; ++t) {
      rows[t].clear();
      for (size_t i = 0; i < sizes[t]; ++i) {
        TBBUTTON b{};
        b.iBitmap = sources[t][i].image;
        b.idCommand = sources[t][i].command;
        b.fsState = TBSTATE_ENABLED;
        b.fsStyle = StyleOf(sources[t][i].kind);
        rows[t].push_back(b);
      }
    }
  }
};

Tables& TheTables() {
  static Tables tables;
  return tables;
}

// Without the scripting host no script command has an image or a name, and a
// stored one maps to nothing.
class QuietScripts final : public IScriptCommandSource {
 public:
  int ImageIndex(int) override { return 0; }
  const wchar_t* Name(int) override { return nullptr; }
  BOOL MapStoredId(int, int*) override { return FALSE; }
};
QzService<IScriptCommandSource, QuietScripts> g_scripts;
int g_audioEditorKind = 0;
int g_stripBases[kCommandStripCount + 1] = {};

bool IsScriptCommand(int command) { return command >= kFirstScriptCommand && command <= kLastScriptCommand; }

HQZLANG Language() { return g_pQzApp && g_pQzApp->Language() ? g_pQzApp->Language() : QzLang_GetCurrent(); }

}  // namespace

const TBBUTTON* Command_FindButton(int command) {
  if (IsScriptCommand(command)) {
    static TBBUTTON scriptButton;
    const int image = g_scripts->ImageIndex(command);
    if (image <= 0) return nullptr;
    scriptButton = TBBUTTON{};
    scriptButton.iBitmap = image;
    scriptButton.idCommand = command;
    scriptButton.fsState = TBSTATE_ENABLED;
    scriptButton.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE;
    return &scriptButton;
  }
  if (command == 0) return nullptr;
  for (const auto& table : TheTables().rows)
    for (const TBBUTTON& b : table)
      if (b.idCommand == command && !(b.fsStyle & BTNS_SEP)) return &b;
  return nullptr;
}

int Command_GetImageIndex(int command) {
  if (command == 0) return -1;
  if (IsScriptCommand(command)) {
    const int image = g_scripts->ImageIndex(command);
    const int base = g_stripBases[kCommandStripCount];
    return base > 0 && image >= base ? image : -1;
  }
  const TBBUTTON* button = Command_FindButton(command);
  return button ? button->iBitmap : -1;
}

const wchar_t* Command_GetTooltipText(int command) {
  if (command == 0) return nullptr;
  if (command == kOpenInAudioEditor) {
    const int kind = g_audioEditorKind >= 0 && g_audioEditorKind < 3 ? g_audioEditorKind : 0;
    return QzGetString(Language(), kAudioEditorTips[kind]);
  }
  if (IsScriptCommand(command)) {
    const wchar_t* name = g_scripts->Name(command);
    return name ? name : L"";
  }
  for (const QZCOMMANDTIP& tip : kTooltips)
    if (tip.command == command) return tip.stringId ? QzGetString(Language(), tip.stringId) : L"";
  return L"";
}

void MainToolbar_FixButtonTables(const int bases[kCommandStripCount + 1], BOOL musicGeneratorAvailable) {
  for (int s = 0; s <= kCommandStripCount; ++s) g_stripBases[s] = bases ? bases[s] : 0;
  for (auto& table : TheTables().rows) {
    for (TBBUTTON& b : table) {
      if (b.fsStyle & BTNS_SEP) continue;
      for (int strip = kCommandStripCount; strip >= 1; --strip) {
        if (b.iBitmap < strip * kCommandStripUnit) continue;
        if (g_stripBases[strip]) b.iBitmap = g_stripBases[strip] + (b.iBitmap - strip * kCommandStripUnit);
        break;
      }
      bool removed = !musicGeneratorAvailable && b.idCommand == kMusicGenerator;
      for (int command : kAlwaysRemoved) removed = removed || b.idCommand == command;
      if (removed) b = TBBUTTON{};
    }
  }
}

void CommandButtons_Reset() {
  TheTables().Build();
  for (int& base : g_stripBases) base = 0;
}

void CommandButtons_InstallScriptSource(IScriptCommandSource* source) { g_scripts.Install(source); }

void CommandButtons_SetAudioEditorKind(int kind) { g_audioEditorKind = kind; }

IScriptCommandSource& CommandButtons_ScriptSource() { return g_scripts.Get(); }

const TBBUTTON* CommandButtons_MainTableEntry(int index) {
  const std::vector<TBBUTTON>& main = TheTables().rows[0];
  return index >= 0 && static_cast<size_t>(index) < main.size() ? &main[static_cast<size_t>(index)] : nullptr;
}
