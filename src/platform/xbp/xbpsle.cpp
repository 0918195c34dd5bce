#include "platform/xbp/xbpsle.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/base/cp850.h"
#include "platform/rt/block.h"
#include "platform/xbp/xbpclipboard.h"

namespace zev::xbp {

namespace {

QString qs(const std::string& cp) { return QString::fromStdU16String(toUtf16(cp)); }
std::string cp(const QString& s) { return fromUtf16(s.toStdU16String()); }

std::string toCrLf(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) out += '\r';
        out += s[i];
    }
    return out;
}

std::string withoutCr(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '\r') out += c;
    return out;
}

// The `validate` slot of the entry controls and the method that asks it: true without a
// block, else whether the block, called with the control, does not answer false.
template <class T>
void describeValidate(ClassDesc& c) {
    c.var("validate", &T::validate);
    c.method("validate", [](Object& o, Args&) {
        const Value& block = static_cast<T&>(o).validate;
        if (!block.isBlock()) return Value(true);
        const Value r = evalBlock(block, {Value(o.self())});
        return Value(!(r.isLogical() && !r.l()));
    });
}

// Whether a field must be given its text anew. The same text is not set again: that would
// repaint the whole field, frame included, on every record move. A field whose text was
// edited natively still gets it, for setting it also empties the edit history.
bool needsNewText(const QLineEdit& e, const QString& text) {
    return e.text() != text || e.isModified() || e.isUndoAvailable() || e.isRedoAvailable();
}

bool needsNewText(const QPlainTextEdit& e, const QString& text) {
    const QTextDocument& d = *e.document();
    return d.isModified() || d.isUndoAvailable() || d.isRedoAvailable() || e.toPlainText() != text;
}

}  // namespace

// ---- XbpSLE -----------------------------------------------------------------------------------

QWidget* XbpSLE::makeWidget(QWidget* parentWidget) {
    auto* e = new QLineEdit(parentWidget);
    e->setFrame(true);
    e->setContextMenuPolicy(Qt::NoContextMenu);  // the program shows its own menu
    return e;
}

QLineEdit* XbpSLE::edit() const { return qobject_cast<QLineEdit*>(widget()); }

void XbpSLE::afterCreate() {
    QLineEdit* e = edit();
    setBufferLength(bufferLength_);
    setEditable(editable_);
    e->setText(qs(pending_));
    e->setCursorPosition(0);
    std::weak_ptr<XbpPart> weak = selfPart();
    QObject::connect(e, &QLineEdit::textEdited, e, [weak] {
        if (auto p = std::static_pointer_cast<XbpSLE>(weak.lock())) p->changed = true;
    });
}

void XbpSLE::setBufferLength(int n) {
    bufferLength_ = n;
    if (QLineEdit* e = edit()) e->setMaxLength(n > 0 ? n : 32767);
}

void XbpSLE::setEditable(bool on) {
    editable_ = on;
    if (QLineEdit* e = edit()) {
        e->setReadOnly(!on);
        applyPresParam();  // the read-only look
    }
}

std::string XbpSLE::editBuffer() const {
    QLineEdit* e = edit();
    return e ? cp(e->text()) : pending_;
}

bool XbpSLE::setData(const Value& text) {
    std::string t = text.isChar() ? text.str() : std::string();
    if (bufferLength_ > 0 && static_cast<int>(t.size()) > bufferLength_) t.resize(bufferLength_);
    pending_ = t;
    keptMarked_.reset();
    if (QLineEdit* e = edit()) {
        const QString shown = qs(t);
        if (needsNewText(*e, shown)) e->setText(shown);
        e->setCursorPosition(0);
    }
    changed = false;
    return true;
}

bool XbpSLE::setData() { return setData(dataLink.isBlock() ? evalBlock(dataLink) : Value(editBuffer())); }

Value XbpSLE::getData() {
    Value v(editBuffer());
    if (dataLink.isBlock()) evalBlock(dataLink, {v});
    changed = false;
    return v;
}

std::pair<int, int> XbpSLE::queryMarked() const { return keptMarked_ ? *keptMarked_ : shownMarked(); }

std::pair<int, int> XbpSLE::shownMarked() const {
    QLineEdit* e = edit();
    if (!e) return {1, 1};
    int caret = e->cursorPosition();
    if (!e->hasSelectedText()) return {caret + 1, caret + 1};
    int start = e->selectionStart(), len = e->selectedText().size();
    int anchor = caret == start ? start + len : start;
    return {anchor + 1, caret + 1};
}

void XbpSLE::setMarked(int from, int to) {
    QLineEdit* e = edit();
    if (!e) return;
    int n = e->text().size();
    from = std::clamp(from, 1, n + 1);
    to = std::clamp(to, 1, n + 1);
    if (hasInputFocus()) {
        keptMarked_.reset();
        showMarked(from, to);
    } else {
        keptMarked_ = {from, to};
        showMarked(to, to);
    }
}

