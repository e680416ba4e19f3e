// uia-client tree | press NAME: the window titled "Password Generator" as
// a Windows screen reader reads it, through UI Automation.
//
//   tree        writes each element of the window's raw tree, the window
//               first, one JSON object a line: its depth, control type,
//               name, automation id, bounding rectangle (left, top, width,
//               height in screen pixels), whether it has the keyboard focus
//               and, for an element with a value, whether that is read-only
//               (null for one without). The value itself is never read.
//   press NAME  writes the same, then moves the keyboard focus to the
//               button named NAME with Tab and presses it with the space
//               bar, as a screen reader's user does. (Under Wine 10 a button
//               offers no Invoke pattern and an element no SetFocus, and
//               Qt's rectangles there are off by the scale in their
//               position above 96 DPI, so a click at one misses.)
//
// It ends with 0, with 3 while there is no such window yet (the caller
// asks again), and with 1, saying why, on any other failure. It reads no
// field's text: a password stays in the program.
//
// Under Wine 10 the element's own getters are mostly stubs, as are the
// ready-made tree walkers and the focused element (the desktop comes back),
// so properties are read one by one and the walker is made for the raw
// view's condition.
#include <windows.h>

#include <ole2.h>
#include <uiautomation.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int noWindow = 3;

[[noreturn]] void fail(const char* what, HRESULT result)
{
    std::fprintf(stderr, "uia-client: %s: HRESULT 0x%08lX\n", what,
                 static_cast<unsigned long>(result));
    std::exit(1);
}

void check(HRESULT result, const char* what)
{
    if (FAILED(result))
        fail(what, result);
}

// A COM interface pointer released at the end of its scope.
template <typename Interface> class Owned {
  public:
    Owned() = default;
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned()
    {
        if (pointer)
            pointer->Release();
    }
    Interface** out()
    {
        return &pointer;
    }
    Interface* operator->() const
    {
        return pointer;
    }
    Interface* get() const
    {
        return pointer;
    }

  private:
    Interface* pointer = nullptr;
};

std::string utf8(const wchar_t* text, int length)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string result(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), size, nullptr, nullptr);
    return result;
}

