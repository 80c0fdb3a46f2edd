/*
 * Answers accessibility queries for a window control with a wrapper around the system's own
 * accessible object, replacing just the answers an Override supplies. Install keeps a heap copy of
 * the Override and subclasses the control; when WM_GETOBJECT asks for the client object, the
 * subclass procedure builds a new wrapper with its own copy of the Override and hands it to the
 * client. The wrapper lives by its reference count, the kept copy until the control's
 * WM_NCDESTROY. Questions about child elements, and members the Override leaves empty, go to the
 * system's object.
 */
#include "win32/accessible_control.h"

#include <commctrl.h>

#include <new>

namespace accessible_control {
namespace {

// The procedure and this id together identify the subclass, so removal has to pass the same pair
// as installation.
constexpr UINT_PTR kSubclassId = 1;

// A client can ask about an element inside the control by another child id; overrides describe the
// control as a whole, so they apply to CHILDID_SELF alone.
bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// Every question the override does not answer goes to the system's own object. The
// interface ids come from the headers' own declarations (__uuidof): the toolchain's import
// library has a wrong IID_IAccessible.
class Accessible final : public IAccessible {
 public:
  // Takes over the caller's reference to standard, which Release gives back. The Override is
  // copied because a client may hold this object after the control has gone and its kept copy has
  // been deleted.
  Accessible(IAccessible* standard, HWND control, const Override& override)
      : standard_(standard), control_(control), override_(override) {}
  Accessible(const Accessible&) = delete;
  Accessible& operator=(const Accessible&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (id == __uuidof(IUnknown) || id == __uuidof(IDispatch) || id == __uuidof(IAccessible)) {
      *object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    // The pointer returned here belongs to the standard object, so calls made through it do not
    // pass through the overrides.
    return standard_->QueryInterface(id, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is taken into a local because the members no longer exist after the delete.
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) {
      standard_->Release();
      delete this;
    }
    return static_cast<ULONG>(left);
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    return standard_->GetTypeInfoCount(count);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return standard_->GetTypeInfo(index, locale, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override {
    return standard_->GetIDsOfNames(id, names, count, locale, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags,
                                   DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                   UINT* badArgument) override {
    return standard_->Invoke(member, id, locale, flags, parameters, result, exception, badArgument);
  }

  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    return standard_->get_accParent(parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    return standard_->get_accChildCount(count);
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    return standard_->get_accChild(child, object);
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (!IsSelf(child) || override_.Name.empty()) return standard_->get_accName(child, name);
    *name = SysAllocString(override_.Name.c_str());
    return *name != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    // The system's value comes first and the callback only fills a gap: a control whose standard
    // value is "42" keeps it, while a failed, null or empty answer leads to Value(control_).
    const HRESULT result = standard_->get_accValue(child, value);
    if (!IsSelf(child) || override_.Value == nullptr ||
        (SUCCEEDED(result) && *value != nullptr && SysStringLen(*value) > 0)) {
      return result;
    }
    // An empty string is still an allocation and has to be freed before it is replaced; a null one
    // is harmless to free. After a failure the pointer may hold anything, so it is left alone.
    if (SUCCEEDED(result)) SysFreeString(*value);
    *value = SysAllocString(override_.Value(control_).c_str());
    return *value != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    if (!IsSelf(child) || override_.Description.empty()) {
      return standard_->get_accDescription(child, description);
    }
    *description = SysAllocString(override_.Description.c_str());
    return *description != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    // A role of 0 means that none was set.
    if (!IsSelf(child) || override_.Role == 0) return standard_->get_accRole(child, role);
    role->vt = VT_I4;
    role->lVal = override_.Role;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    const HRESULT result = standard_->get_accState(child, state);
    if (SUCCEEDED(result) && IsSelf(child) && override_.Role == ROLE_SYSTEM_LINK &&
        state->vt == VT_I4) {
      // Added to the system's bits, so states such as focused or unavailable survive. The type
      // check above matters because lVal holds the bits only in a VT_I4.
      state->lVal |= STATE_SYSTEM_LINKED;
    }
    return result;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return standard_->get_accHelp(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
    return standard_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return standard_->get_accKeyboardShortcut(child, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
    return standard_->get_accFocus(child);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
    return standard_->get_accSelection(children);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (!IsSelf(child) || override_.Action == nullptr) {
      return standard_->get_accDefaultAction(child, action);
    }
    *action = SysAllocString(override_.Action);
    return *action != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
    return standard_->accSelect(flags, child);
  }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                        VARIANT child) override {
    return standard_->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    return standard_->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT* child) override {
    return standard_->accHitTest(left, top, child);
  }
  // Posted, not run here: the caller may be another program waiting for the answer.
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    if (!IsSelf(child) || override_.Action == nullptr) {
      return standard_->accDoDefaultAction(child);
    }
    // Control id in the low word, notification code in the high word, as a control's own
    // notification has them: id 1001 (0x3E9) with Command 1 gives 0x000103E9.
    const WPARAM command = MAKEWPARAM(GetDlgCtrlID(control_), override_.Command);
    PostMessageA(GetParent(control_), WM_COMMAND, command, reinterpret_cast<LPARAM>(control_));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
    return standard_->put_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return standard_->put_accValue(child, value);
  }

 private:
  // Private, so that the object can be neither deleted from outside nor put on the stack; Release
  // is the one way out.
  ~Accessible() = default;

  // Starts with the creator's reference, which AnswerGetObject drops after handing the object
  // over.
  LONG references_ = 1;
  IAccessible* standard_;
  HWND control_;
  Override override_;
};

LRESULT CALLBACK AnswerGetObject(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                 DWORD_PTR data) {
  // OBJID_CLIENT is negative (-4), and a 64-bit lParam may carry it with or without sign
  // extension. Cutting both sides to 32 bits makes either form match.
  if (message == WM_GETOBJECT && static_cast<LONG>(lParam) == static_cast<LONG>(OBJID_CLIENT)) {
    IAccessible* standard = nullptr;
    if (SUCCEEDED(CreateStdAccessibleObject(control, OBJID_CLIENT, __uuidof(IAccessible),
                                            reinterpret_cast<void**>(&standard)))) {
      auto* accessible =
          new (std::nothrow) Accessible(standard, control, *reinterpret_cast<Override*>(data));
      if (accessible == nullptr) {
        // No wrapper was constructed to take over this reference, so it is released here before
        // the default handling answers instead.
        standard->Release();
        return DefSubclassProc(control, message, wParam, lParam);
      }
      // The call takes whatever reference the client needs, so ours is released next; if it fails,
      // that release destroys the wrapper and the error code is the answer.
      const LRESULT answer = LresultFromObject(__uuidof(IAccessible), wParam, accessible);
      accessible->Release();
      return answer;
    }
  }
  // The last message a window receives, so nothing will read the kept Override through data again.
  // Wrappers still held by clients have their own copies.
  if (message == WM_NCDESTROY) {
    delete reinterpret_cast<Override*>(data);
    RemoveWindowSubclass(control, AnswerGetObject, kSubclassId);
  }
  return DefSubclassProc(control, message, wParam, lParam);
}

}  // namespace

// Call it on the thread that owns the control, since a window cannot be subclassed from another
// thread. On success the copy belongs to the subclass; on failure it is freed here and the control
// keeps its standard accessibility.
void Install(HWND control, const Override& override) {
  auto* kept = new Override(override);
  if (!SetWindowSubclass(control, AnswerGetObject, kSubclassId,
                         reinterpret_cast<DWORD_PTR>(kept))) {
    delete kept;
  }
}

}  // namespace accessible_control
