// Binding of the hex grid: a report list view with owner data. The list
// holds no texts; it asks for the cells of the rows it shows
// (LVN_GETDISPINFO), so a 4 MB image opens at once.
#include <algorithm>
#include <memory>

#include "winview/Binder.h"
#include "winview/BinderState.h"
#include "winview/Binding.h"

namespace winview {

void Binder::bind(HWND w, kit::Grid& m) {
    Binding& b = add(w, m, kit::ControlKind::Grid);
    b.fixedFont = true;
    SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(FixedFont(dpi_)), FALSE);
    SendMessageW(w, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER,
                 LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER);
    // Shared by the lambdas. columns counts the columns inserted into the list. rows is the item
    // count the list was last given; -1 makes the first refresh always set it.
    auto columns = std::make_shared<int>(0);
    auto rows = std::make_shared<int>(-1);
    // One buffer reused for every cell request; lstrcpynW copies out of it into the list's own
    // buffer.
    auto cell = std::make_shared<std::wstring>();
    // Resizes only the columns that both the list and the model have.
    b.rescale = [this, w, &m, columns] {
        for (int c = 0; c < *columns && c < m.columnCount(); ++c)
            SendMessageW(w, LVM_SETCOLUMNWIDTH, c, Scaled(m.columnWidth(c), dpi_));
    };
    b.refresh = [this, w, &m, columns, rows] {
        while (*columns > m.columnCount()) SendMessageW(w, LVM_DELETECOLUMN, --*columns, 0);
        while (*columns < m.columnCount()) {
            LVCOLUMNW column{};
            column.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_FMT;
            column.fmt = LVCFMT_LEFT;
            column.cx = Scaled(m.columnWidth(*columns), dpi_);
            column.pszText = const_cast<wchar_t*>(L"");
            SendMessageW(w, LVM_INSERTCOLUMNW, *columns, reinterpret_cast<LPARAM>(&column));
            ++*columns;
        }
        // Header texts and widths are set again on every refresh, not only for new columns.
        for (int c = 0; c < *columns; ++c) {
            std::wstring text = Wide(m.headerCell(c));
            LVCOLUMNW column{};
            column.mask = LVCF_TEXT | LVCF_WIDTH;
            column.pszText = text.data();
            column.cx = Scaled(m.columnWidth(c), dpi_);
            SendMessageW(w, LVM_SETCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
        }
        // The model's row 0 is the header, so the list shows rowCount-1 body rows: 5 model rows
        // give 4 items, and 0 gives 0 rather than -1.
        const int body = std::max(0, m.rowCount() - 1);
        if (body != *rows) {
            *rows = body;
            // LVSICF_NOSCROLL keeps the scroll position when the count changes.
            SendMessageW(w, LVM_SETITEMCOUNT, body, LVSICF_NOSCROLL);
        }
        // Cells can change without the count changing, and the list holds no texts, so the whole
        // view is repainted; FALSE skips erasing to avoid a flash.
        InvalidateRect(w, nullptr, FALSE);
        ShowCommon(w, m);
    };
    b.onNotify = [w, &m, rows, cell](NMHDR* header) -> LRESULT {
        if (header->code != LVN_GETDISPINFOW) return 0;
        LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(header)->item;
        // Answers only requests for text that come with a buffer to fill.
        if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return 0;
        // Rows and columns the list asks for are checked against the model.
        const bool inside =
            item.iItem >= 0 && item.iItem < *rows && item.iSubItem >= 0 && item.iSubItem < m.columnCount();
        *cell = inside ? Wide(m.cell(item.iItem + 1, item.iSubItem)) : std::wstring();
        // A cell longer than the list's buffer is cut to fit.
        lstrcpynW(item.pszText, cell->c_str(), item.cchTextMax);
        (void)w;
        return 0;
    };
    observe(b, m);
}

}  // namespace winview
