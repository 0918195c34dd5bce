// The line grid of the invoice editor and of the batch entry stands under the fields above
// it, heading and rows inside the window, also when the window's size changes after it was
// built: a window manager that gives a window its frame late takes the frame's height off
// the content, and a clerk may make the window larger.
#include <QWidget>

#include "e2e_fixture.h"

namespace zev::e2e {
namespace {

struct GridScreen {
    const char* name;
    bool batch;              // the batch entry, else the invoice editor of case 1043
    const char* fieldAbove;  // the variable holding a field that stands above the grid
};

class GridPlace : public E2eTest, public ::testing::WithParamInterface<GridScreen> {
protected:
    // The grid lies inside its drawing area and below the field above it; its heading and
    // first row are inside the grid, the first row under the heading.
    static void gridInPlace(int heightChange) {
        SCOPED_TRACE("window height changed by " + std::to_string(heightChange) + " px");
        xbp::XbpBrowsePtr grid = modalGrid();
        ASSERT_TRUE(grid);
        QWidget* g = grid->widget();
        QWidget* area = g->parentWidget();
        Value above = vars::get(GetParam().fieldAbove);
        ASSERT_TRUE(above.isObject());
        QWidget* field = xbp::partOf(above)->widget();
        const QRect r = g->geometry();
        EXPECT_GE(r.top(), 0) << "grid top above its area";
        EXPECT_LE(r.bottom(), area->height() - 1);
        EXPECT_GT(r.top(), field->geometry().bottom()) << "grid over the field above it";
        EXPECT_GT(grid->headingHeight(), 0);
        ASSERT_TRUE(grid->getColumn(1));
        const Value first = grid->getColumn(1)->dataArea()->cellRect(1);
        ASSERT_TRUE(first.isArray()) << "no first row shown";
    }
};

TEST_P(GridPlace, TheGridStaysUnderTheFieldsAboveItWhenTheWindowChangesSize) {
    xbp::ScriptedUser s;
    if (GetParam().batch) {
        press(s, "Stapel-Eingabe");
    } else {
        s.key(xbp::altKey('S')).type("1043").key(13);
        s.key(xbp::altKey('X'));
        s.answer(7);  // "Noch keine Rechnung": no sample lines
    }
    s.check([] { gridInPlace(0); });
    // As a window manager does: the content loses a frame's height, then the clerk makes the
    // window larger than it was built.
    for (int change : {-30, 90}) {
        s.check([change] {
            QWidget* w = xbp::modalTop()->widget();
            w->resize(w->width() + change / 3, w->height() + change);
        });
        s.check([change] { gridInPlace(change); });
    }
    EXPECT_EQ(runProgram(s), "done");
}

INSTANTIATE_TEST_SUITE_P(
    Grids, GridPlace,
    ::testing::Values(GridScreen{"InvoiceEditor", false, "oSle0"}, GridScreen{"BatchEntry", true, "oSle"}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace zev::e2e
