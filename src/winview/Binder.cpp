// The binder's plumbing (routes, subclassing, paced refreshes) and the
// bindings of the plain control kinds.
#include "winview/Binder.h"

#include <algorithm>

#include "winview/BinderState.h"
#include "winview/Binding.h"

namespace winview {

namespace {

// Private message numbers posted to the hidden timer window: one runs a paced flush whose id is in
// wParam, the other rebuilds the menu bar.
constexpr UINT kRunPaced = WM_APP + 1;
constexpr UINT kRebuildMenus = WM_APP + 2;
constexpr UINT_PTR kContainerSubclass = 0x524F4D42;  // "ROMB"
constexpr wchar_t kTimerClass[] = L"RombexBinderTimer";
constexpr wchar_t kTooltipProperty[] = L"RombexTooltip";

// Window procedure of the hidden message-only window that drives paced flushes and menu rebuilds.
// The Binder::State pointer is stored in GWLP_USERDATA only after CreateWindowExW returns, so
// messages sent during creation see null and go to DefWindowProcW.
LRESULT CALLBACK TimerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<Binder::State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (state) {
        if (message == WM_TIMER || message == kRunPaced) {
            // SetTimer repeats until killed, so each timer is a one-shot: it is killed before the
            // flush, and runPaced schedules again if more work is left.
            if (message == WM_TIMER) KillTimer(window, wParam);
            state->runPaced(wParam);
            return 0;
        }
        if (message == kRebuildMenus) {
            // The flag is cleared before the rebuild so a change made during the rebuild can post
            // a new one.
            state->menuRebuildPosted = false;
            if (state->rebuildMenuBar) state->rebuildMenuBar();
            return 0;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The tooltip of a control's top-level window, made on first use.
HWND TooltipFor(HWND control) {
    // One tooltip window serves every control under the same top-level window; it is kept as a
    // window property on that root and created on first use.
    HWND root = GetAncestor(control, GA_ROOT);
    if (!root) return nullptr;
    auto tip = static_cast<HWND>(GetPropW(root, kTooltipProperty));
    if (!tip) {
        tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0,
                              0, root, nullptr, Instance(), nullptr);
        if (!tip) return nullptr;
        // Setting a maximum width lets long hints wrap onto several lines instead of running off
        // as one line.
        SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 600);
        SetPropW(root, kTooltipProperty, tip);
    }
    return tip;
}

// Adds, updates or removes the control's tool in the root's tooltip. A property on the control
// records whether a tool is registered, which decides between TTM_ADDTOOLW and TTM_UPDATETIPTEXTW.
void ShowHint(HWND control, const std::string& hint) {
    static const wchar_t kHintProperty[] = L"RombexHint";
    const bool had = GetPropW(control, kHintProperty) != nullptr;
    // A control that never had a hint and still has none needs no work, and no tooltip window is
    // created for it.
    if (hint.empty() && !had) return;
    HWND tip = TooltipFor(control);
    if (!tip) return;
    std::wstring text = Wide(hint);
    TTTOOLINFOW info{};
    info.cbSize = sizeof(info);
    // With TTF_IDISHWND the tool is the control's whole window, identified by its handle in uId.
    // TTF_SUBCLASS lets the tooltip watch the control's mouse messages itself.
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = GetParent(control);
    info.uId = reinterpret_cast<UINT_PTR>(control);
    info.lpszText = text.data();
    if (hint.empty()) {
        SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
        RemovePropW(control, kHintProperty);
    } else if (had) {
        SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
    } else {
        SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
        SetPropW(control, kHintProperty, reinterpret_cast<HANDLE>(1));
    }
}

// True only when every bit of style is set, so a multi-bit mask needs all its bits.
bool HasStyle(HWND window, LONG_PTR style) { return (GetWindowLongPtrW(window, GWL_STYLE) & style) == style; }

void SetShown(HWND window, bool shown) {
    // Windows are only touched when their state differs, and SW_SHOWNA shows without taking
    // activation from the window that has it.
    if (HasStyle(window, WS_VISIBLE) != shown) ShowWindow(window, shown ? SW_SHOWNA : SW_HIDE);
}

void SetEnabled(HWND window, bool enabled) {
    // WS_DISABLED set means disabled, so equality with enabled means the window's state differs
    // from the model's.
    if (HasStyle(window, WS_DISABLED) == enabled) EnableWindow(window, enabled);
}

}  // namespace

// Applies the visibility, enabled state and hint that all bound kinds share; each refresh calls it
// after its own settings.
void ShowCommon(HWND window, const kit::Control& model) {
    SetShown(window, model.visible());
    SetEnabled(window, model.enabled());
    ShowHint(window, model.hint());
}

// A caption window is optional (null when not given). It follows the control's caption text and
// its visibility and enabled state, but carries no hint.
void ShowCaption(HWND caption, const kit::Control& model) {
    if (!caption) return;
    SetText(caption, model.caption());
    SetShown(caption, model.visible());
    SetEnabled(caption, model.enabled());
}

// ---- State -----------------------------------------------------------------

Binder::State::State() {
    // The timer window is message-only (HWND_MESSAGE), so it is never shown and takes no
    // broadcasts; it exists to receive WM_TIMER and posted messages on the UI thread.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = TimerProc;
    wc.hInstance = Instance();
    wc.lpszClassName = kTimerClass;
    RegisterClassExW(&wc);  // fails harmlessly once registered
    timerWindow = CreateWindowExW(0, kTimerClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, Instance(), nullptr);
    SetWindowLongPtrW(timerWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Binder::State::~State() {
    if (timerWindow) DestroyWindow(timerWindow);
}

// Registers a flush callback and returns its id, which also serves as the timer id. Ids are size+1
// and entries are never removed, so they run 1, 2, 3 and stay distinct. The callback returns true
// when it left work for another turn.
UINT_PTR Binder::State::addPaced(UINT intervalMs, bool delayFirst, std::function<bool()> flush) {
    const UINT_PTR id = paced.size() + 1;
    Paced& p = paced[id];
    p.flush = std::move(flush);
    p.intervalMs = intervalMs;
    p.delayFirst = delayFirst;
    return id;
}

// A second request while one is pending changes nothing, so any number of model changes cost one
// flush. Without delayFirst, the first flush is posted at once; later ones wait the rest of the
// interval since the last flush.
void Binder::State::schedule(UINT_PTR id) {
    auto found = paced.find(id);
    if (found == paced.end() || found->second.scheduled) return;
    Paced& p = found->second;
    p.scheduled = true;
    UINT wait = 0;
    if (p.delayFirst) {
        wait = p.intervalMs;
    } else if (p.flushed) {
        // Unsigned subtraction keeps the elapsed time right across a GetTickCount wraparound.
        // Example: interval 50, last flush 20 ms ago: since is 20, the timer waits 30 ms.
        const DWORD since = GetTickCount() - p.lastFlush;
        wait = since < p.intervalMs ? p.intervalMs - since : 0;
    }
    if (wait > 0)
        SetTimer(timerWindow, id, wait, nullptr);
    else
        PostMessageW(timerWindow, kRunPaced, id, 0);
}

// Ignores a request that is no longer scheduled: flushPending may already have done the work while
// a posted kRunPaced or timer message was still queued.
void Binder::State::runPaced(UINT_PTR id) {
    auto found = paced.find(id);
    if (found == paced.end() || !found->second.scheduled) return;
    Paced& p = found->second;
    // Cleared before calling the flush so that schedule below, or a model change during the flush,
    // can queue the next batch.
    p.scheduled = false;
    p.flushed = true;
    p.lastFlush = GetTickCount();
    if (p.flush()) schedule(id);
}

// Does all pending paced work and any posted menu rebuild at once, for a caller that needs the
// windows current now. The timer is killed and scheduled cleared, so the still-queued message
// finds nothing to do.
void Binder::State::flushPending() {
    for (auto& [id, p] : paced) {
        if (!p.scheduled) continue;
        KillTimer(timerWindow, id);
        p.scheduled = false;
        // Flushes batch after batch until the callback reports nothing left.
        while (p.flush()) {
        }
        p.flushed = true;
        p.lastFlush = GetTickCount();
    }
    if (menuRebuildPosted) {
        menuRebuildPosted = false;
        if (rebuildMenuBar) rebuildMenuBar();
    }
}

// Gives each menu item one stable command id on first request; the two maps stay in step so both
// item→id (enabling in place) and id→item (WM_COMMAND, popups) resolve.
UINT Binder::State::commandFor(kit::MenuItem& item) {
    auto found = commandOf.find(&item);
    if (found != commandOf.end()) return found->second;
    const UINT id = nextCommand++;
    commandOf[&item] = id;
    commands[id] = &item;
    return id;
}

// Coalesces rebuild requests: while one is posted and not yet run, later changes add nothing, and
// the single rebuild reads the menu's latest state.
void Binder::State::postMenuRebuild() {
    if (menuRebuildPosted) return;
    menuRebuildPosted = true;
    PostMessageW(timerWindow, kRebuildMenus, 0, 0);
}

// ---- Binder ----------------------------------------------------------------

Binder::Binder(Invoker invoke) : invoke_(std::move(invoke)), state_(std::make_unique<State>()) {}

// Model signal connections are cut first so no change can call a refresh while the binder is being
// torn down. Subclasses are removed only from containers that still exist.
Binder::~Binder() {
    for (auto& [window, binding] : state_->bindings) binding->connection.disconnect();
    state_->connections.clear();
    for (HWND container : state_->adopted)
        if (IsWindow(container)) RemoveWindowSubclass(container, ContainerProc, kContainerSubclass);
    if (accelerators_) DestroyAcceleratorTable(accelerators_);
}

// Registers a control with its model. A second bind of the same handle replaces the earlier
// binding. The parent is subclassed because WM_COMMAND, WM_NOTIFY and colour messages arrive at
// the parent, not the control.
Binder::Binding& Binder::add(HWND control, kit::Control& model, kit::ControlKind kind) {
    auto binding = std::make_unique<Binding>();
    binding->window = control;
    binding->model = &model;
    binding->kind = kind;
    Binding& added = *binding;
    state_->bindings[control] = std::move(binding);
    state_->routes[control] = &added;
    if (HWND parent = GetParent(control)) adopt(parent);
    // While dpi_ is still 96, the first bound child window sets it to its own window's DPI; setDpi
    // changes it later.
    if (dpi_ == 96 && GetParent(control)) dpi_ = WindowDpi(control);
    return added;
}

// Sends a sub-window's notifications to an existing binding, as for radio buttons and the up-down
// arrows, so they reach that binding's handlers.
void Binder::route(HWND part, Binding& binding) {
    state_->routes[part] = &binding;
    if (HWND parent = GetParent(part)) adopt(parent);
}

// Each container is subclassed at most once, with this binder as the subclass data that
// ContainerProc hands to handle.
void Binder::adopt(HWND container) {
    if (std::find(state_->adopted.begin(), state_->adopted.end(), container) != state_->adopted.end()) return;
    state_->adopted.push_back(container);
    SetWindowSubclass(container, ContainerProc, kContainerSubclass, reinterpret_cast<DWORD_PTR>(this));
}

// Each model change refreshes the control while its window exists. The immediate refresh makes the
// control show the model's current state before any change happens.
void Binder::observe(Binding& binding, kit::Control& model) {
    Binding* b = &binding;
    binding.connection = model.changed.connect([b] {
        if (b->refresh && IsWindow(b->window)) b->refresh();
    });
    if (binding.refresh) binding.refresh();
}

// The model change runs through invoke_. The lookup checks that the same Binding object is still
// registered for that window before refreshing it.
void Binder::userChange(Binding& binding, const std::function<void()>& change) {
    invoke_(change);
    // The change may have closed the window: refresh only what still stands.
    auto found = state_->bindings.find(binding.window);
    if (found != state_->bindings.end() && found->second.get() == &binding && binding.refresh &&
        IsWindow(binding.window))
        binding.refresh();
}

void Binder::showPending() { state_->flushPending(); }

// Walks from the control up through parent windows to the first one that has a route, so a routed
// sub-window or a child of a bound control reports its binding's kind and name. The walk stops at
// the first window without WS_CHILD.
kit::FocusedControl Binder::describe(HWND control) const {
    for (HWND at = control; at; at = GetParent(at)) {
        auto found = state_->routes.find(at);
        if (found != state_->routes.end()) return {found->second->kind, found->second->model->name()};
        if (GetWindowLongPtrW(at, GWL_STYLE) & WS_CHILD) continue;
        break;
    }
    return {kit::ControlKind::Window, {}};
}

void Binder::setDpi(UINT dpi) {
    if (dpi == 0) return;
    dpi_ = dpi;
    for (auto& [window, binding] : state_->bindings) {
        // Fixed-font bindings get the fixed font at the new DPI, the others the house font with
        // their bold flag; parts always get the plain house font. rescale runs before layout, so
        // column widths are recomputed before positions.
        HFONT font = binding->fixedFont ? FixedFont(dpi) : HouseFont(dpi, binding->bold);
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        for (HWND part : binding->parts) SendMessageW(part, WM_SETFONT, reinterpret_cast<WPARAM>(HouseFont(dpi)), TRUE);
        if (binding->rescale) binding->rescale();
        if (binding->layout) binding->layout();
    }
}

// Subclass procedure of every adopted container; messages the binder does not handle go on to
// DefSubclassProc.
LRESULT CALLBACK Binder::ContainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                       DWORD_PTR self) {
    LRESULT result = 0;
    if (reinterpret_cast<Binder*>(self)->handle(window, message, wParam, lParam, result)) return result;
    // Removing the subclass at WM_NCDESTROY keeps it from outliving the window, which matters for
    // containers destroyed before the binder.
    if (message == WM_NCDESTROY) RemoveWindowSubclass(window, ContainerProc, kContainerSubclass);
    return DefSubclassProc(window, message, wParam, lParam);
}

bool Binder::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    auto routeOf = [this](HWND from) -> Binding* {
        auto found = state_->routes.find(from);
        return found == state_->routes.end() ? nullptr : found->second;
    };
    switch (message) {
        case WM_COMMAND: {
            // A nonzero lParam is the handle of the control that sent the notification; zero means
            // a menu item or accelerator.
            if (lParam != 0) {
                Binding* b = routeOf(reinterpret_cast<HWND>(lParam));
                if (!b || !b->onCommand) return false;
                // A notification arriving while updating is nonzero, as while a refresh holds an
                // Updating on the binding, is consumed without calling onCommand, so text or check
                // changes made by refreshes do not flow back into the model.
                if (b->updating == 0) b->onCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
                result = 0;
                return true;
            }
            // A menu item or its accelerator.
            auto found = state_->commands.find(LOWORD(wParam));
            if (found == state_->commands.end()) return false;
            kit::MenuItem& item = *found->second;
            // An accelerator can fire for an item that is hidden or grayed in the menu, so the
            // model's state is checked before clicking.
            if (item.visible() && item.enabled()) invoke_([&item] { item.click(); });
            result = 0;
            return true;
        }
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            Binding* b = header ? routeOf(header->hwndFrom) : nullptr;
            if (!b || !b->onNotify) return false;
            result = b->onNotify(header);
            return true;
        }
        // Read-only and disabled edits ask through WM_CTLCOLORSTATIC, so a whiteBackground binding
        // gets the window brush there too and does not look gray. Other coloured controls draw
        // their text on a transparent background over the button-face brush.
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLOREDIT: {
            Binding* b = routeOf(reinterpret_cast<HWND>(lParam));
            if (!b || (!b->ownColour && !b->whiteBackground)) return false;
            auto dc = reinterpret_cast<HDC>(wParam);
            if (b->ownColour) SetTextColor(dc, b->textColour);
            if (b->whiteBackground) {
                SetBkColor(dc, GetSysColor(COLOR_WINDOW));
                result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
            } else {
                SetBkMode(dc, TRANSPARENT);
                result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
            }
            return true;
        }
        case WM_CONTEXTMENU:
            // wParam is the window right-clicked; lParam is -1 when the menu came from the
            // keyboard. With no popup bound to that window the message goes on to default
            // handling.
            if (!showPopup(reinterpret_cast<HWND>(wParam), lParam)) return false;
            result = 0;
            return true;
        case WM_SIZE: {
            Binding* b = routeOf(window);
            if (b && b->layout) b->layout();
            // Returns false after layout so the container's own WM_SIZE handling still runs.
            return false;
        }
        default: return false;
    }
}

