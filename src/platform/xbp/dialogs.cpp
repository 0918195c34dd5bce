#include "platform/xbp/dialogs.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/base/cp850.h"
#include "platform/xbp/events.h"
#include "platform/xbp/keys.h"
#include "platform/xbp/look.h"
#include "platform/xbp/scripted.h"
#include "platform/xbp/xbpbuttons.h"
#include "platform/xbp/xbpdialog.h"
#include "platform/xbp/xbplistbox.h"
#include "platform/xbp/xbpsle.h"
#include "platform/xbp/xbpstatic.h"

namespace zev::xbp {

using namespace zev::literals;

namespace {

struct ButtonDef {
    std::string caption;
    int answer;
};

std::vector<std::string> splitLines(const std::string& text, bool semicolons) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (c == '\n' || c == '\r' || (semicolons && c == ';')) lines.emplace_back();
        else lines.back() += c;
    }
    return lines;
}

int textWidth(const std::string& s) {
    QFontMetrics fm(defaultFont());
    return fm.horizontalAdvance(QString::fromStdU16String(toUtf16(s)));
}

// The room a title needs in the title bar: the text in a bold face (as window managers draw
// titles) and the window icon and buttons beside it with their margins.
int titleWidth(const std::string& s) {
    QFont f = defaultFont();
    f.setBold(true);
    if (f.pixelSize() > 0) f.setPixelSize(f.pixelSize() * 6 / 5);
    else f.setPointSizeF(f.pointSizeF() * 1.2);
    return QFontMetrics(f).horizontalAdvance(QString::fromStdU16String(toUtf16(s))) + 120;
}

Value obj(const XbpPtr& p) { return Value(ObjectPtr(p)); }

// The lines broken after blanks (within a word where it has none) so that none is wider
// than `room`; a part broken at a blank keeps it at its end.
std::vector<std::string> wrapped(const std::vector<std::string>& lines, int room) {
    std::vector<std::string> out;
    for (std::string rest : lines) {
        while (textWidth(rest) > room && rest.size() > 1) {
            size_t fit = 1;  // the longest start that fits
            while (fit < rest.size() && textWidth(rest.substr(0, fit + 1)) <= room) ++fit;
            const size_t blank = rest.rfind(' ', fit);
            const size_t cut = blank != std::string::npos && blank > 0 ? blank + 1 : fit;
            out.push_back(rest.substr(0, cut));
            rest.erase(0, cut);
        }
        out.push_back(rest);
    }
    return out;
}

// The room a box leaves on the screen's width for the window manager's frame.
constexpr int kScreenMargin = 40;

