// Binding of the information log: a read-only multi-line edit. The log
// grows by thousands of lines in a shift, so the control is never refilled:
// lines are appended at the end in batches (EM_REPLACESEL) and only a clear
// starts over. A batch goes in on the next turn of the message loop, but no
// sooner than kMinFlushIntervalMs after the previous one, and takes at most
// kMaxFlushLines; the oldest lines past the model's limit leave from the top.
#include <algorithm>
#include <memory>

#include "winview/Binder.h"
#include "winview/BinderState.h"
#include "winview/Binding.h"

namespace winview {

namespace {

constexpr UINT kMinFlushIntervalMs = 50;
constexpr uint64_t kMaxFlushLines = 1000;

struct MemoState {
    uint64_t shownLines = 0;  // model lines already in the control (line numbers since the last clear)
    uint64_t clearGeneration = 0;
};

// Whether the last line is in view (the log then follows its end).
bool AtBottom(HWND w) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    if (!GetScrollInfo(w, SB_VERT, &info)) return true;
    return info.nPos + static_cast<int>(info.nPage) >= info.nMax;
}

// Drops the control's oldest lines beyond keep.
void DropOldest(HWND w, size_t keep) {
    const auto count = static_cast<size_t>(SendMessageW(w, EM_GETLINECOUNT, 0, 0));
    if (keep == 0 || count <= keep) return;
    const LRESULT end = SendMessageW(w, EM_LINEINDEX, count - keep, 0);
    if (end <= 0) return;
    SendMessageW(w, EM_SETSEL, 0, end);
    SendMessageW(w, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
}

// One batch; true when the model holds more than it took.
bool Flush(HWND w, const kit::Memo& m, MemoState& state) {
    if (state.clearGeneration != m.clearGeneration() || m.lineCount() < state.shownLines) {
        SetWindowTextW(w, L"");
        state.shownLines = 0;
        state.clearGeneration = m.clearGeneration();
    }
    if (state.shownLines == m.lineCount()) return false;
    // Lines that left the model before they were shown are in the log files.
    const uint64_t first = std::max(state.shownLines, m.firstLine());
    const uint64_t last = std::min(m.lineCount(), first + kMaxFlushLines);  // one past
    std::string batch;
    for (uint64_t line = first; line < last; ++line) {
        if (line > first || state.shownLines > 0) batch += "\r\n";
        batch += m.lines()[static_cast<size_t>(line - m.firstLine())];
    }
    const bool follow = AtBottom(w);
    const LRESULT firstVisible = SendMessageW(w, EM_GETFIRSTVISIBLELINE, 0, 0);
    DWORD selStart = 0, selEnd = 0;
    SendMessageW(w, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
    SendMessageW(w, WM_SETREDRAW, FALSE, 0);
    const int length = GetWindowTextLengthW(w);
    SendMessageW(w, EM_SETSEL, length, length);
    SendMessageW(w, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(Wide(batch).c_str()));
    state.shownLines = last;
    const int before = GetWindowTextLengthW(w);
    DropOldest(w, m.keepLines());
    const auto dropped = static_cast<DWORD>(before - GetWindowTextLengthW(w));
    // The operator's selection and scroll position stay where they were.
    selStart = selStart > dropped ? selStart - dropped : 0;
    selEnd = selEnd > dropped ? selEnd - dropped : 0;
    SendMessageW(w, EM_SETSEL, selStart, selEnd);
    if (follow) {
        SendMessageW(w, EM_LINESCROLL, 0, SendMessageW(w, EM_GETLINECOUNT, 0, 0));
    } else {
        const LRESULT now = SendMessageW(w, EM_GETFIRSTVISIBLELINE, 0, 0);
        SendMessageW(w, EM_LINESCROLL, 0, firstVisible - now);
    }
    SendMessageW(w, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(w, nullptr, TRUE);
    return state.shownLines < m.lineCount();
}

// The operator's selection, for the context menu's "copy".
void NoteSelection(HWND w, kit::Memo& m) {
    DWORD start = 0, end = 0;
    SendMessageW(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (end <= start) {
        m.setSelectedText({});
        return;
    }
    const int length = GetWindowTextLengthW(w);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(w, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    end = std::min<DWORD>(end, static_cast<DWORD>(length));
    start = std::min(start, end);
    std::wstring selected = text.substr(start, end - start);
    std::wstring lines;
    for (wchar_t c : selected)
        if (c != L'\r') lines += c;
    m.setSelectedText(Narrow(lines));
}

}  // namespace

void Binder::bind(HWND w, kit::Memo& m) {
    Binding& b = add(w, m, kit::ControlKind::Memo);
    b.whiteBackground = true;
    auto state = std::make_shared<MemoState>();
    state->clearGeneration = m.clearGeneration();
    SendMessageW(w, EM_SETLIMITTEXT, 0, 0);  // no limit beyond the model's own
    const UINT_PTR paced =
        state_->addPaced(kMinFlushIntervalMs, false, [w, &m, state] { return IsWindow(w) && Flush(w, m, *state); });
    b.refresh = [this, w, &m, paced] {
        ShowCommon(w, m);
        state_->schedule(paced);
    };
    state_->beforePopup[w] = [w, &m] { NoteSelection(w, m); };
    observe(b, m);
}

}  // namespace winview
