/*
 * Keeps a list of skinned controls for a parent window's children and passes the parent's messages
 * on to them. Attach walks the children and fills the list; HandleMessage starts and ends that
 * life cycle from the parent's own messages, and routes draw, notify, command and colour messages
 * to one control. The handler owns the controls, which are detached and then deleted. The list
 * stays sorted by id, which the lookup by id depends on.
 */
#include "skins/wskynctlhandler.h"

#include <algorithm>
#include <new>

#include "skins/wskynmanager.h"

namespace {

// Window class names have at most 256 characters, so the longest fits with its terminator.
constexpr int kClassNameMax = 260;

struct SkinnedClass {
  const wchar_t* windowClass;
  int32_t ctlClass;
};
// In the order they are compared.
const SkinnedClass kSkinnedClasses[] = {
    {L"BUTTON", WSKYN_CTL_BUTTON},
    {L"STATIC", WSKYN_CTL_STATIC},
    {L"QzKrn_Fader_Class", WSKYN_CTL_FADER},
    {L"SysTabControl32", WSKYN_CTL_TAB},
    {L"ScrollBar", WSKYN_CTL_SCROLLBAR},
    {L"QzKrn_Trackbar_Class", WSKYN_CTL_TRACKBAR},
    {L"QzKrn_Spinner_Class", WSKYN_CTL_SPINNER},
    {L"QzKrn_DoneBar_Class", WSKYN_CTL_DONEBAR},
    {L"ComboBox", WSKYN_CTL_COMBOBOX},
    {L"EDIT", WSKYN_CTL_EDIT},
};

// Null means the child is left unskinned: its class is not in the table or its name could not be
// read.
const SkinnedClass* ClassOf(HWND window) {
  wchar_t name[kClassNameMax] = {};
  if (!GetClassNameW(window, name, kClassNameMax)) return nullptr;
  for (const SkinnedClass& c : kSkinnedClasses) {
    if (lstrcmpiW(name, c.windowClass) == 0) return &c;
  }
  return nullptr;
}

}  // namespace

CQzWSkynCtlHandler::~CQzWSkynCtlHandler() { DetachAll(); }

void CQzWSkynCtlHandler::DetachAll() {
  for (Entry& entry : controls_) {
    entry.control->Detach();
    delete entry.control;
  }
  controls_.clear();
  attached_ = false;
}

CQzWSkynCtl* CQzWSkynCtlHandler::FindControl(int32_t id) const {
  // The lower bound lands on the first of equal ids: among 5, 7, 7, 9 a search for 7 finds the
  // earlier 7.
  const auto it = std::lower_bound(controls_.begin(), controls_.end(), id,
                                   [](const Entry& e, int32_t value) { return e.id < value; });
  return it != controls_.end() && it->id == id ? it->control : nullptr;
}

CQzWSkynCtl* CQzWSkynCtlHandler::FindControlOf(HWND window) const {
  if (!window) return nullptr;
  // The order is by id, not by window, so this search has to be linear.
  for (const Entry& entry : controls_)
    if (entry.window == window) return entry.control;
  return nullptr;
}

HRESULT CQzWSkynCtlHandler::Attach(CQzWSkynManager* manager, HWND parent) {
  // Starting from an empty list lets Attach be called again without giving a child two controls.
  DetachAll();
  if (!manager || !manager->AreDialogControlsSkinned(this)) return QZSKYN_S_NOTHING;
  if (!parent) return E_INVALIDARG;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const SkinnedClass* skinned = ClassOf(child);
    if (!skinned) continue;
    const auto id = static_cast<int32_t>(GetWindowLongW(child, GWL_ID));
    CQzWSkynCtl* control = WSkynCtl_Create(manager, skinned->ctlClass);
    if (!control) continue;
    bool listed = false;
    if (SUCCEEDED(control->Attach(this, parent, child, id))) {
      try {
        // The upper bound puts a new entry after those of the same id. Children arrive in z-order,
        // so equal ids stay in z-order.
        const auto at = std::upper_bound(controls_.begin(), controls_.end(), id,
                                         [](int32_t value, const Entry& e) { return value < e.id; });
        controls_.insert(at, Entry{id, child, control});
        listed = true;
      } catch (...) {
      }
    }
    // Reached when the control refused to attach or the list could not grow. The list does not own
    // the control yet, so it is released here and the walk goes on.
    if (!listed) {
      control->Detach();
      delete control;
    }
  }
  // Set even when no child matched: it records that the window was processed, not that it has
  // controls.
  attached_ = true;
  return S_OK;
}

BOOL CQzWSkynCtlHandler::HandleMessage(CQzWSkynManager* manager, HWND window, UINT message, WPARAM wParam,
                                       LPARAM lParam, LRESULT* result) {
  int32_t id = 0;
  HWND named = nullptr;
  switch (message) {
    case WM_CREATE:
    case WM_INITDIALOG: Attach(manager, window); return FALSE;
    case WM_DESTROY: DetachAll(); return FALSE;
    case WM_SYSCOLORCHANGE:
      for (Entry& entry : controls_) entry.control->OnParentMessage(window, message, wParam, lParam, result);
      return FALSE;
    // Has the same value as WM_SETTINGCHANGE. If skinning of dialog controls was switched on or
    // off, the controls are attached or dropped; otherwise the existing ones are told of the
    // change.
    case WM_WININICHANGE: {
      const bool skinned = manager && manager->AreDialogControlsSkinned(this);
      if (skinned && !attached_) {
        Attach(manager, window);
      } else if (!skinned && attached_) {
        DetachAll();
      } else {
        for (Entry& entry : controls_) entry.control->OnParentMessage(window, message, wParam, lParam, result);
      }
      return FALSE;
    }
    case WM_DRAWITEM:
      id = static_cast<int32_t>(wParam);
      if (lParam) named = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem;
      break;
    case WM_NOTIFY:
      id = lParam ? static_cast<int32_t>(reinterpret_cast<const NMHDR*>(lParam)->idFrom) : 0;
      if (lParam) named = reinterpret_cast<const NMHDR*>(lParam)->hwndFrom;
      break;
    case WM_COMMAND:
      id = LOWORD(wParam);
      // Null for menu and accelerator commands, which are then looked up by id.
      named = reinterpret_cast<HWND>(lParam);
      break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      named = reinterpret_cast<HWND>(lParam);
      id = static_cast<int32_t>(GetWindowLongW(named, GWL_ID));
      break;
    default: return FALSE;
  }
  if (!attached_) return FALSE;
  // A named window without a control yields null; there is no second try by id, which could reach
  // another control sharing it.
  CQzWSkynCtl* control = named ? FindControlOf(named) : FindControl(id);
  return control ? control->OnParentMessage(window, message, wParam, lParam, result) : FALSE;
}