// One modal box: a dialog with lines of text (and an optional icon glyph) over a row of
// buttons. run() answers the chosen button's answer, or `escAnswer` for Esc and close.
class ModalBox {
public:
    ModalBox(const XbpPtr& owner, const std::string& title, std::vector<std::string> lines,
             std::vector<ButtonDef> buttons, int defaultIndex, int escAnswer, const std::string& glyph = {},
             std::pair<int, int> colors = {0, 0})
        : buttons_(std::move(buttons)), escAnswer_(escAnswer) {
        const int pad = 12, lineH = 18, btnH = 26, glyphW = glyph.empty() ? 0 : 40;
        int btnW = 90;
        for (auto& b : buttons_) btnW = std::max(btnW, textWidth(stripTilde(b.caption)) + 24);
        XbpSize desk = desktopSize();
        // The box stays on the screen, its frame included: longer lines are broken.
        lines = wrapped(lines, desk.w - kScreenMargin - glyphW - 3 * pad);
        int textW = 0;
        for (auto& l : lines) textW = std::max(textW, textWidth(l));
        const std::string shownTitle = title.empty() ? "Hinweis"_cp : title;
        // The box is as wide as its title and its longest line; w and h are its content.
        int w = std::max({textW + glyphW + 3 * pad, int(buttons_.size()) * (btnW + pad) + pad, 240,
                          titleWidth(shownTitle)});
        w = std::min(w, std::max(240, desk.w - kScreenMargin));
        int h = pad + int(lines.size()) * lineH + pad + btnH + 2 * pad;
        dlg_ = XbpPart::make<XbpDialog>();
        dlg_->title = Value(shownTitle);
        dlg_->minButton = dlg_->maxButton = false;
        // Sized by its content: a frame the window manager adds only when it shows the first
        // window of the program would otherwise be taken out of the lines.
        dlg_->sizedByContent = true;
        dlg_->init(obj(AppDesktop()), owner ? obj(owner) : Value(), pointValue({0, 0}), sizeValue({w, h}),
                   Value(), Value(false));
        dlg_->create();
        const XbpFrame f = dlg_->frame();
        dlg_->setPos({std::max(0, (desk.w - w - f.width()) / 2), std::max(0, (desk.h - h - f.height()) / 2)});
        auto da = dlg_->drawingArea();
        if (colors.second != 0) da->setColorBG(Value(colors.second));
        if (colors.first != 0) da->setColorFG(Value(colors.first));
        if (!glyph.empty()) {
            auto g = XbpPart::make<XbpStatic>();
            g->options = XBPSTATIC_TEXT_CENTER;
            g->init(obj(da), {}, pointValue({pad, h - pad - 32}), sizeValue({32, 32}),
                    Value::array({Value::array({Value(XBP_PP_COMPOUNDNAME), Value("16.Arial FETT")})}));
            g->setCaption(Value(glyph));
            g->create();
        }
        int y = h - pad - lineH;
        for (auto& l : lines) {
            auto s = XbpPart::make<XbpStatic>();
            s->options = XBPSTATIC_TEXT_VCENTER;
            s->init(obj(da), {}, pointValue({pad + glyphW, y}), sizeValue({w - 2 * pad - glyphW, lineH}));
            s->setCaption(Value(l));
            s->create();
            y -= lineH;
        }
        int x = (w - int(buttons_.size()) * btnW - (int(buttons_.size()) - 1) * pad) / 2;
        for (auto& b : buttons_) {
            auto pb = XbpPart::make<XbpPushButton>();
            pb->tabStop = true;
            pb->init(obj(da), {}, pointValue({x, pad}), sizeValue({btnW, btnH}));
            pb->setCaption(Value(b.caption));
            pb->create();
            parts_.push_back(pb);
            x += btnW + pad;
        }
        focus_ = std::clamp(defaultIndex, 0, int(parts_.size()) - 1);
    }

    int run() {
        XbpPtr before = open();
        int answer = 0;
        try {
            answer = loop();
        } catch (...) {
            finish(before);
            throw;
        }
        finish(before);
        return answer;
    }

    // Shown without waiting for an answer (a notice while the program works); answers the
    // part that had the focus, for finish().
    XbpPtr open() {
        XbpPtr before = focusPart();
        dlg_->setModalState(XBP_DISP_APPMODAL);
        dlg_->show();
        if (!parts_.empty()) SetAppFocus(parts_[focus_]);
        detail::pushAnswerer([this](int code) { return pressAnswer(code); });
        return before;
    }

    // The events queued meanwhile, as in a pause: the chosen answer, or -1 when none came.
    int poll() {
        for (;;) {
            Value mp1, mp2;
            XbpPtr o;
            const int n = detail::waitEvent(0, 10, detail::WaitKind::KeyPause, mp1, mp2, o);
            if (n == 0) return -1;
            if (const int a = handle(n, mp1, mp2, o); a >= 0) return a;
        }
    }

    void finish(const XbpPtr& before) {
        detail::popAnswerer();
        dlg_->setModalState(XBP_DISP_MODELESS);
        dlg_->destroy();
        if (before && !before->isDestroyed()) SetAppFocus(before);
    }

private:
    // The scripted user presses the button as a user would: a native click.
    bool pressAnswer(int code) {
        for (size_t i = 0; i < buttons_.size(); ++i)
            if (buttons_[i].answer == code) {
                XbpSize s = parts_[i]->currentSize();
                sendNativeClick(parts_[i], {s.w / 2, s.h / 2});
                return true;
            }
        if (code == escAnswer_) {
            sendNativeKey(xbeK_ESC);
            return true;
        }
        return false;
    }

    int indexOf(const XbpPtr& p) const {
        for (size_t i = 0; i < parts_.size(); ++i)
            if (parts_[i] == p) return int(i);
        return -1;
    }

    void moveFocus(int delta) {
        if (parts_.empty()) return;
        focus_ = (focus_ + delta + int(parts_.size())) % int(parts_.size());
        SetAppFocus(parts_[focus_]);
    }