// ---- the plain kinds -------------------------------------------------------

void Binder::bind(HWND w, kit::Button& m) {
    Binding& b = add(w, m, kit::ControlKind::Button);
    b.refresh = [w, &m] {
        SetText(w, m.caption());
        ShowCommon(w, m);
    };
    b.onCommand = [this, &m](HWND, WORD code) {
        // Only BN_CLICKED counts as a click; other button notifications are ignored.
        if (code == BN_CLICKED) invoke_([&m] { m.click(); });
    };
    observe(b, m);
}

void Binder::bind(HWND w, kit::CheckBox& m) {
    Binding& b = add(w, m, kit::ControlKind::CheckBox);
    b.refresh = [w, &m, &b] {
        Updating updating(b);
        SetText(w, m.caption());
        const WPARAM state = m.checked() ? BST_CHECKED : BST_UNCHECKED;
        // The check is set only when it differs, to avoid needless redraws.
        if (static_cast<WPARAM>(SendMessageW(w, BM_GETCHECK, 0, 0)) != state) SendMessageW(w, BM_SETCHECK, state, 0);
        ShowCommon(w, m);
    };
    b.onCommand = [this, w, &m, &b](HWND, WORD code) {
        if (code != BN_CLICKED) return;
        // Reads the state the control shows after the click and hands it to the model.
        const bool on = SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED;
        userChange(b, [&m, on] { m.setChecked(on); });
    };
    observe(b, m);
}

