// Binding of the information log. The log grows by thousands of lines in a
// shift, so the widget is never refilled: lines are appended in batches and
// only a clear starts over. A batch goes in on the next turn of the event
// loop, but no sooner than kMinFlushIntervalMs after the previous one, and
// takes at most kMaxFlushLines: a flood of lines (a unit chattering,
// thousands a second) then costs one bounded insertion and one paint per
// interval rather than an insertion and a paint per delivery.
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "gui/Binder.h"
#include "gui/Observe.h"

namespace gui {

namespace {

// Quick enough to read as immediate, and at most 20 paints a second.
constexpr int kMinFlushIntervalMs = 50;
// Lines one batch takes at most: the UI thread stays responsive in a flood
// (a batch of ten thousand lines held it for a third of a second), and the
// widget catches up at 20,000 lines a second.
constexpr uint64_t kMaxFlushLines = 1000;

struct MemoState {
    uint64_t shownLines = 0;       // model lines already in the widget (line numbers since the last clear)
    uint64_t clearGeneration = 0;  // the model's clear count the widget matches
    bool flushPosted = false;
    QElapsedTimer sinceFlush;  // invalid until the first flush
    QTimer* later = nullptr;   // the flush held back by the interval
};

void flushAll(QPlainTextEdit* w, const kit::Memo& m, const std::shared_ptr<MemoState>& state);

// A bounded model keeps its newest lines; the widget keeps as many. The
// document's own maximumBlockCount walks a cursor over the dropped blocks
// and lays out (shapes) every one of them on the way out, which doubled a
// line's cost once the log was full; one selection from the start to the
// first kept block drops them without a layout.
void dropOldestBlocks(QTextDocument* document, size_t keep) {
    const int count = document->blockCount();
    if (keep == 0 || static_cast<size_t>(count) <= keep) return;
    const QTextBlock firstKept = document->findBlockByNumber(count - static_cast<int>(keep));
    QTextCursor cursor(document);
    cursor.setPosition(firstKept.position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void flush(QPlainTextEdit* w, const kit::Memo& m, MemoState& state) {
    state.flushPosted = false;
    state.sinceFlush.start();
    const auto& lines = m.lines();
    if (state.clearGeneration != m.clearGeneration() || m.lineCount() < state.shownLines) {
        w->clear();
        state.shownLines = 0;
        state.clearGeneration = m.clearGeneration();
    }
    if (state.shownLines == m.lineCount()) return;
    // Lines that left the model before they were shown are in the log files.
    const uint64_t first = std::max(state.shownLines, m.firstLine());
    const uint64_t last = std::min(m.lineCount(), first + kMaxFlushLines);  // one past
    QString batch;
    for (uint64_t line = first; line < last; ++line) {
        if (line > first) batch += QLatin1Char('\n');
        batch += qs(lines[static_cast<size_t>(line - m.firstLine())]);
    }
    // Follows the end of the log unless the operator has scrolled away.
    QScrollBar* bar = w->verticalScrollBar();
    const bool atBottom = bar->value() >= bar->maximum();
    QTextCursor end(w->document());
    end.movePosition(QTextCursor::End);
    end.beginEditBlock();
    if (state.shownLines > 0) end.insertBlock();
    end.insertText(batch);
    end.endEditBlock();
    state.shownLines = last;
    dropOldestBlocks(w->document(), m.keepLines());
    if (atBottom) bar->setValue(bar->maximum());
}

// The next batch: on the next turn of the event loop, but not within
// kMinFlushIntervalMs of the last one.
void scheduleFlush(QPlainTextEdit* w, const kit::Memo& m, const std::shared_ptr<MemoState>& state) {
    if (state->flushPosted) return;
    state->flushPosted = true;
    const qint64 wait = state->sinceFlush.isValid() ? kMinFlushIntervalMs - state->sinceFlush.elapsed() : 0;
    if (wait > 0)
        state->later->start(static_cast<int>(wait));
    else
        QMetaObject::invokeMethod(
            w, [w, &m, state] { flushAll(w, m, state); }, Qt::QueuedConnection);
}

// A batch, and the next one when the model holds more than a batch takes.
void flushAll(QPlainTextEdit* w, const kit::Memo& m, const std::shared_ptr<MemoState>& state) {
    flush(w, m, *state);
    if (state->shownLines < m.lineCount()) scheduleFlush(w, m, state);
}

}  // namespace

void Binder::bind(QPlainTextEdit* w, kit::Memo& m) {
    auto state = std::make_shared<MemoState>();
    state->clearGeneration = m.clearGeneration();
    w->setReadOnly(true);
    w->document()->setUndoRedoEnabled(false);  // an undo history of the whole log is memory lost
    w->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    state->later = new QTimer(w);
    state->later->setSingleShot(true);
    QObject::connect(state->later, &QTimer::timeout, w, [w, &m, state] { flushAll(w, m, state); });
    observe(w, m, [w, &m, state] {
        showCommon(w, m);
        scheduleFlush(w, m, state);
    });
    pending_.push_back([alive = QPointer<QPlainTextEdit>(w), &m, state] {
        if (!alive || !state->flushPosted) return;
        state->later->stop();
        while (state->shownLines < m.lineCount() || state->clearGeneration != m.clearGeneration())
            flush(alive, m, *state);
    });
    QObject::connect(w, &QPlainTextEdit::selectionChanged, [w, &m] {
        QString text = w->textCursor().selectedText();
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        m.setSelectedText(text.toStdString());
    });
}

}  // namespace gui
