// The main menu as the frame sets it (its resource, prepared) item by item
// against the table of where each command belongs: every item is in the table
// at the popup it is in,
// every popup is recognised as the popup it stands for, and the commands the
// table leaves out say why. Split in the Edit menu as the user meets it.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "kernel/base/qzlist.h"
#include "kernel/ui/qzexplorerctl.h"
#include "mediapool/explorer/explorerdrop.h"
#include "mediapool/explorer/explorermenuhelp.h"
#include "mediapool/explorer/explorermenuitems.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"
#include "shell/dispatch/commandtable.h"
#include "shell/frame/mainmenuprep.h"
#include "shell/frame/menuhelp.h"
#include "shell/frame/menustate.h"
#include "shell/jobs/busyoverlay.h"
#include "shell/jobs/statusbar.h"
#include "shell/tests/framefixture.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewselection.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace {

// Timeline positions and lengths here count 10,000,000 units to a second, so one unit is 100
// nanoseconds and 3 * kSecond is the three-second mark.
constexpr int64_t kSecond = 10000000;

// Why a command is not where the table's popup says.
const char kNotBuilt[] = "its subsystem is not built: the item would stay grayed";
const char kNotOffered[] = "the timeline carries it out; the menu does not offer it yet";
const char kDynamic[] = "its items are made when the popup opens";
const char kOnRuler[] = "the formats are on the time ruler's own menu";
const char kPrepared[] = "the menu's preparation takes it out: nothing is built behind it";

// One command and the popup it belongs to. Popup paths are plain menu texts joined with ">",
// spelled exactly as Walk builds them, such as "File>Import"; a different spelling or a stray
// mnemonic mark makes the comparison fail.
struct Row {
  const wchar_t* popup;       // where the command belongs
  UINT id;
  const wchar_t* inResource;  // where the resource holds it; null: left out
  // Must be non-empty whenever inResource is null or differs from popup. The table test checks
  // this and also prints the reason when a left-out command turns up in the menu after all.
  const char* why;            // for a row not at its own popup
};

// Names the same popup twice, which is how the test tells a command in its own place from a
// displaced one; no reason is needed then.
#define IN(popup, id) {popup, id, popup, nullptr}
// A null inResource means the command must not be in the prepared menu at all: finding it there is
// a failure, just as missing an IN command is.
#define OUT(popup, id, why) {popup, id, nullptr, why}
#define ELSEWHERE(popup, id, where, why) {popup, id, where, why}