    // The answer of a key, -1 when the key does not end the box.
    int keyAnswer(int key, const XbpPtr& target) {
        switch (key) {
        case xbeK_ESC: return escAnswer_;
        case xbeK_ENTER: {
            int i = indexOf(target);
            return buttons_[i >= 0 ? i : focus_].answer;
        }
        case xbeK_SPACE: {  // presses the focused button, as on any push button
            int i = indexOf(target);
            return i >= 0 ? buttons_[i].answer : -1;
        }
        case xbeK_TAB: case xbeK_RIGHT: case xbeK_DOWN: moveFocus(1); return -1;
        case xbeK_SH_TAB: case xbeK_LEFT: case xbeK_UP: moveFocus(-1); return -1;
        default: break;
        }
        // The marked letter of a caption chooses its button.
        if (key >= 32 && key <= 255)
            for (auto& b : buttons_) {
                size_t t = b.caption.find('~');
                if (t != std::string::npos && t + 1 < b.caption.size() &&
                    upper850(b.caption[t + 1]) == upper850(static_cast<char>(key)))
                    return b.answer;
            }
        return -1;
    }

    int loop() {
        for (;;) {
            Value mp1, mp2;
            XbpPtr o;
            int n = AppEvent(mp1, mp2, o);
            if (const int a = handle(n, mp1, mp2, o); a >= 0) return a;
        }
    }

    // One event: the answer it chooses, or -1.
    int handle(int n, Value& mp1, Value& mp2, const XbpPtr& o) {
        bool ours = o && (o == dlg_ || o->topLevel() == dlg_);
        if (ours && n == xbeP_Close) return escAnswer_;
        if (ours && n == xbeP_Keyboard) return keyAnswer(static_cast<int>(mp1.n()), o);  // the box's keys go nowhere else
        if (ours && n == xbeP_Activate) {
            int i = indexOf(o);
            if (i >= 0) return buttons_[i].answer;
        }
        if (ours && n == xbeP_SetInputFocus) focus_ = std::max(0, indexOf(o));
        if (o) o->handleEvent(n, mp1, mp2);
        return -1;
    }

    std::shared_ptr<XbpDialog> dlg_;
    std::vector<ButtonDef> buttons_;
    std::vector<XbpPtr> parts_;
    int focus_ = 0;
    int escAnswer_;
};

std::vector<ButtonDef> confirmButtons(int set) {
    const std::string yes = "~Ja", no = "~Nein", cancel = "~Abbrechen";
    switch (set) {
    case XBPMB_OK: return {{"OK", XBPMB_RET_OK}};
    case XBPMB_OKCANCEL: return {{"OK", XBPMB_RET_OK}, {cancel, XBPMB_RET_CANCEL}};
    case XBPMB_ABORTRETRYIGNORE:
        return {{cancel, XBPMB_RET_ABORT}, {"~Wiederholen", XBPMB_RET_RETRY}, {"~Ignorieren", XBPMB_RET_IGNORE}};
    case XBPMB_YESNOCANCEL: return {{yes, XBPMB_RET_YES}, {no, XBPMB_RET_NO}, {cancel, XBPMB_RET_CANCEL}};
    case XBPMB_YESNO: return {{yes, XBPMB_RET_YES}, {no, XBPMB_RET_NO}};
    case XBPMB_RETRYCANCEL: return {{"~Wiederholen", XBPMB_RET_RETRY}, {cancel, XBPMB_RET_CANCEL}};
    default: return {{"OK", XBPMB_RET_OK}};
    }
}

std::string glyphOf(int style) {
    switch (style & 0xF0) {
    case XBPMB_CRITICAL: return "X";
    case XBPMB_QUESTION: return "?";
    case XBPMB_WARNING: return "!";
    case XBPMB_INFORMATION: return "i";
    default: return {};
    }
}

int colorOfLetters(std::string s) {
    bool bright = !s.empty() && s.back() == '+';
    if (bright) s.pop_back();
    s = upper(s);
    struct C {
        const char* letters;
        int dark, light;
    };
    static const C table[] = {{"N", -1, 8}, {"B", 9, 1}, {"G", 12, 4}, {"BG", 13, 5}, {"GB", 13, 5},
                              {"R", 10, 2}, {"RB", 11, 3}, {"BR", 11, 3}, {"GR", 14, 6}, {"RG", 14, 6},
                              {"W", 15, -2}};
    for (const auto& c : table)
        if (s == c.letters) return bright ? c.light : c.dark;
    return 0;
}

