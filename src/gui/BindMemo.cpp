// Binding of the information log. The log grows by thousands of lines in a
// shift, so the widget is never refilled: lines are appended in batches, at
// most one batch per turn of the event loop, and only a clear starts over.
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <climits>
#include <memory>

#include "gui/Binder.h"
#include "gui/Observe.h"

namespace gui {

namespace {

struct MemoState {
    uint64_t shownLines = 0;       // model lines already in the widget (line numbers since the last clear)
    uint64_t clearGeneration = 0;  // the model's clear count the widget matches
    bool flushPosted = false;
};

void flush(QPlainTextEdit* w, const kit::Memo& m, MemoState& state) {
    state.flushPosted = false;
    const auto& lines = m.lines();
    if (state.clearGeneration != m.clearGeneration() || m.lineCount() < state.shownLines) {
        w->clear();
        state.shownLines = 0;
        state.clearGeneration = m.clearGeneration();
    }
    // A bounded model keeps its newest lines; the widget keeps as many and
    // drops its oldest blocks itself.
    const int keep = static_cast<int>(std::min<size_t>(m.keepLines(), INT_MAX));
    if (w->maximumBlockCount() != keep) w->setMaximumBlockCount(keep);
    if (state.shownLines == m.lineCount()) return;
    // Lines that left the model before they were shown are in the log files.
    const size_t from = static_cast<size_t>(std::max(state.shownLines, m.firstLine()) - m.firstLine());
    QString batch;
    for (size_t i = from; i < lines.size(); ++i) {
        if (i > from) batch += QLatin1Char('\n');
        batch += qs(lines[i]);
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
    state.shownLines = m.lineCount();
    if (atBottom) bar->setValue(bar->maximum());
}

}  // namespace

void Binder::bind(QPlainTextEdit* w, kit::Memo& m) {
    auto state = std::make_shared<MemoState>();
    state->clearGeneration = m.clearGeneration();
    w->setReadOnly(true);
    w->document()->setUndoRedoEnabled(false);  // an undo history of the whole log is memory lost
    w->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    observe(w, m, [w, &m, state] {
        showCommon(w, m);
        if (state->flushPosted) return;
        state->flushPosted = true;
        QMetaObject::invokeMethod(w, [w, &m, state] { flush(w, m, *state); }, Qt::QueuedConnection);
    });
    QObject::connect(w, &QPlainTextEdit::selectionChanged, [w, &m] {
        QString text = w->textCursor().selectedText();
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        m.setSelectedText(text.toStdString());
    });
}

}  // namespace gui