// The order of the rows has no effect, since the test looks them up by id, but an id may have only
// one row. A command added to the menu resource needs a row here, and one that starts to be
// offered has to change from OUT to IN in the same step.
const Row kRows[] = {
    IN(L"File", 32129), IN(L"File", 32130), IN(L"File", 32131), IN(L"File", 32132), IN(L"File", 32133),
    IN(L"File", 32134), IN(L"File", 33420), IN(L"File", 32861), IN(L"File", 33241), IN(L"File", 32186),
    IN(L"File", 32619), IN(L"File", 32862), IN(L"File", 40047), IN(L"File", 32156), OUT(L"File", 32157, kPrepared),
    IN(L"File", 32141), IN(L"File", 32142), IN(L"File", 32945),
    IN(L"File>Import", 32863), IN(L"File>Import", 32864), IN(L"File>Import", 32865), IN(L"File>Import", 32947),
    OUT(L"File>Import", 32868, kNotBuilt),

    IN(L"Edit", 32159), IN(L"Edit", 32160), IN(L"Edit", 32193), IN(L"Edit", 32194), IN(L"Edit", 32162),
    IN(L"Edit", 32163), IN(L"Edit", 32164), IN(L"Edit", 32172), IN(L"Edit", 32187), IN(L"Edit", 32195),
    IN(L"Edit", 32166), IN(L"Edit", 32165), IN(L"Edit", 32357),
    IN(L"Edit>Select", 32167), OUT(L"Edit>Select", 32337, kNotOffered), OUT(L"Edit>Select", 32338, kNotOffered),
    IN(L"Edit>Editing Tool", 32178), IN(L"Edit>Editing Tool", 32179), IN(L"Edit>Editing Tool", 32180),
    IN(L"Edit>Editing Tool", 32181),
    IN(L"Edit>Post-Edit Ripple", 32192), IN(L"Edit>Post-Edit Ripple", 32191), IN(L"Edit>Post-Edit Ripple", 32190),
    OUT(L"Edit>Take", 32360, kNotOffered), OUT(L"Edit>Take", 32361, kNotOffered), OUT(L"Edit>Take", 32362, kNotOffered),
    OUT(L"Edit>Take", 32363, kNotOffered), OUT(L"Edit>Take", 32364, kNotOffered),
    OUT(L"Edit>Switches", 32346, kNotOffered), OUT(L"Edit>Switches", 32349, kNotOffered),
    OUT(L"Edit>Switches", 32339, kNotOffered), OUT(L"Edit>Switches", 32319, kNotOffered),
    OUT(L"Edit>Switches", 32500, kNotOffered), OUT(L"Edit>Switches", 32501, kNotOffered),
    OUT(L"Edit>Switches", 32502, kNotOffered), OUT(L"Edit>Switches", 32503, kNotOffered),
    OUT(L"Edit>Switches", 32506, kNotOffered),
    OUT(L"Edit>Group", 32322, kNotOffered), OUT(L"Edit>Group", 32323, kNotOffered), OUT(L"Edit>Group", 32320, kNotOffered),
    OUT(L"Edit>Group", 32321, kNotOffered), OUT(L"Edit>Group", 32324, kNotOffered), OUT(L"Edit>Group", 16462, kNotOffered),
    OUT(L"Edit>Channels", 32906, kNotOffered), OUT(L"Edit>Channels", 32907, kNotOffered),
    OUT(L"Edit>Channels", 32908, kNotOffered), OUT(L"Edit>Channels", 32909, kNotOffered),
    OUT(L"Edit>Channels", 32910, kNotOffered), OUT(L"Edit>Channels", 32911, kNotOffered),
    OUT(L"Edit>Channels", 32912, kNotOffered),
    OUT(L"Edit>Stream", 43900, kDynamic),
    OUT(L"Edit>Generated Music", 44707, kNotBuilt), OUT(L"Edit>Generated Music", 44735, kNotBuilt),

    IN(L"View", 32239), IN(L"View", 32954), IN(L"View", 32219), IN(L"View", 32220), IN(L"View", 32221),
    IN(L"View", 32222), IN(L"View", 32223), IN(L"View", 32224), IN(L"View", 32225), IN(L"View", 32226),
    IN(L"View", 32227), IN(L"View", 32228), IN(L"View", 32229), IN(L"View", 32230), IN(L"View", 32237),
    IN(L"View", 32216), IN(L"View", 32217), IN(L"View", 33007), IN(L"View", 33040), IN(L"View", 33089),
    IN(L"View", 33090), IN(L"View", 33091), IN(L"View", 33092), IN(L"View", 33087), IN(L"View", 33038),
    OUT(L"View", 32234, kNotBuilt), OUT(L"View", 32236, kNotBuilt), OUT(L"View", 32566, kNotBuilt),
    OUT(L"View", 32702, kNotBuilt),
    IN(L"View>Window Layouts", 33143), IN(L"View>Window Layouts", 33144), IN(L"View>Window Layouts", 33145),
    IN(L"View>Window Layouts", 33146), IN(L"View>Window Layouts", 33147), IN(L"View>Window Layouts", 44770),
    IN(L"View>Window Layouts", 44771), IN(L"View>Window Layouts", 32260), IN(L"View>Window Layouts", 32261),
    IN(L"View>Window Layouts", 32262), IN(L"View>Window Layouts", 32263), IN(L"View>Window Layouts", 32264),
    IN(L"View>Window Layouts", 32265), IN(L"View>Window Layouts", 32266), IN(L"View>Window Layouts", 32267),
    IN(L"View>Window Layouts", 32268), IN(L"View>Window Layouts", 32269),
    IN(L"View>Audio Envelopes", 40100), IN(L"View>Audio Envelopes", 40101), IN(L"View>Audio Envelopes", 40102),
    IN(L"View>Audio Envelopes", 40193),
    OUT(L"View>Video Envelopes", 40162, kNotOffered), OUT(L"View>Video Envelopes", 40163, kNotOffered),
    OUT(L"View>Video Envelopes", 40164, kNotOffered), OUT(L"View>Video Envelopes", 40165, kNotOffered),
    OUT(L"View>Video Envelopes", 40166, kNotOffered), OUT(L"View>Video Envelopes", 40190, kNotOffered),
    OUT(L"View>Video Envelopes", 40191, kNotOffered), OUT(L"View>Video Envelopes", 40192, kNotOffered),
    OUT(L"View>Video Envelopes", 40194, kNotOffered), OUT(L"View>Video Envelopes", 40195, kNotOffered),
    IN(L"View>Event Media Markers", 33039), IN(L"View>Event Media Markers", 33044),
    OUT(L"View>Preview Quality", 44720, kNotBuilt), OUT(L"View>Preview Quality", 44721, kNotBuilt),
    OUT(L"View>Preview Quality", 44722, kNotBuilt), OUT(L"View>Preview Quality", 44723, kNotBuilt),

    IN(L"Insert", 32169), IN(L"Insert", 32170), IN(L"Insert", 32698), IN(L"Insert", 32465), IN(L"Insert", 32491),
    IN(L"Insert", 32184), IN(L"Insert", 32368),
    OUT(L"Insert", 158, kNotBuilt), OUT(L"Insert", 32720, kNotOffered),
    OUT(L"Insert", 32369, kNotOffered), OUT(L"Insert", 32370, kNotOffered), OUT(L"Insert", 32628, kNotOffered),
    OUT(L"Insert", 32626, kNotOffered), OUT(L"Insert", 33093, kNotOffered),
    OUT(L"Insert>Audio Envelopes", 40200, kNotOffered), OUT(L"Insert>Audio Envelopes", 40201, kNotOffered),
    OUT(L"Insert>Audio Envelopes", 40202, kNotOffered),
    OUT(L"Insert>Video Envelopes", 40262, kNotOffered), OUT(L"Insert>Video Envelopes", 40263, kNotOffered),
    OUT(L"Insert>Video Envelopes", 40264, kNotOffered), OUT(L"Insert>Video Envelopes", 40265, kNotOffered),
    OUT(L"Insert>Video Envelopes", 40266, kNotOffered),

    IN(L"Tools", 32600), IN(L"Tools", 32601), IN(L"Tools", 32614), IN(L"Tools", 32185), IN(L"Tools", 32946),
IN(L"Tools>Scripting", 33119), IN(L"Tools>Scripting", 33121),
    OUT(L"Tools", 32616, kNotBuilt), OUT(L"Tools", 32615, kNotBuilt), OUT(L"Tools", 32677, kNotBuilt),
    OUT(L"Tools", 32639, kNotBuilt), OUT(L"Tools", 33122, kNotBuilt), OUT(L"Tools", 32279, kNotBuilt),
    OUT(L"Tools", 32278, kNotBuilt),
    OUT(L"Tools>Audio", 32326, kNotOffered), OUT(L"Tools>Audio", 32342, kNotOffered),
    OUT(L"Tools>Audio", 32341, kNotOffered), OUT(L"Tools>Audio", 33421, kNotOffered),
    OUT(L"Tools>Audio", 33080, kNotBuilt),
    OUT(L"Tools>Video", 32066, kNotOffered), IN(L"Tools>Video", 32536),
    IN(L"Tools>Video", 32535), IN(L"Tools>Video", 32545),
    OUT(L"Tools>Video", 33282, kNotOffered), IN(L"Tools>Video", 32610),
    IN(L"Tools>Video", 32612), IN(L"Tools>Video", 32611),
    IN(L"Tools>Burn Disc", 32622), IN(L"Tools>Burn Disc", 32620),
    OUT(L"Tools>Burn Disc", 32618, kNotBuilt), OUT(L"Tools>Burn Disc", 32621, kNotBuilt),
    OUT(L"Tools>Burn Disc", 33213, kNotBuilt), OUT(L"Tools>Burn Disc", 33271, kNotBuilt),
    IN(L"Tools>Burn Disc", 32623),
    IN(L"Tools>Multicamera", 33205), IN(L"Tools>Multicamera", 33206), IN(L"Tools>Multicamera", 33200),
    IN(L"Tools>Multicamera", 33187), IN(L"Tools>Multicamera", 33406), IN(L"Tools>Multicamera", 33209),
    IN(L"Tools>Multicamera", 33210), IN(L"Tools>Multicamera", 33211), IN(L"Tools>Multicamera", 33243),

    IN(L"Options", 32305), IN(L"Options", 32309), IN(L"Options", 32310), IN(L"Options", 32311),
    IN(L"Options", 32312), IN(L"Options", 32174), IN(L"Options", 32176), IN(L"Options", 32177),
    IN(L"Options", 32199), IN(L"Options", 32315), IN(L"Options", 32550), IN(L"Options", 32314),
    IN(L"Options", 32783), IN(L"Options", 31015), IN(L"Options", 33116), IN(L"Options", 32313), IN(L"Options", 32685), IN(L"Options", 32686),
    IN(L"Options>Grid Spacing", 32286), IN(L"Options>Grid Spacing", 32287), IN(L"Options>Grid Spacing", 32280),
    IN(L"Options>Grid Spacing", 32281), IN(L"Options>Grid Spacing", 32282), IN(L"Options>Grid Spacing", 32288),
    IN(L"Options>Grid Spacing", 32289), IN(L"Options>Grid Spacing", 32290), IN(L"Options>Grid Spacing", 32291),
    IN(L"Options>Grid Spacing", 32292), IN(L"Options>Grid Spacing", 32293), IN(L"Options>Grid Spacing", 32294),
    IN(L"Options>Grid Spacing", 32295), IN(L"Options>Grid Spacing", 32296),
    OUT(L"Options>Ruler Format", 44501, kOnRuler), OUT(L"Options>Ruler Format", 44502, kOnRuler),
    OUT(L"Options>Ruler Format", 44504, kOnRuler), OUT(L"Options>Ruler Format", 44506, kOnRuler),
    IN(L"Options>Timecode", 32681), IN(L"Options>Timecode", 32683), IN(L"Options>Timecode", 32680),

    IN(L"Help", 32650), IN(L"Help", 32661), IN(L"Help", 32651), IN(L"Help", 32673), IN(L"Help", 32674),
    IN(L"Help", 32659),
};