// Case-insensitive wildcard match with * and ?.
bool wildMatch(const QString& pattern, const QString& name) {
    QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                          QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

}  // namespace

std::pair<int, int> consoleColors(const std::string& colorText) {
    std::string first = colorText.substr(0, colorText.find(','));
    size_t slash = first.find('/');
    std::string fg = first.substr(0, slash);
    std::string bg = slash == std::string::npos ? std::string() : first.substr(slash + 1);
    return {colorOfLetters(fg), colorOfLetters(bg)};
}

void MsgBox(const std::string& text, const std::string& title) {
    ModalBox box(appWindow(), title, splitLines(text, true), {{"OK", XBPMB_RET_OK}}, 0, XBPMB_RET_OK);
    box.run();
}

int ConfirmBox(const XbpPtr& owner, const std::string& text, const std::string& title, int buttons, int style) {
    std::vector<ButtonDef> b = confirmButtons(buttons);
    int def = (style & XBPMB_DEFBUTTON3) ? 2 : (style & XBPMB_DEFBUTTON2) ? 1 : 0;
    ModalBox box(owner ? owner : appWindow(), title, splitLines(text, false), b, def, XBPMB_RET_CANCEL,
                 glyphOf(style));
    return box.run();
}

int Alert(const std::string& text, const std::vector<std::string>& buttons, const std::string& colors) {
    std::vector<ButtonDef> b;
    for (size_t i = 0; i < buttons.size(); ++i) b.push_back({buttons[i], int(i) + 1});
    if (b.empty()) b.push_back({"Ok", 1});
    ModalBox box(appWindow(), "Achtung", splitLines(text, true), b, 0, 0, "!", consoleColors(colors));
    return box.run();
}

// The notice comes up on its own while the program works: the keys typed before it wait for
// what comes after the work.
struct WaitNotice::Box {
    KeysForLater later;
    ModalBox box;
    XbpPtr before;
};

WaitNotice::WaitNotice(const std::string& text, const std::string& title, const std::string& button)
    : box_(new Box{{},
                   ModalBox(appWindow(), title, splitLines(text, true), {{button, XBPMB_RET_CANCEL}}, 0,
                            XBPMB_RET_CANCEL, "i"),
                   nullptr}) {
    box_->before = box_->box.open();
}

WaitNotice::~WaitNotice() { box_->box.finish(box_->before); }

bool WaitNotice::poll() { return box_->box.poll() < 0; }

// ---- forms with OK and Cancel ----------------------------------------------------------------

namespace {

// A modal window with OK and "Abbrechen" at the bottom right. run() hands every event to
// `onEvent` (answers true when the form is done) after the common keys: Esc and close
// cancel, Enter and OK ask `accept` (true: done).
class OkCancelForm {
public:
    OkCancelForm(const XbpPtr& owner, const std::string& title, XbpSize size) : size_(size) {
        XbpSize desk = desktopSize();
        dlg_ = XbpPart::make<XbpDialog>();
        dlg_->title = Value(title);
        dlg_->minButton = dlg_->maxButton = false;
        dlg_->init(obj(AppDesktop()), owner ? obj(owner) : obj(appWindow()),
                   pointValue({(desk.w - size.w) / 2, (desk.h - size.h) / 2}), sizeValue(size), Value(),
                   Value(false));
        dlg_->create();
        ok_ = button("OK", size.w - 200);
        cancel_ = button("Abbrechen", size.w - 100);
    }

    XbpPtr area() const { return dlg_->drawingArea(); }
    bool ours(const XbpPtr& o) const { return o && o->topLevel() == dlg_; }

    using Accept = std::function<bool()>;
    using OnEvent = std::function<bool(int, const Value&, const Value&, const XbpPtr&)>;