void Binder::bind(HWND box, kit::RadioGroup& m, int columns) {
    Binding& b = add(box, m, kit::ControlKind::RadioGroup);
    columns = std::max(1, columns);
    // Lays the radio buttons out row by row: button i goes in column i % columns, row i / columns.
    // Example: 5 items in 2 columns make 3 rows, and item 3 sits in column 1 of row 1. Row height
    // is the smaller of the scaled 20 and an even share of the space below the box's caption.
    b.layout = [box, &b, columns] {
        RECT r{};
        GetClientRect(box, &r);
        const UINT dpi = WindowDpi(box);
        const int count = static_cast<int>(b.parts.size());
        if (count == 0) return;
        const int rows = (count + columns - 1) / columns;
        const int left = Scaled(8, dpi), top = Scaled(16, dpi), bottom = Scaled(4, dpi);
        const int width = std::max(1, (static_cast<int>(r.right) - 2 * left) / columns);
        const int height = std::min(Scaled(20, dpi), std::max(1, (static_cast<int>(r.bottom) - top - bottom) / rows));
        for (int i = 0; i < count; ++i)
            MoveWindow(b.parts[i], left + (i % columns) * width, top + (i / columns) * height, width - Scaled(2, dpi),
                       height, TRUE);
    };
    b.refresh = [this, box, &m, &b] {
        Updating updating(b);
        const auto& items = m.items();
        // The buttons are rebuilt only when the item count changes; otherwise the existing ones
        // are relabelled. Routes are erased before each destroy so an old handle cannot reach this
        // binding.
        if (b.parts.size() != items.size()) {
            for (HWND radio : b.parts) {
                state_->routes.erase(radio);
                DestroyWindow(radio);
            }
            b.parts.clear();
            for (size_t i = 0; i < items.size(); ++i) {
                // BS_RADIOBUTTON does not check itself, so the checks always come from the model's
                // itemIndex below.
                HWND radio = CreateControl(box, L"BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_RADIOBUTTON,
                                           RECT{0, 0, 10, 10});
                b.parts.push_back(radio);
                route(radio, b);
            }
            b.layout();
        }
        for (size_t i = 0; i < items.size(); ++i) {
            SetText(b.parts[i], items[i]);
            const WPARAM state = static_cast<int>(i) == m.itemIndex() ? BST_CHECKED : BST_UNCHECKED;
            if (static_cast<WPARAM>(SendMessageW(b.parts[i], BM_GETCHECK, 0, 0)) != state)
                SendMessageW(b.parts[i], BM_SETCHECK, state, 0);
            EnableWindow(b.parts[i], m.enabled());
        }
        SetText(box, m.caption());
        ShowCommon(box, m);
    };
    b.onCommand = [this, &m, &b](HWND from, WORD code) {
        if (code != BN_CLICKED) return;
        // The sender's position among the parts is the item index chosen.
        const auto at = std::find(b.parts.begin(), b.parts.end(), from);
        if (at == b.parts.end()) return;
        const int index = static_cast<int>(at - b.parts.begin());
        userChange(b, [&m, index] { m.setItemIndex(index); });
    };
    observe(b, m);
}