// Each popup of the resource and the popup it is recognised as when it opens.
const std::map<std::wstring, int> kPopupClasses = {
    {L"File", MENUCLASS_FILE}, {L"File>Import", 27}, {L"Edit", MENUCLASS_EDIT}, {L"Edit>Select", 26},
    {L"Edit>Editing Tool", MENUCLASS_EDITING_TOOL}, {L"Edit>Post-Edit Ripple", 25}, {L"View", MENUCLASS_VIEW},
    {L"View>Window Layouts", MENUCLASS_WINDOW_LAYOUTS}, {L"View>Audio Envelopes", MENUCLASS_AUDIO_ENVELOPES},
    {L"View>Event Media Markers", 28}, {L"Insert", MENUCLASS_INSERT}, {L"Tools", MENUCLASS_TOOLS}, {L"Tools>Video", 21}, {L"Tools>Burn Disc", 23}, {L"Tools>Multicamera", MENUCLASS_MULTICAMERA}, {L"Tools>Scripting", 38},
    {L"Options", MENUCLASS_OPTIONS}, {L"Options>Grid Spacing", MENUCLASS_GRID_SPACING},
    {L"Options>Timecode", MENUCLASS_TIMECODE}, {L"Help", MENUCLASS_HELP},
};

// Converts character by character with no code page, so only ASCII survives intact. It also feeds
// some of the equality checks below, so the texts compared through it should stay ASCII.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// A menu text as a path element: without its mnemonic marks and shortcut.
std::wstring Plain(const wchar_t* text) {
  std::wstring out;
  // Stops at the tab that starts the shortcut, so "&New...\tCtrl+N" gives "New...". Each ampersand
  // is dropped, including both of a doubled "&&".
  for (const wchar_t* p = text; *p && *p != L'\t'; ++p)
    if (*p != L'&') out += *p;
  return out;
}

// A menu item as the walk met it, with the path of the popup that directly holds it; the path is
// empty for an item on the bar itself.
struct Found {
  std::wstring popup;
  UINT id;
};

// Walks the menu depth first and adds to the caller's containers without clearing them. Items that
// open a popup go into popups under their full path, and the rest go into items, so an entry lands
// in exactly one of the two.
void Walk(HMENU menu, const std::wstring& path, std::vector<Found>* items, std::map<std::wstring, HMENU>* popups) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, i, text, 128, MF_BYPOSITION);
    if (HMENU sub = GetSubMenu(menu, i)) {
      // The bar is walked with an empty path, so its popups get no leading ">": "&File" becomes
      // "File", and its "&Import" then becomes "File>Import".
      const std::wstring inner = path.empty() ? Plain(text) : path + L">" + Plain(text);
      (*popups)[inner] = sub;
      Walk(sub, inner, items, popups);
      continue;
    }
    const UINT id = GetMenuItemID(menu, i);
    // A separator reports id 0 and is no command. Popups, for which GetMenuItemID would give -1,
    // have already left the loop round through the continue above.
    if (id != 0) items->push_back(Found{path, id});
  }
}

