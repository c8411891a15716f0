// Bindings of the main menu and the context menus. Win32 menus have no
// hidden items: a menu is filled with the visible ones, and the bar is
// made anew (on the next turn of the message loop) when an item's caption
// or visibility changes; an item's enabled state is set in place.
#include <map>
#include <string>
#include <vector>

#include "winview/Binder.h"
#include "winview/BinderState.h"
#include "winview/Binding.h"
#include "winview/Shortcut.h"

namespace winview {

namespace {

std::wstring MenuText(const kit::MenuItem& item) {
    std::string text = item.caption();
    if (!item.shortcut().empty()) text += "\t" + item.shortcut();
    return Wide(text);
}

void ForEachItem(kit::MenuItem& model, const std::function<void(kit::MenuItem&)>& each) {
    for (kit::MenuItem* child : model.items()) {
        each(*child);
        ForEachItem(*child, each);
    }
}

}  // namespace

void FillMenu(HMENU menu, kit::MenuItem& model, Binder::State& state) {
    bool separatorDue = false;  // separators between visible items only
    bool any = false;
    for (kit::MenuItem* child : model.items()) {
        kit::MenuItem& item = *child;
        if (!item.visible()) continue;
        if (item.isSeparator()) {
            separatorDue = any;
            continue;
        }
        if (separatorDue) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        separatorDue = false;
        any = true;
        const UINT grayed = item.enabled() ? 0 : MF_GRAYED;
        if (!item.items().empty()) {
            HMENU sub = CreatePopupMenu();
            FillMenu(sub, item, state);
            AppendMenuW(menu, MF_POPUP | grayed, reinterpret_cast<UINT_PTR>(sub), MenuText(item).c_str());
        } else {
            AppendMenuW(menu, MF_STRING | grayed, state.commandFor(item), MenuText(item).c_str());
        }
    }
}

void Binder::bind(HWND window, kit::MenuItem& mainMenu) {
    menuWindow_ = window;
    adopt(window);
    State& state = *state_;
    kit::MenuItem* root = &mainMenu;
    state.rebuildMenuBar = [window, root, &state] {
        if (!IsWindow(window)) return;
        HMENU bar = CreateMenu();
        FillMenu(bar, *root, state);
        HMENU old = GetMenu(window);
        SetMenu(window, bar);
        if (old) DestroyMenu(old);
        DrawMenuBar(window);
    };
    state.rebuildMenuBar();

    // What the bar was made with: a change of either makes it anew.
    struct Shown {
        std::string caption;
        bool visible;
    };
    auto shown = std::make_shared<std::map<kit::MenuItem*, Shown>>();
    std::vector<ACCEL> accelerators;
    ForEachItem(mainMenu, [&](kit::MenuItem& item) {
        (*shown)[&item] = {item.caption(), item.visible()};
        if (item.items().empty() && !item.isSeparator() && !item.shortcut().empty())
            if (auto accel = ParseShortcut(item.shortcut(), static_cast<WORD>(state.commandFor(item))))
                accelerators.push_back(*accel);
        kit::MenuItem* at = &item;
        state.connections.push_back(item.changed.connect([window, at, shown, &state] {
            Shown& was = (*shown)[at];
            if (was.caption != at->caption() || was.visible != at->visible()) {
                was = {at->caption(), at->visible()};
                state.postMenuRebuild();
                return;
            }
            HMENU bar = GetMenu(window);
            auto id = state.commandOf.find(at);
            if (bar && id != state.commandOf.end())
                EnableMenuItem(bar, id->second, MF_BYCOMMAND | (at->enabled() ? MF_ENABLED : MF_GRAYED));
            else
                state.postMenuRebuild();  // a sub-menu's own state
        }));
    });
    if (accelerators_) DestroyAcceleratorTable(accelerators_);
    accelerators_ = accelerators.empty()
                        ? nullptr
                        : CreateAcceleratorTableW(accelerators.data(), static_cast<int>(accelerators.size()));
}

void Binder::bindPopup(HWND owner, kit::MenuItem& popup) {
    state_->popups[owner] = &popup;
    adopt(owner);
    // Commands numbered now, so a shown popup's choice is known.
    ForEachItem(popup, [this](kit::MenuItem& item) {
        if (item.items().empty() && !item.isSeparator()) state_->commandFor(item);
    });
}

bool Binder::showPopup(HWND owner, LPARAM at) {
    auto found = state_->popups.find(owner);
    if (found == state_->popups.end()) return false;
    auto before = state_->beforePopup.find(owner);
    if (before != state_->beforePopup.end()) before->second();
    POINT point{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    if (at == -1) {  // from the keyboard: at the control's corner
        RECT r{};
        GetWindowRect(owner, &r);
        point = {r.left + 8, r.top + 8};
    }
    HMENU menu = CreatePopupMenu();
    FillMenu(menu, *found->second, *state_);
    const auto command = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, point.x, point.y, 0, owner, nullptr));
    DestroyMenu(menu);
    auto item = state_->commands.find(command);
    if (command != 0 && item != state_->commands.end()) {
        kit::MenuItem& chosen = *item->second;
        invoke_([&chosen] { chosen.click(); });
    }
    return true;
}

}  // namespace winview