std::string json(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

// A property as UI Automation gives it (Wine 10 implements few of the
// getters for single properties), as JSON: a string, a truth value, or
// null where the element has none.
std::string property(IUIAutomationElement* element, PROPERTYID id)
{
    VARIANT value;
    VariantInit(&value);
    check(element->GetCurrentPropertyValueEx(id, TRUE, &value), "a property");
    std::string result = "null";
    if (value.vt == VT_BSTR)
        result = json(value.bstrVal ? utf8(value.bstrVal, int(SysStringLen(value.bstrVal))) : "");
    else if (value.vt == VT_BOOL)
        result = value.boolVal ? "true" : "false";
    VariantClear(&value);
    return result;
}

std::string controlType(IUIAutomationElement* element)
{
    CONTROLTYPEID type = 0;
    check(element->get_CurrentControlType(&type), "the control type");
    switch (type) {
    case UIA_WindowControlTypeId:
        return "\"window\"";
    case UIA_TextControlTypeId:
        return "\"text\"";
    case UIA_ButtonControlTypeId:
        return "\"button\"";
    case UIA_EditControlTypeId:
        return "\"edit\"";
    case UIA_GroupControlTypeId:
        return "\"group\"";
    case UIA_PaneControlTypeId:
        return "\"pane\"";
    case UIA_ScrollBarControlTypeId:
        return "\"scroll bar\"";
    default:
        return std::to_string(type);
    }
}

std::string describe(IUIAutomationElement* element)
{
    RECT box{};
    check(element->get_CurrentBoundingRectangle(&box), "the bounding rectangle");
    return "\"type\": " + controlType(element) +
           ", \"name\": " + property(element, UIA_NamePropertyId) +
           ", \"id\": " + property(element, UIA_AutomationIdPropertyId) + ", \"rect\": [" +
           std::to_string(box.left) + ", " + std::to_string(box.top) + ", " +
           std::to_string(box.right - box.left) + ", " + std::to_string(box.bottom - box.top) +
           "], \"focused\": " + property(element, UIA_HasKeyboardFocusPropertyId) +
           ", \"read only\": " + property(element, UIA_ValueIsReadOnlyPropertyId);
}

// The elements of a walk that a press needs: the button named `wanted`
// and the element below the window with the keyboard focus.
struct Found {
    std::wstring wanted;
    IUIAutomationElement* button = nullptr;
    IUIAutomationElement* focus = nullptr;
    int elements = 0;
    ~Found()
    {
        if (button)
            button->Release();
        if (focus)
            focus->Release();
    }
};

void keep(IUIAutomationElement* element, IUIAutomationElement** into)
{
    if (!*into) {
        element->AddRef();
        *into = element;
    }
}

// Walks `element` and what is below it, writing each if `write`.
void walk(IUIAutomationTreeWalker* walker, IUIAutomationElement* element, int depth, bool write,
          Found& found)
{
    if (write)
        std::printf("{\"depth\": %d, %s}\n", depth, describe(element).c_str());
    ++found.elements;
    CONTROLTYPEID type = 0;
    BSTR name = nullptr;
    check(element->get_CurrentControlType(&type), "the control type");
    check(element->get_CurrentName(&name), "the name");
    if (type == UIA_ButtonControlTypeId && name && found.wanted == name)
        keep(element, &found.button);
    SysFreeString(name);
    if (depth > 0 && property(element, UIA_HasKeyboardFocusPropertyId) == "true")
        keep(element, &found.focus);
    IUIAutomationElement* child = nullptr;
    check(walker->GetFirstChildElement(element, &child), "a first child");
    while (child) {
        walk(walker, child, depth + 1, write, found);
        IUIAutomationElement* sibling = nullptr;
        const HRESULT result = walker->GetNextSiblingElement(child, &sibling);
        child->Release();
        check(result, "a next sibling");
        child = sibling;
    }
}

void sendKey(WORD key)
{
    INPUT keys[2] = {};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = key;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    if (SendInput(2, keys, sizeof(INPUT)) != 2)
        fail("SendInput", HRESULT_FROM_WIN32(GetLastError()));
}

bool hasFocus(IUIAutomationElement* element)
{
    return property(element, UIA_HasKeyboardFocusPropertyId) == "true";
}

// Moves the keyboard focus to the button `wanted` with Tab, as a keyboard
// user does (Wine 10 has no SetFocus for a client), each Tab waited for
// until the focus has left where it was, and presses it with the space bar.
void pressWithTheKeyboard(IUIAutomationTreeWalker* walker, IUIAutomationElement* root, Found& found)
{
    if (!found.button)
        fail("no such button", E_FAIL);
    for (int tabs = 0; !hasFocus(found.button); ++tabs) {
        if (tabs == found.elements || !found.focus)
            fail("Tab did not reach the button", E_FAIL);
        sendKey(VK_TAB);
        for (int waited = 0; hasFocus(found.focus); waited += 10) {
            if (waited > 20000)
                fail("the focus did not move on Tab", E_FAIL);
            Sleep(10);
        }
        found.focus->Release();
        found.focus = nullptr;
        const int elements = found.elements;
        walk(walker, root, 0, false, found);
        found.elements = elements;
    }
    sendKey(VK_SPACE);
}

// Whether the program that owns `window` has come to wait for input. A
// client that asks before that, while the program is still starting, can
// wait on it for a minute under Wine.
bool readyForInput(HWND window)
{
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    HANDLE program = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, id);
    if (!program)
        fail("the window's program", HRESULT_FROM_WIN32(GetLastError()));
    const DWORD waited = WaitForInputIdle(program, 0);
    CloseHandle(program);
    return waited == 0;
}

int usage()
{
    std::fputs("usage: uia-client tree | press NAME\n", stderr);
    return 2;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring command = argc >= 2 ? argv[1] : L"";
    if (!((command == L"tree" && argc == 2) || (command == L"press" && argc == 3)))
        return usage();
    // Rectangles in the screen's own pixels, as the program, which is DPI
    // aware, gives them. Wine 10 refuses the per-monitor awareness (as it
    // does Qt's own call); on its one screen the system's serves the same.
    if (!SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) &&
        !SetProcessDPIAware())
        fail("no DPI awareness", HRESULT_FROM_WIN32(GetLastError()));
    HWND window = FindWindowW(nullptr, L"Password Generator");
    if (!window || !IsWindowVisible(window) || !readyForInput(window))
        return noWindow;
    check(CoInitializeEx(nullptr, COINIT_MULTITHREADED), "CoInitializeEx");
    {
        Owned<IUIAutomation> automation;
        check(CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IUIAutomation, reinterpret_cast<void**>(automation.out())),
              "the UI Automation client");
        Owned<IUIAutomationElement> root;
        check(automation->ElementFromHandle(window, root.out()), "the window's element");
        Owned<IUIAutomationCondition> everything;
        check(automation->get_RawViewCondition(everything.out()), "the raw view's condition");
        Owned<IUIAutomationTreeWalker> walker;
        check(automation->CreateTreeWalker(everything.get(), walker.out()), "the raw view");
        Found found;
        found.wanted = command == L"press" ? argv[2] : L"";
        walk(walker.get(), root.get(), 0, true, found);
        if (command == L"press")
            pressWithTheKeyboard(walker.get(), root.get(), found);
    }
    CoUninitialize();
    return std::fflush(stdout) == 0 ? 0 : 1;
}
