#pragma once
// The production view on Win32: the operator's face of the same form. A job
// banner on top (chip, image, CRC and sum in large type, the limit with its
// count and the last chip, the yield, the serial series), four large
// channel tiles (2 x 2, or a row of four on a wide window) with their state
// word and colour, the chip's serial, step and progress, failure reason,
// counts and last cycle time, the notification line that fades,
// and big Start and Stop buttons beside the scan field. Resizable; the type
// grows and shrinks with the window. Drawn with GDI, double-buffered; the
// scan field and the buttons are controls. Escape stops every channel.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "app/ProductionBoard.h"
#include "app/ProductionUi.h"
#include "winview/Binder.h"
#include "winview/Win32.h"

namespace winview {

class ProductionWindow {
public:
    static constexpr const wchar_t* kClass = L"RombexProduction";

    // What a tile shows, as last read from the board.
    struct TileView {
        std::string title, state, detail, serial, counts;
        COLORREF colour = 0;
        bool progressShown = false;
        int position = 0, maximum = 100;
        bool stopEnabled = false;
    };
    struct BannerView {
        std::string chip, image, checksum, targetText, yield, series;
        bool targetShown = false;
        uint32_t targetGood = 0, target = 0;
    };

    // faces: the Ui the form was given, told when this view is the active
    // face; may be null.
    ProductionWindow(app::MainForm& form, app::ProductionUi* faces, HWND owner);
    ~ProductionWindow();
    ProductionWindow(const ProductionWindow&) = delete;
    ProductionWindow& operator=(const ProductionWindow&) = delete;

    HWND handle() const { return window_; }
    app::ProductionBoard& board() { return board_; }
    // Shows the window, or brings it to the front.
    void show();
    // Reads the board again and shows it.
    void refresh();
    // The window as it now looks (CaptureWindow), the board read again.
    std::vector<uint8_t> capture(int& width, int& height);

    const TileView& tile(int index) const { return tiles_.at(static_cast<size_t>(index)).view; }
    const BannerView& banner() const { return banner_; }
    // Where a tile is, in client pixels.
    RECT tileRect(int index) const { return tiles_.at(static_cast<size_t>(index)).at; }
    // The notification line's text (empty once faded).
    const std::string& notice() const { return notice_; }
    HWND scanField() const { return scan_; }
    HWND startButton() const { return start_; }
    HWND stopButton() const { return stop_; }
    HWND tileStopButton(int index) const { return tiles_.at(static_cast<size_t>(index)).stop; }

private:
    struct Tile {
        TileView view;
        RECT at{};
        HWND stop = nullptr;
    };
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK KeyProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                    DWORD_PTR self);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    // A key of the window or of one of its controls; true: used.
    bool key(HWND from, WPARAM key);
    void layout();
    void showNotice(const std::string& text);
    void setActiveFace(bool active);
    void tick();

    // Drawing, in ProductionPaint.cpp.
    void paint(HDC dc) const;
    void paintBanner(HDC dc) const;
    void paintTile(HDC dc, const Tile& tile) const;
    void paintButton(const DRAWITEMSTRUCT& item) const;
    // The house face at a height in pixels (made once per size and weight
    // until the next rescale).
    HFONT font(double pixels, bool bold) const;

    app::MainForm& form_;
    app::ProductionUi* faces_;
    app::ProductionBoard board_;
    HWND window_ = nullptr;
    HWND owner_ = nullptr;
    std::unique_ptr<Binder> binder_;
    HWND scan_ = nullptr, start_ = nullptr, stop_ = nullptr;
    std::array<Tile, protocol::kChannelCount> tiles_{};
    BannerView banner_;
    RECT bannerAt_{}, noticeAt_{};
    double scale_ = 1.0, tileScale_ = 1.0;
    bool wide_ = false;
    bool dirty_ = true;
    bool placed_ = false;
    int ticks_ = 0;
    std::string notice_;
    DWORD noticeSince_ = 0;
    mutable std::map<std::pair<int, bool>, HFONT> fonts_;
    kit::Connections listening_;
};

}  // namespace winview
