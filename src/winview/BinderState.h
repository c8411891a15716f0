#pragma once
// The binder's own state: its bindings and their routes, the paced
// refreshes and the menus' command numbers. Shared by the binding files.
#include <map>
#include <memory>
#include <vector>

#include "winview/Binder.h"
#include "winview/Binding.h"

namespace winview {

struct Binder::State {
    State();
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Expires with the binder: what outlives it (a list's own subclass) asks.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    std::map<HWND, std::unique_ptr<Binding>> bindings;
    std::map<HWND, Binding*> routes;  // every bound window and part -> its binding
    std::vector<HWND> adopted;

    // A refresh that follows its model at a bounded pace: flush shows the
    // model (or a batch of it) and says whether more is left for another.
    struct Paced {
        std::function<bool()> flush;
        UINT intervalMs = 0;
        bool delayFirst = false;  // the first change waits the interval too (gauges)
        bool scheduled = false;
        bool flushed = false;
        DWORD lastFlush = 0;
    };
    UINT_PTR addPaced(UINT intervalMs, bool delayFirst, std::function<bool()> flush);
    // The next flush: at once on the next turn of the message loop, or when
    // the interval since the last one has passed.
    void schedule(UINT_PTR id);
    void runPaced(UINT_PTR id);
    void flushPending();
    std::map<UINT_PTR, Paced> paced;
    HWND timerWindow = nullptr;  // message-only: the paced refreshes' timers and posts

    // Menus: the command number of every item, and the rebuild of the bar
    // when an item's caption or visibility changes.
    std::map<UINT, kit::MenuItem*> commands;
    std::map<kit::MenuItem*, UINT> commandOf;
    UINT nextCommand = 0x1000;
    UINT commandFor(kit::MenuItem& item);
    std::function<void()> rebuildMenuBar;
    bool menuRebuildPosted = false;
    void postMenuRebuild();
    std::vector<kit::Connection> connections;  // pages, menu items
    // The popups bound to owners, shown on WM_CONTEXTMENU.
    std::map<HWND, kit::MenuItem*> popups;
    std::map<HWND, std::function<void()>> beforePopup;  // the memo notes its selection
};

// Fills a menu with a model's visible items (sub-menus made anew).
void FillMenu(HMENU menu, kit::MenuItem& model, Binder::State& state);

}  // namespace winview