// Compares menu and table in both directions: first each item found is looked up in the table,
// then each row that claims a place is looked up among the items found. Either half alone would
// miss a command that only the other side knows.
TEST(MainMenu, EveryItemIsWhereTheTableSaysAndEveryLeftOutCommandSaysWhy) {
  HMENU bar = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kMainMenuResource));
  ASSERT_NE(bar, nullptr);
  // Has to come before the walk: rows such as the one marked kPrepared describe the menu after
  // preparation, and the raw resource would not match them.
  Frame_PrepareMainMenu(bar);  // as the frame sets it
  std::vector<Found> items;
  std::map<std::wstring, HMENU> popups;
  Walk(bar, L"", &items, &popups);

  // Holds pointers into kRows, which is a constant at namespace scope and so outlives the map.
  std::map<UINT, const Row*> rows;
  for (const Row& r : kRows) {
    // emplace leaves an existing entry alone and returns false in second, so a repeated id is
    // reported here and the first row stays the one used below.
    EXPECT_TRUE(rows.emplace(r.id, &r).second) << "command " << r.id << " has two rows";
    // The texts are compared, not the pointers, because equal string literals need not share an
    // address.
    if (!r.inResource || lstrcmpW(r.inResource, r.popup) != 0)
      EXPECT_TRUE(r.why && *r.why) << "command " << r.id << " is away from " << Narrow(r.popup) << " without a reason";
  }
  // Filled while the items are checked and read again by the loop over the rows, so the check for
  // missing commands must come after this one.
  std::set<UINT> seen;
  for (const Found& f : items) {
    SCOPED_TRACE(Narrow(f.popup) + " item " + std::to_string(f.id));
    EXPECT_TRUE(seen.insert(f.id).second) << "the command is in the menu twice";
    const auto row = rows.find(f.id);
    // An unlisted command, like a left-out one below, is recorded as a failure and skipped. The
    // loop goes on, so one run names all the mismatches, and the row is not dereferenced when
    // there is none.
    if (row == rows.end()) {
      ADD_FAILURE() << "the resource holds a command the table does not list";
      continue;
    }
    if (!row->second->inResource) {
      ADD_FAILURE() << "the table leaves it out (" << row->second->why << ")";
      continue;
    }
    EXPECT_EQ(Narrow(f.popup), Narrow(row->second->inResource));
    // Being in the right popup is not enough: the command table must know the id too, or choosing
    // the item would do nothing.
    EXPECT_NE(CommandTable_State(f.id), COMMAND_UNKNOWN) << "the item runs no command";
  }
  // The reverse direction: a row with a place in the resource whose id the walk did not meet. Rows
  // made with OUT are passed over, as their absence is what the table asks for.
  for (const Row& r : kRows)
    if (r.inResource) EXPECT_TRUE(seen.count(r.id)) << "command " << r.id << " is missing from " << Narrow(r.inResource);

  for (const auto& [path, menu] : popups) {
    const auto expected = kPopupClasses.find(path);
    if (expected == kPopupClasses.end()) {
      ADD_FAILURE() << "the resource has a popup the table does not know: " << Narrow(path);
      continue;
    }
    EXPECT_EQ(Menu_ClassifyPopup(menu), expected->second) << Narrow(path);
  }
  // The loop above has already reported unknown paths, so when it passes, equal sizes mean that no
  // popup of the table is missing from the menu.
  EXPECT_EQ(popups.size(), kPopupClasses.size());
  // Destroys the popups along with the bar. This menu was loaded for the test and belongs to no
  // window, so nothing else would free it.
  DestroyMenu(bar);
}

// The preparation of a menu: the About item takes the program's name, and of
// the separators only those between two runs of items stay (the cases give a
// popup's items, "-" a separator, and what is left).
struct SeparatorCase {
  // A letter stands for one item with that letter as its text, and "-" for a separator; MenuOf
  // builds a popup from this notation and ItemsOf reads one back into it.
  const char* items;
  const char* left;
};

// Covers separators leading, trailing, doubled and all three at once, where "--a---b--" shrinks to
// "a-b". "ab" and "a-b-c" check that preparation neither adds separators nor removes ones that do
// divide items.
const SeparatorCase kSeparatorCases[] = {
    {"a-b", "a-b"}, {"-a-b", "a-b"}, {"a-b-", "a-b"}, {"a--b", "a-b"}, {"--a---b--", "a-b"},
    {"-", ""},      {"---", ""},     {"ab", "ab"},    {"a-b-c", "a-b-c"},
};

// Ids count up from 100 for letters only, so no item gets the id 0 of a separator. The caller owns
// the popup until it is attached to a bar.
HMENU MenuOf(const char* items) {
  HMENU menu = CreatePopupMenu();
  UINT id = 100;
  for (const char* c = items; *c; ++c) {
    if (*c == '-') AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    else AppendMenuW(menu, MF_STRING, id++, std::wstring(1, wchar_t(*c)).c_str());
  }
  return menu;
}

std::string ItemsOf(HMENU menu) {
  std::string items;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t text[8] = {};
    // A separator has no text, so a returned length of 0 marks it. An item with an empty label
    // would read as a separator too, which MenuOf cannot produce.
    if (GetMenuStringW(menu, i, text, 8, MF_BYPOSITION) == 0) items += '-';
    else items += char(text[0]);
  }
  return items;
}

TEST(MainMenuPreparation, OnlySeparatorsBetweenItemsStayInEveryPopup) {
  for (const SeparatorCase& c : kSeparatorCases) {
    SCOPED_TRACE(c.items);
    HMENU bar = CreateMenu();
    // Once appended with MF_POPUP the popup belongs to the bar: DestroyMenu on the bar frees it,
    // and it must not be destroyed separately.
    HMENU popup = MenuOf(c.items);
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), L"Popup");
    Frame_PrepareMainMenu(bar);
    // The popup's handle from before the preparation is read again, so the check relies on the
    // popup being edited in place and not replaced.
    EXPECT_EQ(ItemsOf(popup), c.left);
    DestroyMenu(bar);
  }
}