void Binder::bind(HWND w, kit::ComboBox& m) {
    Binding& b = add(w, m, kit::ControlKind::ComboBox);
    auto shown = std::make_shared<std::vector<std::string>>();
    b.refresh = [w, &m, &b, shown] {
        Updating updating(b);
        // The list is refilled only when the items differ from what was last added, since a reset
        // clears the selection.
        if (*shown != m.items()) {
            SendMessageW(w, CB_RESETCONTENT, 0, 0);
            for (const auto& item : m.items())
                SendMessageW(w, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
            *shown = m.items();
        }
        // The list's text need not be one of its items (a prompt, "no port").
        const int index = m.itemIndex() >= 0 ? m.itemIndex() : m.indexOf(m.text());
        // With no matching item, index -1 clears the selection, and the model's text appears as
        // the cue banner instead of an entry.
        if (index < 0) SendMessageW(w, CB_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(Wide(m.text()).c_str()));
        if (SendMessageW(w, CB_GETCURSEL, 0, 0) != index) SendMessageW(w, CB_SETCURSEL, index, 0);
        ShowCommon(w, m);
    };
    b.onCommand = [this, w, &m, &b](HWND, WORD code) {
        if (code != CBN_SELCHANGE) return;
        const int index = static_cast<int>(SendMessageW(w, CB_GETCURSEL, 0, 0));
        // CB_GETCURSEL gives -1 when nothing is selected, and that case leaves the model alone.
        if (index >= 0) userChange(b, [&m, index] { m.setItemIndex(index); });
    };
    observe(b, m);
}

void Binder::bind(HWND w, kit::Edit& m, HWND caption) {
    Binding& b = add(w, m, kit::ControlKind::Edit);
    if (caption) b.parts.push_back(caption);
    b.refresh = [w, &m, &b, caption] {
        Updating updating(b);
        const std::wstring text = Wide(m.text());
        // The length limit holds for typing only: a text the program sets is
        // shown whole.
        const int limit = m.maxLength() > 0 ? std::max<int>(m.maxLength(), static_cast<int>(text.size())) : 0;
        SendMessageW(w, EM_SETLIMITTEXT, limit, 0);
        SetText(w, m.text());
        if (HasStyle(w, ES_READONLY) != m.readOnly()) SendMessageW(w, EM_SETREADONLY, m.readOnly(), 0);
        ShowCommon(w, m);
        ShowCaption(caption, m);
    };
    b.onCommand = [this, w, &m, &b](HWND from, WORD code) {
        // EN_CHANGE comes only from the edit itself; the caption is a part but has no route.
        if (from != w || code != EN_CHANGE) return;
        std::string text = WindowText(w);
        userChange(b, [&m, text = std::move(text)] { m.setText(text); });
    };
    observe(b, m);
}

void Binder::bind(const SpinEditControls& spin, kit::SpinEdit& m, HWND caption) {
    HWND w = spin.edit, arrows = spin.upDown;
    Binding& b = add(w, m, kit::ControlKind::SpinEdit);
    b.parts.push_back(arrows);
    route(arrows, b);
    if (caption) b.parts.push_back(caption);
    b.refresh = [w, arrows, &m, &b, caption] {
        Updating updating(b);
        const std::wstring text = Wide(m.text());
        const int limit = m.maxLength() > 0 ? std::max<int>(m.maxLength(), static_cast<int>(text.size())) : 0;
        SendMessageW(w, EM_SETLIMITTEXT, limit, 0);
        SetText(w, m.text());
        // Only digits can be typed, and the sign where the bounds allow it.
        const bool digitsOnly = m.minValue() >= 0;
        if (HasStyle(w, ES_NUMBER) != digitsOnly) {
            LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
            SetWindowLongPtrW(w, GWL_STYLE,
                              digitsOnly ? (style | ES_NUMBER) : (style & ~static_cast<LONG_PTR>(ES_NUMBER)));
        }
        ShowCommon(w, m);
        SetShown(arrows, m.visible());
        SetEnabled(arrows, m.enabled());
        ShowCaption(caption, m);
    };
    b.onCommand = [this, w, &m, &b](HWND from, WORD code) {
        if (from != w || code != EN_CHANGE) return;
        std::string text = WindowText(w);
        userChange(b, [&m, text = std::move(text)] { m.setText(text); });
    };
    b.onNotify = [this, &m, &b](NMHDR* header) -> LRESULT {
        // Each arrow click moves the model by iDelta × increment. Example: value 5, iDelta 1,
        // increment 10, bounds 0 to 12: 15 clamps to 12. Equal bounds mean no clamping. Returning
        // 1 keeps the up-down control from changing its own position.
        if (header->code != UDN_DELTAPOS) return 0;
        // Up is a positive step; the arrows' own position never moves.
        const int steps = reinterpret_cast<NMUPDOWN*>(header)->iDelta;
        userChange(b, [&m, steps] {
            int64_t value = m.value() + steps * m.increment();
            if (m.minValue() != m.maxValue()) value = std::clamp(value, m.minValue(), m.maxValue());
            m.setValue(value);
        });
        return 1;
    };
    observe(b, m);
}

void Binder::bind(HWND w, kit::Label& m) {
    Binding& b = add(w, m, kit::ControlKind::Other);
    b.ownColour = true;
    b.refresh = [this, w, &m, &b] {
        SetText(w, m.caption());
        const COLORREF colour = ToColorRef(m.fontColour());
        // textColour is what the container's WM_CTLCOLORSTATIC handler applies. A new font is sent
        // only when boldness changes, and the label repaints only when colour or boldness changed.
        const bool repaint = colour != b.textColour || m.bold() != b.bold;
        b.textColour = colour;
        if (m.bold() != b.bold) {
            b.bold = m.bold();
            SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(HouseFont(dpi_, b.bold)), TRUE);
        }
        if (repaint) InvalidateRect(w, nullptr, TRUE);
        ShowCommon(w, m);
    };
    observe(b, m);
}