void XbpSLE::showMarked(int from, int to) {
    QLineEdit* e = edit();
    if (from == to) {
        e->deselect();
        e->setCursorPosition(to - 1);
    } else {
        e->setSelection(from - 1, to - from);
    }
}

// Puts a kept range on the widget before the widget itself acts on its marking.
void XbpSLE::revealMarked() {
    if (!keptMarked_ || !edit()) return;
    const auto [from, to] = *keptMarked_;
    keptMarked_.reset();
    showMarked(from, to);
}

void XbpSLE::inputFocusNoted(bool gained) {
    if (!edit()) return;
    if (gained) {
        revealMarked();
    } else if (!keptMarked_) {
        const auto [from, to] = shownMarked();
        keptMarked_ = {from, to};
        showMarked(to, to);
    }
}

void XbpSLE::setFirstChar(int n) {
    QLineEdit* e = edit();
    if (!e) return;
    auto [from, to] = queryMarked();
    // Moving the caret from the end to n scrolls the line so that n is the first visible.
    e->setCursorPosition(e->text().size());
    e->setCursorPosition(std::max(0, n - 1));
    setMarked(from, to);
}

int XbpSLE::copyMarked() {
    auto [from, to] = queryMarked();
    if (from == to) return 0;
    std::string t = editBuffer();
    int a = std::min(from, to) - 1, len = std::abs(to - from);
    XbpClipboard::setText(t.substr(a, len));
    return len;
}

int XbpSLE::cutMarked() {
    int n = copyMarked();
    revealMarked();
    if (n > 0)
        if (QLineEdit* e = edit()) e->del();
    return n;
}

int XbpSLE::pasteMarked() {
    QLineEdit* e = edit();
    std::string t = XbpClipboard::text();
    if (!e || t.empty() || !editable_) return 0;
    revealMarked();
    e->insert(qs(t));
    changed = true;
    return static_cast<int>(t.size());
}

void XbpSLE::clear() {
    pending_.clear();
    keptMarked_.reset();
    if (QLineEdit* e = edit()) e->clear();
}

const ClassDesc& XbpSLE::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("XbpSLE", {&XbpPart::xbpDesc()});
        auto S = [](Object& o) -> XbpSLE& { return static_cast<XbpSLE&>(o); };
        c.var("dataLink", &XbpSLE::dataLink);
        describeValidate<XbpSLE>(c);
        c.member("changed", [S](Object& o) { return Value(S(o).changed); },
                 [S](Object& o, const Value& v) { S(o).changed = v.isLogical() && v.l(); });
        c.member("bufferLength", [S](Object& o) { return Value(S(o).bufferLength()); },
                 [S](Object& o, const Value& v) { S(o).setBufferLength(v.isNum() ? int(v.n()) : 0); });
        c.member("editable", [S](Object& o) { return Value(S(o).editable()); },
                 [S](Object& o, const Value& v) { S(o).setEditable(!v.isLogical() || v.l()); });
        c.method("editBuffer", [S](Object& o, Args&) { return Value(S(o).editBuffer()); });
        c.method("setData", [S](Object& o, Args& a) {
            return Value(a.count() > 0 ? S(o).setData(a[0]) : S(o).setData());
        });
        c.method("getData", [S](Object& o, Args&) { return S(o).getData(); });
        c.method("queryMarked", [S](Object& o, Args&) {
            auto [f, t] = S(o).queryMarked();
            return Value::array({Value(f), Value(t)});
        });
        c.method("setMarked", [S](Object& o, Args& a) {
            if (a[0].isArray() && a[0].size() >= 2) S(o).setMarked(int(a[0].at(1).n()), int(a[0].at(2).n()));
            return Value(true);
        });
        c.method("setFirstChar", [S](Object& o, Args& a) {
            S(o).setFirstChar(a[0].isNum() ? int(a[0].n()) : 1);
            return Value(true);
        });
        c.method("copyMarked", [S](Object& o, Args&) { return Value(S(o).copyMarked()); });
        c.method("cutMarked", [S](Object& o, Args&) { return Value(S(o).cutMarked()); });
        c.method("pasteMarked", [S](Object& o, Args&) { return Value(S(o).pasteMarked()); });
        c.method("clear", [S](Object& o, Args&) {
            S(o).clear();
            return Value(true);
        });
        return c;
    }();
    return d;
}

// ---- XbpMLE -------------------------------------------------------------------------------------

QWidget* XbpMLE::makeWidget(QWidget* parentWidget) {
    auto* e = new QPlainTextEdit(parentWidget);
    e->setContextMenuPolicy(Qt::NoContextMenu);
    e->setTabChangesFocus(false);
    return e;
}

QPlainTextEdit* XbpMLE::edit() const { return qobject_cast<QPlainTextEdit*>(widget()); }