TEST(MainMenuPreparation, TheAboutItemNamesTheProgramAndPublishSetupGoes) {
  HMENU bar = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kMainMenuResource));
  ASSERT_NE(bar, nullptr);
  Frame_PrepareMainMenu(bar);
  wchar_t text[128] = {};
  // MF_BYCOMMAND searches the popups below the bar as well, so the test need not know which popup
  // holds the item.
  GetMenuStringW(bar, CMD_HELP_ABOUT, text, 128, MF_BYCOMMAND);
  EXPECT_EQ(std::wstring(text), std::wstring(L"&About ") + kProductName + L"...");
  // GetMenuState returns -1 when no item has the id, so this proves that the item is gone and not
  // merely grayed. The check on Publish after it guards against a preparation that removes too
  // much.
  EXPECT_EQ(GetMenuState(bar, CMD_FILE_PUBLISH_SETUP, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_NE(GetMenuState(bar, CMD_FILE_PUBLISH, MF_BYCOMMAND), static_cast<UINT>(-1)) << "Publish itself stays";
  DestroyMenu(bar);
}

// The letter after an item's mnemonic mark, lower case; 0 when it has none.
wchar_t MnemonicOf(const wchar_t* text) {
  // Takes the first real mark before the shortcut's tab: "E&xit\tAlt+F4" gives 'x'. A mark at the
  // very end of the text yields the terminating zero, the same result as having no mark.
  for (const wchar_t* p = text; *p && *p != L'\t'; ++p) {
    if (*p != L'&') continue;
    if (p[1] == L'&') {
      // "&&" is how a menu text shows a literal ampersand. This step and the loop's own pass over
      // both characters, so in "Cut && &Paste" the letter found is 'p' and not the second
      // ampersand.
      ++p;
      continue;
    }
    // Lower case, because menu letters are chosen without regard to case: "&Save" and "&split"
    // must count as a clash.
    return static_cast<wchar_t>(towlower(p[1]));
  }
  return 0;
}

// Within one popup (and the bar) a letter chooses one item: with two items of
// the same letter the key only moves between them, so Alt+F then X would not
// reach Exit.
void ExpectUniqueMnemonics(HMENU menu, const std::wstring& path) {
  // A fresh map for each call, so letters are compared only within one menu; the same letter in a
  // popup and in its submenu is no clash.
  std::map<wchar_t, std::wstring> taken;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, i, text, 128, MF_BYPOSITION);
    if (const wchar_t letter = MnemonicOf(text)) {
      // On a clash emplace keeps the earlier entry, and at then points to it, which lets the
      // message name both items.
      const auto [at, fresh] = taken.emplace(letter, Plain(text));
      EXPECT_TRUE(fresh) << Narrow(path) << ": \"" << Narrow(Plain(text)) << "\" and \"" << Narrow(at->second)
                         << "\" share the letter " << static_cast<char>(letter);
    }
    // An item that opens a popup has had its own letter checked among its neighbours by now; the
    // recursion then starts anew for the items inside it.
    if (HMENU sub = GetSubMenu(menu, i)) ExpectUniqueMnemonics(sub, path.empty() ? Plain(text) : path + L">" + Plain(text));
  }
}

TEST(MainMenuPreparation, EachPopupsItemsHaveLettersOfTheirOwn) {
  HMENU bar = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kMainMenuResource));
  ASSERT_NE(bar, nullptr);
  Frame_PrepareMainMenu(bar);
  ExpectUniqueMnemonics(bar, L"");
  DestroyMenu(bar);
}

// The status bar's help for a selected item: a command's own text, a
// dynamic menu's shared text with the bus letter or envelope number, and
// nothing for a popup, a system-menu item, a script command, an item whose
// text under its id is its label, or a closed menu; a command named without a
// menu (the keyboard dialog's) has its help.
TEST(MenuHelp, EachItemGetsTheTextOfItsKind) {
  // Only two items are really in this menu. The other cases pass ids it does not hold, so their
  // help has to come from the id and flags alone; the meter item is added because its answer
  // depends on the label it has in the menu.
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, CMD_FILE_NEW, L"&New...");
  AppendMenuW(menu, MF_STRING, CMD_METER_FLOOR_FIRST, L"-&12 to 0 dB");
  // The numbered texts are tried with different values, such as 40105 for envelope 3 and 40234 for
  // envelope 32, so a fixed text could not pass; 43300 and 43499 have to share one text. The last
  // case, with 0xFFFF flags and no menu, is how Windows reports that a menu has closed.
  const struct {
    HMENU menu;
    UINT item, flags;
    const wchar_t* text;
  } cases[] = {
      {menu, CMD_FILE_NEW, MF_HILITE, L"Creates a new project."},
      {nullptr, CMD_FILE_OPEN, MF_HILITE, L"Opens an existing project."},
      {menu, 40136, MF_HILITE, L"Hides or shows the envelopes of bus A on all tracks."},
      {menu, 40237, MF_HILITE, L"Inserts or removes the envelopes of bus B on the selected tracks."},
      {menu, 40105, MF_HILITE, L"Hides or shows FX envelope 3 on all tracks."},
      {menu, 40234, MF_HILITE, L"Inserts or removes FX envelope 32 on the selected tracks."},
      {menu, 43700, MF_HILITE, L"Changes the recording device of this track."},
      {menu, 32110, MF_HILITE, L"Changes the active take."},
      {menu, 43300, MF_HILITE, L"Shows the properties of the chosen plug-in."},
      {menu, 43499, MF_HILITE, L"Shows the properties of the chosen plug-in."},
      {menu, 32496, MF_HILITE, L"Bypasses this plug-in, or puts it back into the chain."},
      {menu, 32499, MF_HILITE, L"Removes this plug-in from the chain."},
      {menu, CMD_METER_FLOOR_FIRST, MF_HILITE, L""},
      {menu, 2, MF_HILITE | MF_POPUP, L""},
      {menu, SC_CLOSE, MF_HILITE | MF_SYSMENU, L""},
      {menu, 40400, MF_HILITE, L""},
      {menu, 0, MF_HILITE, L""},
      {nullptr, 0xFFFF, 0xFFFF, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(Narrow(Frame_MenuHelpText(c.menu, c.item, c.flags)), Narrow(c.text));
  }
  DestroyMenu(menu);
}

// Every command of the main menu, as the frame sets it, has its help.
void CollectCommands(HMENU menu, std::vector<std::pair<HMENU, UINT>>* items) {
  // Unlike Walk, this keeps the handle of the popup that holds each item, because
  // Frame_MenuHelpText takes the menu along with the id.
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      CollectCommands(sub, items);
      continue;
    }
    const UINT id = GetMenuItemID(menu, i);
    // Id 0 is a separator, and -1 is what GetMenuItemID gives for a position without a command id;
    // neither can have a help text.
    if (id != 0 && id != static_cast<UINT>(-1)) items->push_back({menu, id});
  }
}