    // Answers true when accepted, false when cancelled.
    bool run(const XbpPtr& firstFocus, const Accept& accept, const OnEvent& onEvent) {
        XbpPtr before = focusPart();
        dlg_->setModalState(XBP_DISP_APPMODAL);
        dlg_->show();
        SetAppFocus(firstFocus);
        detail::pushAnswerer([this](int code) {
            XbpPtr b = code == XBPMB_RET_OK ? ok_ : cancel_;
            sendNativeClick(b, {45, 13});
            return true;
        });
        struct Finish {
            OkCancelForm& f;
            XbpPtr before;
            ~Finish() {
                detail::popAnswerer();
                f.dlg_->setModalState(XBP_DISP_MODELESS);
                f.dlg_->destroy();
                if (before && !before->isDestroyed()) SetAppFocus(before);
            }
        } finish{*this, before};
        for (;;) {
            Value mp1, mp2;
            XbpPtr o;
            int n = AppEvent(mp1, mp2, o);
            int key = n == xbeP_Keyboard && ours(o) ? static_cast<int>(mp1.n()) : 0;
            if ((ours(o) && n == xbeP_Close) || key == xbeK_ESC || (n == xbeP_Activate && o == cancel_))
                return false;
            if ((key == xbeK_ENTER && o != cancel_) || (n == xbeP_Activate && o == ok_)) {
                if (accept()) return true;
                continue;
            }
            if (onEvent(n, mp1, mp2, o)) return true;
            if (o) o->handleEvent(n, mp1, mp2);
        }
    }

private:
    XbpPtr button(const char* caption, int x) {
        auto b = XbpPart::make<XbpPushButton>();
        b->init(obj(area()), {}, pointValue({x, 10}), sizeValue({90, 26}));
        b->setCaption(Value(caption));
        b->create();
        return b;
    }

    XbpSize size_;
    std::shared_ptr<XbpDialog> dlg_;
    XbpPtr ok_, cancel_;
};

// The window's size includes its title bar: the top of the drawing area lies this much lower.
constexpr int kTitleRoom = 32;

template <class T>
std::shared_ptr<T> place(const XbpPtr& parent, XbpPoint pos, XbpSize size) {
    auto p = XbpPart::make<T>();
    p->init(obj(parent), {}, pointValue(pos), sizeValue(size));
    return p;
}

}  // namespace

// ---- file dialog -------------------------------------------------------------------------------

std::optional<std::string> fileDialog(const XbpPtr& owner, const std::string& title, const std::string& defaultName) {
    const bool isPattern = defaultName.find_first_of("*?") != std::string::npos;
    const QString pattern = QString::fromStdU16String(toUtf16(isPattern ? defaultName : std::string("*")));
    QStringList names;
    for (const QString& f : QDir::current().entryList(QDir::Files, QDir::Name | QDir::IgnoreCase))
        if (wildMatch(pattern, f)) names << f;

    // As wide as its title, which the title bar would otherwise cut.
    const XbpSize size{std::max(360, titleWidth(title)), 320};
    OkCancelForm form(owner, title, size);
    const int top = size.h - kTitleRoom;
    auto name = place<XbpSLE>(form.area(), {10, top - 40}, {size.w - 20, 24});
    name->create();
    name->setData(Value(isPattern ? std::string() : defaultName));
    auto list = place<XbpListbox>(form.area(), {10, 50}, {size.w - 20, top - 100});
    for (const QString& f : names) list->addItem(fromUtf16(f.toStdU16String()));
    list->create();
    if (!names.isEmpty()) list->mark(1);

    std::optional<std::string> result;
    auto accept = [&] {
        std::string typed = name->editBuffer();
        while (!typed.empty() && typed.back() == ' ') typed.pop_back();
        if (!typed.empty() && typed.find_first_of("*?") == std::string::npos) result = typed;
        else if (int m = list->marked()) result = list->getItem(m);
        return result.has_value();
    };
    auto onEvent = [&](int n, const Value& mp1, const Value&, const XbpPtr& o) {
        if (o != list) return false;
        if (n == xbeP_ItemSelected) {
            result = list->getItem(static_cast<int>(mp1.n()));
            return true;
        }
        if (n == xbeP_ItemMarked) name->setData(Value(list->getItem(static_cast<int>(mp1.n()))));
        return false;
    };
    XbpPtr first = names.isEmpty() || !isPattern ? XbpPtr(name) : XbpPtr(list);
    if (!form.run(first, accept, onEvent)) return std::nullopt;
    return result;
}

// ---- font dialog -------------------------------------------------------------------------------

