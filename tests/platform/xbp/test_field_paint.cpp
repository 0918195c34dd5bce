// Painting entry fields: the cached field panels are the picture Fusion draws, and a field
// given the text it already shows is not painted again, yet ends as if the text was set anew.
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTextDocument>
#include <QWidget>

#include <memory>

#include "platform/xbp/field_style.h"
#include "platform/xbp/xbpsle.h"
#include "xbp_test_support.h"

namespace zev::xbp::testing {
namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++count;
        return false;
    }
};

struct FieldLook {
    QSize size;
    QColor base;     // invalid: the style's own
    bool autoFill;   // the field fills its background itself
    bool readOnly;
    bool enabled;
};

// Fields side by side, three of them alike but for their colour, painted with `style` on the
// window's backing store, then given other texts (painted again from the style's cache when it
// has one). Answers both pictures as the screen holds them.
std::pair<QImage, QImage> paintedFields(QStyle* style) {
    const FieldLook looks[] = {
        {{120, 22}, QColor(255, 255, 215), true, false, true},
        {{120, 22}, QColor(240, 240, 240), true, false, true},
        {{120, 22}, QColor(200, 255, 200), true, false, true},
        {{120, 22}, QColor(255, 255, 255), true, true, true},
        {{90, 18}, QColor(255, 255, 215), true, false, false},
        {{200, 30}, QColor(), false, false, true},
        {{37, 11}, QColor(0, 0, 255), true, false, true},
    };
    QWidget window;
    window.setStyle(style);
    window.setAutoFillBackground(true);
    window.resize(460, 120);
    std::vector<QLineEdit*> fields;
    int x = 4, y = 4;
    for (const FieldLook& l : looks) {
        auto* e = new QLineEdit(&window);
        e->setStyle(style);
        e->setGeometry(x, y, l.size.width(), l.size.height());
        if (l.base.isValid()) {
            QPalette p = e->palette();
            p.setColor(QPalette::Base, l.base);
            e->setPalette(p);
        }
        e->setAutoFillBackground(l.autoFill);
        e->setReadOnly(l.readOnly);
        e->setEnabled(l.enabled);
        e->setText("Hinrichs");
        fields.push_back(e);
        x += l.size.width() + 6;
        if (x > 330) x = 4, y += 40;
    }
    window.show();
    auto grab = [&window] {
        window.repaint();
        QApplication::processEvents();
        return window.screen()->grabWindow(window.winId()).toImage();
    };
    const QImage first = grab();
    for (QLineEdit* e : fields) e->setText("Brackwelde-Süd");
    QApplication::processEvents();
    return {first, grab()};
}

class FieldPaint : public XbpTest {};

TEST_F(FieldPaint, CachedPanelsArePixelForPixelWhatFusionDraws) {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    std::unique_ptr<QStyle> cached(makeFieldStyle());
    ASSERT_TRUE(fusion && cached);
    const auto [plainFirst, plainSecond] = paintedFields(fusion.get());
    const auto [cachedFirst, cachedSecond] = paintedFields(cached.get());
    ASSERT_FALSE(plainFirst.isNull());
    EXPECT_NE(plainFirst, plainSecond);  // the texts were painted anew
    EXPECT_EQ(cachedFirst, plainFirst);
    EXPECT_EQ(cachedSecond, plainSecond);
}

class FieldSameText : public XbpTest {
protected:
    void SetUp() override {
        XbpTest::SetUp();
        dlg = makeDialog({50, 50}, {500, 400});
    }
    std::shared_ptr<XbpDialog> dlg;
};

// A record move gives every field its text: only the fields whose text changes are painted.
// A field given its own text again still loses its marking and caret position, and an edit
// made in the widget itself is forgotten, as when the text is set anew.
TEST_F(FieldSameText, SingleLineIsPaintedOnlyWhenItsTextChanges) {
    auto s = makeChild<XbpSLE>(dlg->drawingArea(), {10, 10}, {200, 24});
    auto* e = qobject_cast<QLineEdit*>(s->widget());
    ASSERT_TRUE(e);
    s->setData(Value("Hinrichs"));
    QApplication::processEvents();
    PaintCounter paints(e);

    s->setData(Value("Hinrichs"));
    QApplication::processEvents();
    EXPECT_EQ(paints.count, 0);

    s->setData(Value("Bosse"));
    QApplication::processEvents();
    EXPECT_EQ(paints.count, 1);
    EXPECT_EQ(s->editBuffer(), "Bosse");

    s->setMarked(2, 4);
    s->setData(Value("Bosse"));
    EXPECT_EQ(s->queryMarked(), (std::pair<int, int>{1, 1}));
    EXPECT_EQ(e->cursorPosition(), 0);
    EXPECT_FALSE(e->hasSelectedText());

    e->end(false);
    e->insert("x");
    e->backspace();  // the same text, edited in the widget
    ASSERT_TRUE(e->isUndoAvailable());
    s->setData(Value("Bosse"));
    EXPECT_FALSE(e->isUndoAvailable());
    EXPECT_FALSE(e->isModified());
    EXPECT_EQ(e->cursorPosition(), 0);
}

TEST_F(FieldSameText, MultiLineKeepsItsLayoutButStartsAtTheTop) {
    auto m = makeChild<XbpMLE>(dlg->drawingArea(), {10, 10}, {200, 60});
    auto* e = qobject_cast<QPlainTextEdit*>(m->widget());
    ASSERT_TRUE(e);
    std::string notes;
    for (int i = 1; i <= 30; ++i) notes += "Zeile " + std::to_string(i) + "\r\n";
    m->setData(Value(notes));
    QApplication::processEvents();
    const int revision = e->document()->revision();
    e->moveCursor(QTextCursor::End);
    e->ensureCursorVisible();
    QApplication::processEvents();
    ASSERT_GT(e->verticalScrollBar()->value(), 0);

    m->setData(Value(notes));
    EXPECT_EQ(e->document()->revision(), revision);  // not laid out anew
    EXPECT_EQ(e->textCursor().position(), 0);
    EXPECT_EQ(e->verticalScrollBar()->value(), 0);
    EXPECT_EQ(m->editBuffer(), notes);

    e->verticalScrollBar()->setValue(e->verticalScrollBar()->maximum());  // scrolled, caret at the top
    m->setData(Value(notes));
    EXPECT_EQ(e->verticalScrollBar()->value(), 0);

    e->moveCursor(QTextCursor::End);
    e->insertPlainText("x");
    QTextCursor c = e->textCursor();
    c.deletePreviousChar();  // the same text, edited in the widget
    ASSERT_TRUE(e->document()->isUndoAvailable());
    m->setData(Value(notes));
    EXPECT_FALSE(e->document()->isUndoAvailable());
    EXPECT_EQ(m->editBuffer(), notes);

    m->setData(Value("Erdbestattung"));
    EXPECT_EQ(m->editBuffer(), "Erdbestattung");
}

}  // namespace
}  // namespace zev::xbp::testing