TEST(MenuHelp, EveryMainMenuCommandHasItsHelp) {
  HMENU bar = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kMainMenuResource));
  ASSERT_NE(bar, nullptr);
  Frame_PrepareMainMenu(bar);
  std::vector<std::pair<HMENU, UINT>> items;
  CollectCommands(bar, &items);
  // Guards the loop below, which would pass without checking anything if the menu came out empty
  // or the walk stopped short.
  EXPECT_GT(items.size(), 100u);
  for (const auto& [menu, id] : items) EXPECT_NE(Frame_MenuHelpText(menu, id, MF_HILITE), L"") << "command " << id;
  DestroyMenu(bar);
}

// The Explorer's menu items share their numbers with other windows'
// commands: each shows a help of its own, none another item's.
TEST(MenuHelp, EveryExplorerMenuItemHasAHelpOfItsOwn) {
  const UINT items[] = {kExplorerCmdOpenProject, kExplorerCmdAddToProject, kExplorerCmdPlay, kExplorerCmdOpenInTrimmer,
                        kExplorerCmdOpenInAudioEditor, kExplorerCmdOpenInImageEditor, kExplorerCmdEditSourceProject,
                        kExplorerCmdOpenInPlayer, kExplorerCmdExplore, CMD_EXPLORER_DELETE, CMD_EXPLORER_RENAME,
                        CMD_EXPLORER_FAVORITES_ADD, kExplorerCmdProperties, kExplorerCmdNewFolder, kExplorerCmdRefresh,
                        CMD_EXPLORER_VIEW_FIRST, CMD_EXPLORER_VIEW_FIRST + 1, CMD_EXPLORER_VIEW_FIRST + 2,
                        CMD_EXPLORER_VIEW_FIRST + 3, CMD_EXPLORER_VIEW_LAST, kExpCmdViewLargeIcons,
                        kExpCmdViewSmallIcons, kExpCmdViewList, kExpCmdSearch, kExplorerDropCopy, kExplorerDropMove,
                        kExplorerDropShortcut};
  // Maps each help text to the first item that showed it, so that a repeat can name both items.
  std::map<std::wstring, UINT> owners;
  for (UINT item : items) {
    // The item's number goes through ExplorerMenu_HelpId first; passed on directly, it could fetch
    // the help of another window's command that has the same number.
    const std::wstring help = Frame_MenuHelpText(nullptr, ExplorerMenu_HelpId(item), MF_HILITE);
    EXPECT_NE(help, L"") << "item " << item;
    const auto [owner, fresh] = owners.emplace(help, item);
    // An empty help has already been reported just above. Without the second condition, two items
    // lacking help would also be reported as sharing one.
    EXPECT_TRUE(fresh || help.empty()) << "items " << owner->second << " and " << item << " show one help";
  }
  // Zero is the answer for an id outside the Explorer's menus.
  EXPECT_EQ(ExplorerMenu_HelpId(CMD_FILE_SAVE), 0u) << "an item the Explorer's menus do not hold";
}

// The frame's WM_MENUSELECT: the help of the item goes to the status bar, a
// command named without a menu (as the Keyboard dialog posts its selected
// command) shows its help too, the menu's closing clears it, and nothing
// changes while the busy overlay covers the frame.
class MenuHelpFrame : public framefixture::FrameTest {};

TEST_F(MenuHelpFrame, TheStatusBarFollowsTheSelectedItem) {
  HMENU bar = GetMenu(frame);
  ASSERT_NE(bar, nullptr);
  // WM_MENUSELECT carries the item in the low word of wParam, the flags in the high word and the
  // menu's handle in lParam. Sending it straight to the frame tests the handler without opening a
  // menu.
  SendMessageW(frame, WM_MENUSELECT, MAKEWPARAM(CMD_FILE_SAVE, MF_HILITE), reinterpret_cast<LPARAM>(bar));
  EXPECT_STREQ(StatusBar_GetText(), L"Saves the project.");
  SendMessageW(frame, WM_MENUSELECT, MAKEWPARAM(CMD_EDIT_UNDO, MF_HILITE), 0);
  EXPECT_STREQ(StatusBar_GetText(), L"Undoes the last action.");
  // Windows sends flags of 0xFFFF with a null menu when a menu closes. It also leaves the status
  // bar empty for the next step.
  SendMessageW(frame, WM_MENUSELECT, MAKEWPARAM(0xFFFF, 0xFFFF), 0);
  EXPECT_STREQ(StatusBar_GetText(), L"");
  // The bar is empty at this point, so text appearing after the next message could only come from
  // that message, and an unchanged empty bar shows that it was ignored.
  Frame_BeginBusy(Frame_GetContext());
  SendMessageW(frame, WM_MENUSELECT, MAKEWPARAM(CMD_FILE_SAVE, MF_HILITE), reinterpret_cast<LPARAM>(bar));
  EXPECT_STREQ(StatusBar_GetText(), L"") << "the busy overlay is up";
  // Balances Frame_BeginBusy, so the frame is not torn down with the overlay still up.
  Frame_EndBusy(Frame_GetContext());
}