namespace {

std::string trimmedRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The faces offered: the three of the program's font table and every family installed on
// the machine (fontconfig, through Qt), each once, sorted without regard to case. A family
// without a code-page-850 spelling could not be stored in a slot and is left out.
std::vector<std::string> offeredFaces() {
    std::vector<std::string> faces = {"Arial", "Courier New", "Times New Roman"};
    for (const QString& f : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(f)) continue;
        const std::u16string u = f.toStdU16String();
        std::string cp = fromUtf16(u);
        if (toUtf16(cp) == u && !cp.empty()) faces.push_back(std::move(cp));
    }
    auto key = [](const std::string& f) { return upper(f); };
    std::stable_sort(faces.begin(), faces.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
    faces.erase(std::unique(faces.begin(), faces.end(), [&](const auto& a, const auto& b) { return key(a) == key(b); }),
                faces.end());
    return faces;
}

}  // namespace

std::optional<FontChoice> fontDialog(const XbpPtr& owner, const std::string& title, const std::string& presetFamily,
                                     double presetPoints, bool presetBold, bool presetItalic) {
    std::vector<std::string> faces = offeredFaces();
    // The preset family is marked as the slot names it: when it is not installed it is
    // offered all the same, and when it is chosen unchanged it is answered as written.
    const std::string wanted = upper(trimmedRight(presetFamily.empty() ? std::string("Arial") : presetFamily));
    auto same = [&](const std::string& f) { return upper(f) == wanted; };
    auto presetAt = std::find_if(faces.begin(), faces.end(), same);
    if (presetAt == faces.end()) {
        presetAt = std::find_if(faces.begin(), faces.end(), [&](const std::string& f) { return upper(f) > wanted; });
        presetAt = faces.insert(presetAt, trimmedRight(presetFamily));
    }
    const int faceMark = static_cast<int>(presetAt - faces.begin()) + 1;
    std::vector<int> sizes = {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24};
    const int presetSize = static_cast<int>(std::lround(presetPoints));
    if (presetSize > 0 && std::find(sizes.begin(), sizes.end(), presetSize) == sizes.end())
        sizes.insert(std::upper_bound(sizes.begin(), sizes.end(), presetSize), presetSize);

    const XbpSize size{380, 300};
    OkCancelForm form(owner, title.empty() ? std::string("Schriftart") : title, size);
    const int top = size.h - kTitleRoom;
    auto faceList = place<XbpListbox>(form.area(), {10, 90}, {200, top - 100});
    for (const std::string& f : faces) faceList->addItem(f);
    faceList->create();
    faceList->mark(faceMark);
    auto sizeList = place<XbpListbox>(form.area(), {220, 90}, {60, top - 100});
    int sizeMark = static_cast<int>(std::find(sizes.begin(), sizes.end(), 8) - sizes.begin()) + 1;
    for (size_t i = 0; i < sizes.size(); ++i) {
        sizeList->addItem(std::to_string(sizes[i]));
        if (sizes[i] == presetSize) sizeMark = static_cast<int>(i) + 1;
    }
    sizeList->create();
    sizeList->mark(sizeMark);
    auto bold = place<XbpCheckBox>(form.area(), {290, top - 40}, {80, 24});
    bold->setCaption(Value("Fett"));
    bold->create();
    bold->setSelection(presetBold);
    auto italic = place<XbpCheckBox>(form.area(), {290, top - 70}, {80, 24});
    italic->setCaption(Value("Kursiv"));
    italic->create();
    italic->setSelection(presetItalic);

    auto choice = [&] {
        FontChoice c;
        const int face = std::max(1, faceList->marked());
        c.family = face == faceMark && !presetFamily.empty() ? presetFamily : faces[static_cast<size_t>(face) - 1];
        c.points = sizes[static_cast<size_t>(std::max(1, sizeList->marked())) - 1];
        c.bold = bold->selection();
        c.italic = italic->selection();
        c.compoundName = std::to_string(int(c.points)) + "." + c.family + (c.bold ? " FETT" : "") +
                         (c.italic ? " KURSIV" : "");
        return c;
    };
    // The choice is read while the form still exists.
    std::optional<FontChoice> result;
    auto accept = [&] {
        result = choice();
        return true;
    };
    auto onEvent = [&](int n, const Value&, const Value&, const XbpPtr& o) {
        return n == xbeP_ItemSelected && (o == faceList || o == sizeList) && accept();
    };
    if (!form.run(faceList, accept, onEvent)) return std::nullopt;
    return result;
}

}  // namespace zev::xbp