void Binder::bind(HWND w, kit::Group& m) {
    Binding& b = add(w, m, kit::ControlKind::Other);
    b.refresh = [w, &m] {
        SetText(w, m.caption());
        ShowCommon(w, m);
    };
    observe(b, m);
}

void Binder::bind(HWND w, kit::StatusBar& m) {
    Binding& b = add(w, m, kit::ControlKind::Other);
    auto parts = std::make_shared<size_t>(0);
    b.rescale = [this, w, &m] {
        // The panels' right edges, then the rest of the bar.
        std::vector<int> edges;
        int right = 0;
        // Edges are running sums of the scaled panel widths. Example: widths 100 and 50 give edges
        // 100, 150 and -1; the final -1 makes the last part run to the bar's right edge.
        for (const auto& panel : m.panels()) edges.push_back(right += Scaled(panel.width, dpi_));
        edges.push_back(-1);
        SendMessageW(w, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    };
    b.refresh = [w, &m, &b, parts] {
        // Parts are set again only when the panel count changes or the DPI changes (through
        // setDpi); texts are set on every refresh.
        if (*parts != m.panels().size()) {
            *parts = m.panels().size();
            b.rescale();
        }
        for (size_t i = 0; i < m.panels().size(); ++i)
            SendMessageW(w, SB_SETTEXTW, i, reinterpret_cast<LPARAM>(Wide(m.panels()[i].text).c_str()));
        ShowCommon(w, m);
    };
    observe(b, m);
}

void Binder::bind(HWND w, kit::PageControl& m, const std::vector<HWND>& pages) {
    Binding& b = add(w, m, kit::ControlKind::Other);
    // The tabs shown: the model's page index of each.
    auto tabs = std::make_shared<std::vector<size_t>>();
    const std::vector<HWND> windows = pages;
    b.refresh = [w, &m, &b, tabs, windows] {
        Updating updating(b);
        const auto& models = m.pages();
        std::vector<size_t> visible;
        for (size_t i = 0; i < models.size() && i < windows.size(); ++i)
            if (models[i]->tabVisible()) visible.push_back(i);
        // Tabs are recreated when the set of visible pages changes or the control's count
        // disagrees; otherwise the captions are updated in place, which keeps the current tab
        // selected.
        if (visible != *tabs || TabCtrl_GetItemCount(w) != static_cast<int>(visible.size())) {
            TabCtrl_DeleteAllItems(w);
            *tabs = visible;
            for (size_t t = 0; t < visible.size(); ++t) {
                std::wstring text = Wide(models[visible[t]]->caption());
                TCITEMW item{};
                item.mask = TCIF_TEXT;
                item.pszText = text.data();
                SendMessageW(w, TCM_INSERTITEMW, t, reinterpret_cast<LPARAM>(&item));
            }
        } else {
            for (size_t t = 0; t < visible.size(); ++t) {
                std::wstring text = Wide(models[visible[t]]->caption());
                TCITEMW item{};
                item.mask = TCIF_TEXT;
                item.pszText = text.data();
                SendMessageW(w, TCM_SETITEMW, t, reinterpret_cast<LPARAM>(&item));
            }
        }
        // When the active page is not among the models, activeIndex equals the page count, so no
        // tab is selected and every page window is hidden.
        const auto active = std::find(models.begin(), models.end(), m.activePage());
        const size_t activeIndex = static_cast<size_t>(active - models.begin());
        const auto tab = std::find(visible.begin(), visible.end(), activeIndex);
        if (tab != visible.end() && TabCtrl_GetCurSel(w) != static_cast<int>(tab - visible.begin()))
            TabCtrl_SetCurSel(w, static_cast<int>(tab - visible.begin()));
        // Only the active page's window is shown, and none when the control itself is hidden.
        for (size_t i = 0; i < windows.size(); ++i) SetShown(windows[i], i == activeIndex && m.visible());
        ShowCommon(w, m);
    };
    b.onNotify = [this, w, &m, &b, tabs](NMHDR* header) -> LRESULT {
        if (header->code != TCN_SELCHANGE) return 0;
        const int tab = TabCtrl_GetCurSel(w);
        // The selected tab is mapped back through the tabs vector, and out-of-range indexes are
        // ignored.
        if (tab < 0 || tab >= static_cast<int>(tabs->size())) return 0;
        const size_t index = (*tabs)[static_cast<size_t>(tab)];
        if (index >= m.pages().size()) return 0;
        userChange(b, [&m, index] { m.setActivePage(*m.pages()[index]); });
        return 0;
    };
    observe(b, m);
    // Pages are models of their own, so their change signals refresh the control too. These
    // connections are kept in state_->connections, which the destructor clears.
    for (size_t i = 0; i < m.pages().size() && i < pages.size(); ++i) {
        // A page's caption or tab visibility redraws the tabs.
        Binding* owner = &b;
        state_->connections.push_back(m.pages()[i]->changed.connect([owner] {
            if (IsWindow(owner->window)) owner->refresh();
        }));
    }
}

}  // namespace winview