// The Tracks pane's menus (an event's, a track's) are the strip's: the item
// they highlight shows its help in the frame's status bar as well.
TEST_F(MenuHelpFrame, TheStripsMenusShowTheirHelpToo) {
  FrameContext* context = Frame_GetContext();
  // Checked link by link from the left, as the next statement goes through all three pointers.
  ASSERT_TRUE(context && context->timeline && context->timeline->ctx);
  HWND strip = context->timeline->ctx->window;
  // Goes to the strip's window and not to the frame, yet the text is read from the frame's status
  // bar, so the strip has to hand the selection on.
  SendMessageW(strip, WM_MENUSELECT, MAKEWPARAM(CMD_EVENT_STABILIZE, MF_HILITE), 0);
  EXPECT_STREQ(StatusBar_GetText(), L"Analyzes the event's video and removes camera shake.");
  // The colour commands follow each other from CMD_EVENT_COLOUR_FIRST, so first plus 1 is the
  // second colour.
  SendMessageW(strip, WM_MENUSELECT, MAKEWPARAM(CMD_EVENT_COLOUR_FIRST + 1, MF_HILITE), 0);
  EXPECT_STREQ(StatusBar_GetText(), L"Chooses the event's second colour.");
  SendMessageW(strip, WM_MENUSELECT, MAKEWPARAM(0xFFFF, 0xFFFF), 0);
  EXPECT_STREQ(StatusBar_GetText(), L"");
}

// Split in the Edit menu: offered while the cursor lies inside an event of the
// timeline that has the focus, and it cuts the event there.
class EditMenuSplit : public framefixture::FrameTest {
 protected:
  // Finds the popup by its class, so the test does not depend on its place on the bar, and returns
  // null when there is none.
  HMENU OpenEdit() {
    HMENU bar = GetMenu(frame);
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
      HMENU popup = GetSubMenu(bar, i);
      if (Menu_ClassifyPopup(popup) == MENUCLASS_EDIT) {
        // Windows sends this message just before a popup shows, and the frame answers it by
        // setting the items' states. The low word of lParam is the popup's position, and FALSE in
        // the high word says it is not the system menu.
        SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(i, FALSE));
        return popup;
      }
    }
    return nullptr;
  }
  bool SplitOffered() {
    HMENU edit = OpenEdit();
    // GetMenuState returns -1 for an id that is not there; all its bits are set, MF_GRAYED among
    // them, so a missing item counts as not offered.
    return edit && !(GetMenuState(edit, 32357, MF_BYCOMMAND) & MF_GRAYED);
  }
};

TEST_F(EditMenuSplit, SplitIsOfferedInsideAnEventAndCutsItAtTheCursor) {
  FrameContext* context = Frame_GetContext();
  ASSERT_TRUE(context && context->timeline && context->timeline->ctx);
  TrackViewContext* strip = context->timeline->ctx;
  QZPROJECT* project = App_CurrentProject;
  QZTRACK* track = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, L"Voice", FALSE)));
  QZEVENT* event = nullptr;
  // The event starts at 1 s and lasts 4 s, so it covers 1 s to 5 s; the cursor positions below are
  // chosen around these two edges.
  ASSERT_EQ(Track_AddEvent(&event, project, track, kSecond, 4 * kSecond), S_OK);
  // The focus is part of the condition for offering Split, so it must be on the strip before the
  // cursor cases run, or the case inside the event would fail too.
  SetFocus(strip->window);
  ASSERT_EQ(GetFocus(), strip->window);

  struct Case {
    int64_t cursor;
    bool offered;
  };
  // Both edges, 1 s and 5 s, count as outside, because a cut there would leave a piece of no
  // length; only 3 s lies strictly inside.
  const Case cases[] = {{0, false}, {kSecond, false}, {3 * kSecond, true}, {5 * kSecond, false}, {6 * kSecond, false}};
  for (const Case& c : cases) {
    TrackView_SetCursorAndSelection(strip, c.cursor, 0, 0);
    EXPECT_EQ(SplitOffered(), c.offered) << "cursor at " << c.cursor / kSecond << " s";
  }
  SetFocus(context->statusBar);
  // The last case left the cursor at 6 s, where Split is refused anyway. Back at 3 s, the missing
  // focus is the only reason left for refusing it.
  TrackView_SetCursorAndSelection(strip, 3 * kSecond, 0, 0);
  EXPECT_FALSE(SplitOffered()) << "only while the timeline has the focus";

  SetFocus(strip->window);
  // Opening the menu once more shows that returning the focus is enough, and the cut below then
  // uses the cursor still standing at 3 s.
  ASSERT_TRUE(SplitOffered());
  EXPECT_EQ(Send(32357).state, COMMAND_ENABLED);
  ASSERT_EQ(track->events->count, 2);
  // QzList_Item gives a pointer to the slot in the list, hence the dereference to get the event.
  // Index 0 is expected to be the earlier piece.
  const QZEVENT* left = *QzList_Item<QZEVENT*>(track->events, 0);
  const QZEVENT* right = *QzList_Item<QZEVENT*>(track->events, 1);
  // The cut at 3 s turns 1 s to 5 s into 1 s to 3 s and 3 s to 5 s: each piece is 2 s long, they
  // meet without a gap, and together they keep the 4 s.
  EXPECT_EQ(left->start, kSecond);
  EXPECT_EQ(left->length, 2 * kSecond);
  EXPECT_EQ(right->start, 3 * kSecond);
  EXPECT_EQ(right->length, 2 * kSecond);
  // The cursor has not moved, but 3 s is now the end of one event and the start of the next, so it
  // falls under the same edge rule as 1 s and 5 s before.
  EXPECT_FALSE(SplitOffered()) << "the cursor is now on the cut";
}

// Tools > Video as it opens: the event's windows are offered for one selected
// video event, the track's for a video focus track, whatever else the
// timeline holds.
class ToolsVideoMenu : public framefixture::FrameTest {
 protected:
  // Looks one level below the bar's popups, recognises the submenu by its class and returns null
  // when none matches.
  HMENU OpenToolsVideo() {
    HMENU bar = GetMenu(frame);
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
      HMENU popup = GetSubMenu(bar, i);
      // GetSubMenu gives null for a bar item that opens no popup, so the condition skips the inner
      // loop for it.
      for (int j = 0; popup && j < GetMenuItemCount(popup); ++j) {
        HMENU sub = GetSubMenu(popup, j);
        if (sub && Menu_ClassifyPopup(sub) == MENUCLASS_TOOLS_VIDEO) {
          // The outer popup is opened before the inner one, the order in which Windows announces
          // them to a user going through Tools to Video.
          SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(i, FALSE));
          SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(j, FALSE));
          return sub;
        }
      }
    }
    return nullptr;
  }
};