void XbpMLE::afterCreate() {
    QPlainTextEdit* e = edit();
    e->setLineWrapMode(wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    e->setHorizontalScrollBarPolicy(horizScroll && !wordWrap ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    e->setVerticalScrollBarPolicy(vertScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setEditable(editable_);
    e->setPlainText(qs(withoutCr(pending_)));
}

void XbpMLE::setEditable(bool on) {
    editable_ = on;
    if (QPlainTextEdit* e = edit()) {
        e->setReadOnly(!on);
        applyPresParam();  // the read-only look
    }
}

std::string XbpMLE::editBuffer() const {
    QPlainTextEdit* e = edit();
    return e ? toCrLf(cp(e->toPlainText())) : pending_;
}

bool XbpMLE::setData(const Value& text) {
    pending_ = text.isChar() ? text.str() : std::string();
    if (QPlainTextEdit* e = edit()) {
        const QString shown = qs(withoutCr(pending_));
        if (needsNewText(*e, shown)) {
            e->setPlainText(shown);
        } else {
            // The same text is kept (laying it out again is the slow part); the caret and the
            // view go to its start as they would with the text set anew.
            if (e->textCursor().position() != 0 || e->textCursor().hasSelection())
                e->setTextCursor(QTextCursor(e->document()));
            e->horizontalScrollBar()->setValue(0);
            e->verticalScrollBar()->setValue(0);
        }
    }
    changed = false;
    return true;
}

bool XbpMLE::setData() { return setData(dataLink.isBlock() ? evalBlock(dataLink) : Value(editBuffer())); }

Value XbpMLE::getData() {
    Value v(editBuffer());
    if (dataLink.isBlock()) evalBlock(dataLink, {v});
    changed = false;
    return v;
}

void XbpMLE::clear() {
    pending_.clear();
    if (QPlainTextEdit* e = edit()) e->clear();
}

void XbpMLE::defaultKey(int nKey) {
    if (nKey == 9 && !ignoreTab && editable_) {
        if (QPlainTextEdit* e = edit()) {
            e->insertPlainText("\t");
            changed = true;
        }
        return;
    }
    QPlainTextEdit* e = edit();
    QString before = e ? e->toPlainText() : QString();
    XbpPart::defaultKey(nKey);
    if (e && e == edit() && e->toPlainText() != before) changed = true;
}

int XbpMLE::copyMarked() {
    QPlainTextEdit* e = edit();
    if (!e) return 0;
    QString s = e->textCursor().selectedText();
    s.replace(QChar(0x2029), "\r\n");
    XbpClipboard::setText(cp(s));
    return static_cast<int>(s.size());
}

int XbpMLE::pasteMarked() {
    QPlainTextEdit* e = edit();
    std::string t = XbpClipboard::text();
    if (!e || t.empty() || !editable_) return 0;
    e->insertPlainText(qs(withoutCr(t)));
    changed = true;
    return static_cast<int>(t.size());
}

const ClassDesc& XbpMLE::desc() {
    static const ClassDesc d = [] {
        ClassDesc c("XbpMLE", {&XbpPart::xbpDesc()});
        auto M = [](Object& o) -> XbpMLE& { return static_cast<XbpMLE&>(o); };
        c.var("dataLink", &XbpMLE::dataLink);
        describeValidate<XbpMLE>(c);
        auto flag = [&c, M](const char* name, bool XbpMLE::*f) {
            c.member(name, [M, f](Object& o) { return Value(M(o).*f); },
                     [M, f](Object& o, const Value& v) { M(o).*f = v.isLogical() && v.l(); });
        };
        flag("changed", &XbpMLE::changed);
        flag("wordWrap", &XbpMLE::wordWrap);
        flag("ignoreTab", &XbpMLE::ignoreTab);
        flag("horizScroll", &XbpMLE::horizScroll);
        flag("vertScroll", &XbpMLE::vertScroll);
        c.member("bufferLength", [M](Object& o) { return Value(M(o).bufferLength); },
                 [M](Object& o, const Value& v) { M(o).bufferLength = v.isNum() ? int(v.n()) : 32000; });
        c.member("editable", [M](Object& o) { return Value(M(o).editable()); },
                 [M](Object& o, const Value& v) { M(o).setEditable(!v.isLogical() || v.l()); });
        c.method("editBuffer", [M](Object& o, Args&) { return Value(M(o).editBuffer()); });
        c.method("setData", [M](Object& o, Args& a) {
            return Value(a.count() > 0 ? M(o).setData(a[0]) : M(o).setData());
        });
        c.method("getData", [M](Object& o, Args&) { return M(o).getData(); });
        c.method("clear", [M](Object& o, Args&) {
            M(o).clear();
            return Value(true);
        });
        c.method("copyMarked", [M](Object& o, Args&) { return Value(M(o).copyMarked()); });
        c.method("pasteMarked", [M](Object& o, Args&) { return Value(M(o).pasteMarked()); });
        return c;
    }();
    return d;
}

}  // namespace zev::xbp