TEST_F(ToolsVideoMenu, TheEventWindowsNeedOneSelectedVideoEventAndTheTrackWindowsAVideoFocusTrack) {
  FrameContext* context = Frame_GetContext();
  ASSERT_TRUE(context && context->timeline && context->timeline->ctx);
  TrackViewContext* strip = context->timeline->ctx;
  QZPROJECT* project = App_CurrentProject;
  QZTRACK* video = nullptr;
  QZTRACK* voice = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&video, project, QZTRACK_VIDEO, -1, L"Pictures", FALSE)));
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&voice, project, QZTRACK_AUDIO, -1, L"Voice", FALSE)));
  QZEVENT* first = nullptr;
  QZEVENT* second = nullptr;
  QZEVENT* sound = nullptr;
  // On the voice track, at the same time as the first video event, so the cases differ by the kind
  // of event and not by its position.
  ASSERT_EQ(Track_AddEvent(&first, project, video, 0, kSecond), S_OK);
  ASSERT_EQ(Track_AddEvent(&second, project, video, 2 * kSecond, kSecond), S_OK);
  ASSERT_EQ(Track_AddEvent(&sound, project, voice, 0, kSecond), S_OK);

  // Event FX and media FX; pan/crop follows the same rule once the motion
  // windows are installed (the program's start-up does, this fixture not).
  const UINT eventItems[] = {32535, 32545};
  const UINT trackItems[] = {32610, 32612};         // track FX, track motion
  struct Case {
    const char* what;
    std::vector<QZEVENT*> selected;
    // Index of the focus track: 0 is the video track and 1 the voice track, in the order they were
    // added above; -1 is none.
    int focus;
    bool eventWindows, trackWindows;
  };
  // The two answers vary independently: two selected video events switch off the event's windows
  // but leave the track's on. The last case shows that a video event does not count when an audio
  // event is selected with it.
  const Case cases[] = {
      {"nothing selected, no focus track", {}, -1, false, false},
      {"one video event, the video track focused", {first}, 0, true, true},
      {"one audio event, the audio track focused", {sound}, 1, false, false},
      {"two video events", {first, second}, 0, false, true},
      {"a video and an audio event", {first, sound}, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the flag on all three events first, so no case inherits the selection of the one
    // before it.
    for (QZEVENT* e : {first, second, sound}) e->flags &= ~kEventSelected;
    for (QZEVENT* e : c.selected) e->flags |= kEventSelected;
    // Runs once the flags are final and before the menu opens, so that the strip's own record of
    // the selection agrees with them.
    ASSERT_EQ(TrackView_SyncSelectedEvents(strip), S_OK);
    strip->focusTrack = c.focus;
    HMENU menu = OpenToolsVideo();
    ASSERT_NE(menu, nullptr);
    for (UINT id : eventItems)
      EXPECT_EQ(!(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED), c.eventWindows) << "item " << id;
    for (UINT id : trackItems)
      EXPECT_EQ(!(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED), c.trackWindows) << "item " << id;
  }
}

// View > Window Layouts fills its layout items each time it opens: the
// shipped layouts are offered (their files lie beside the program), each item
// keeps the keys the main menu shows after its text (the shipped layouts' and
// the user slots', empty or not) and the popup's letters stay one per item.
class WindowLayoutsMenu : public framefixture::FrameTest {
 protected:
  // Searches to any depth and tests a submenu before going into it. A null menu ends the loop at
  // once, so the caller can pass the result of GetMenu unchecked.
  static HMENU FindLayouts(HMENU menu) {
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
      HMENU sub = GetSubMenu(menu, i);
      if (!sub) continue;
      if (Menu_ClassifyPopup(sub) == MENUCLASS_WINDOW_LAYOUTS) return sub;
      if (HMENU found = FindLayouts(sub)) return found;
    }
    return nullptr;
  }
  // Returns what follows the backspace character in the item's text, without that character. The
  // result is empty when the item has no such part or is not in the menu.
  static std::wstring Keys(HMENU menu, UINT command) {
    wchar_t text[300] = {};
    GetMenuStringW(menu, command, text, 300, MF_BYCOMMAND);
    const wchar_t* keys = wcschr(text, L'\b');
    return keys ? keys + 1 : L"";
  }
};

TEST_F(WindowLayoutsMenu, ItsLayoutItemsKeepTheirKeysWhenItOpens) {
  HMENU layouts = FindLayouts(GetMenu(frame));
  ASSERT_NE(layouts, nullptr);
  // Two shipped layouts and the user slots 0 and 9, so the check covers both kinds of item.
  const UINT items[] = {CMD_VIEW_WINDOW_LAYOUTS_LOAD_AUDIO_MIXING, CMD_VIEW_WINDOW_LAYOUTS_LOAD_COLOR_CORRECTION,
                        CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_0, CMD_VIEW_WINDOW_LAYOUTS_LOAD_USER_LAYOUT_9};
  std::map<UINT, std::wstring> before;
  for (UINT id : items) {
    before[id] = Keys(layouts, id);
    // Needed for the comparison below to mean something: with no keys at the start, an item that
    // lost them on opening would still compare equal.
    EXPECT_NE(before[id], L"") << "item " << id << " shows no keys at start";
  }
  // Opening is what makes the frame rewrite the items' texts, so the keys are read once before
  // this message and once after it.
  SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(layouts), MAKELPARAM(0, FALSE));
  for (UINT id : items) EXPECT_EQ(Keys(layouts, id), before[id]) << "item " << id << " after the menu opened";
  for (UINT id : {CMD_VIEW_WINDOW_LAYOUTS_LOAD_AUDIO_MIXING, CMD_VIEW_WINDOW_LAYOUTS_LOAD_COLOR_CORRECTION}) {
    EXPECT_FALSE(GetMenuState(layouts, id, MF_BYCOMMAND) & MF_GRAYED) << "shipped layout " << id << " not offered";
  }
  // Comes after the opening on purpose: the texts filled in then bring letters of their own, which
  // the check on the freshly loaded menu cannot see.
  ExpectUniqueMnemonics(layouts, L"View>Window Layouts");
}

}  // namespace
