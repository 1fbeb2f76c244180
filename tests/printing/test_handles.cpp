// The stretch handle driven as the designer's user drives it: mouse moves, presses and releases on
// its squares and inside it, and the arrow keys, on a small parent with labels.
#include "printing/handles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>

using namespace printing;

namespace {

// Delivers the event synchronously, so its effects can be checked on return. button is the one
// that changed, buttons those held once the event has happened: a press therefore has the left
// button in both, a release has it in button only, and a move has no button of its own.
void mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
// With the default buttons this is a hover, which picks the zone; with the left button held it
// continues a drag.
void moveTo(QWidget* w, QPoint p, Qt::MouseButtons buttons = Qt::NoButton) {
    mouse(w, QEvent::MouseMove, p, Qt::NoButton, buttons);
}
void press(QWidget* w, QPoint p) {
    mouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
}
void release(QWidget* w, QPoint p) {
    mouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}
// Only letters carry text, in lower case, as from a keyboard without Shift; arrows and Home arrive
// with an empty text.
void keyClick(QWidget* w, Qt::Key key) {
    const QString text = key >= Qt::Key_A && key <= Qt::Key_Z ? QString(QChar(key)).toLower() : QString();
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &up);
}
// Activation reaches the window through the event loop, so events are processed until it arrives,
// for five seconds at most. The result is the final state, false when the time ran out.
bool waitActive(QWidget* w) {
    QElapsedTimer t;
    t.start();
    while (!w->isActiveWindow() && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return w->isActiveWindow();
}
// Hovers (which picks the zone), presses, moves and releases; positions in handle coordinates.
void drag(QWidget* w, QPoint from, QPoint to) {
    // The hover has to come first: the press starts a drag in the zone already chosen and the zone
    // then stays fixed. Without it the drag would use the zone of an earlier position.
    moveTo(w, from);
    press(w, from);
    moveTo(w, to, Qt::LeftButton);
    release(w, to);
}

// A 400 × 300 parent holding a label at (10, 20) of 50 × 16, and a handle owned by the parent.
class Handles : public ::testing::Test {
protected:
    // The labels and the handle are children of parent, which deletes them when the fixture is
    // destroyed; the raw pointers here own nothing.
    void SetUp() override {
        parent.resize(400, 300);
        label = new QLabel("text", &parent);
        label->setGeometry(10, 20, 50, 16);
        second = new QLabel("other", &parent);
        second->setGeometry(200, 100, 40, 20);
        handle = new TStretchHandle(&parent);
        parent.show();
        parent.activateWindow();
        // A widget has keyboard focus only in an active window, and the attach test checks
        // hasFocus.
        ASSERT_TRUE(waitActive(&parent));
    }

    QWidget parent;
    QLabel* label = nullptr;
    QLabel* second = nullptr;
    TStretchHandle* handle = nullptr;
};

} // namespace

TEST_F(Handles, StartsDetachedHiddenAndDisabled) {
    EXPECT_EQ(handle->size(), QSize(24, 24));
    EXPECT_FALSE(handle->IsAttached());
    EXPECT_FALSE(handle->isVisible());
    EXPECT_FALSE(handle->isEnabled());
    EXPECT_EQ(handle->Color(), QColor(Qt::black));
    EXPECT_EQ(handle->SecondaryColor(), QColor(128, 128, 128));
    EXPECT_FALSE(handle->Locked());
    EXPECT_FALSE(handle->NoResize());
    EXPECT_FALSE(handle->KeepAspectRatio());
    EXPECT_FALSE(handle->SnapToGrid());
    EXPECT_EQ(handle->GridX(), 1);
}

// Snapping is not a separate switch: it is on as soon as either step is above 1, so (1, 2) snaps.
// Steps are held within 1 to 100: (0, -3) becomes (1, 1) and does not snap, and 200 becomes 100.
TEST_F(Handles, GridSteps) {
    struct GridCase {
        int x, y;
        bool snaps;
    };
    const GridCase cases[] = {{1, 1, false}, {1, 2, true}, {8, 1, true}, {0, -3, false}, {200, 100, true}};
    for (const GridCase& c : cases) {
        handle->setGridX(c.x);
        handle->setGridY(c.y);
        EXPECT_EQ(handle->SnapToGrid(), c.snaps) << c.x << "," << c.y;
        EXPECT_GE(handle->GridX(), 1);
        EXPECT_LE(handle->GridX(), 100);
    }
    // Both steps are 100 after the last case; switching snapping on replaces them with 8, and
    // switching it off puts them back to 1.
    handle->setSnapToGrid(true);
    EXPECT_EQ(handle->GridX(), 8);
    EXPECT_EQ(handle->GridY(), 8);
    handle->setSnapToGrid(false);
    EXPECT_EQ(handle->GridX(), 1);
    EXPECT_EQ(handle->GridY(), 1);
}

TEST_F(Handles, AttachingSurroundsTheControlWithoutMovingIt) {
    std::vector<std::string> events;
    handle->OnAttach = [&](TStretchHandle* h) {
        EXPECT_EQ(h, handle);
        events.push_back("attach");
    };
    handle->OnDetach = [&](TStretchHandle*) { events.push_back("detach"); };
    handle->Attach(label);
    EXPECT_EQ(handle->AttachedControl(), label);
    // The handle reaches 2 pixels beyond the control at the left and top and 3 at the right and
    // bottom: (10, 20) of 50 × 16 gives (8, 18) of 55 × 21.
    EXPECT_EQ(handle->geometry(), QRect(8, 18, 55, 21));
    EXPECT_EQ(label->geometry(), QRect(10, 20, 50, 16));
    EXPECT_EQ(handle->parentWidget(), &parent);
    EXPECT_TRUE(handle->isVisible());
    EXPECT_TRUE(handle->isEnabled());
    EXPECT_TRUE(handle->hasFocus());
    // A handle alone has the primary colour; the secondary one marks a selection of several.
    EXPECT_EQ(handle->CurrentColor(), handle->Color());
    EXPECT_TRUE(handle->LastRect().isEmpty());

    // Attaching elsewhere detaches first.
    handle->Attach(second);
    EXPECT_EQ(handle->geometry(), QRect(198, 98, 45, 25));
    EXPECT_EQ(events, (std::vector<std::string>{"attach", "detach", "attach"}));

    // The lock belongs to the attachment: detaching clears it.
    handle->setLocked(true);
    handle->Detach();
    EXPECT_EQ(handle->AttachedControl(), nullptr);
    EXPECT_FALSE(handle->Locked());
    EXPECT_FALSE(handle->isVisible());
    EXPECT_FALSE(handle->isEnabled());
    EXPECT_EQ(events.back(), "detach");

    // No control: the handle stays detached, the event fired all the same.
    handle->Attach(nullptr);
    EXPECT_FALSE(handle->IsAttached());
    EXPECT_FALSE(handle->isVisible());
    EXPECT_EQ(events.back(), "attach");
}

TEST_F(Handles, RefusesAWindow) {
    handle->Attach(label);
    // A widget without a parent is a window, with no parent for the handle to share.
    QWidget window;
    // Caught by hand rather than with EXPECT_THROW, so that the message can be compared too.
    try {
        handle->Attach(&window);
        FAIL() << "no exception";
    } catch (const EBadChild& e) {
        EXPECT_EQ(e.message(), "Handles can not be attached to this component");
    }
    // Still around the label, as it was.
    EXPECT_EQ(handle->AttachedControl(), label);
    EXPECT_EQ(handle->geometry(), QRect(8, 18, 55, 21));
    EXPECT_TRUE(handle->isVisible());
}

TEST_F(Handles, DraggingMovesOrSizesTheControl) {
    // The handle is at (8, 18), 55 × 21; positions are in its own coordinates.
    struct DragCase {
        const char* name;
        QPoint from, to;
        // The bounds expected of the control, in the parent's coordinates, unlike from and to.
        QRect control;
        // Rows that stop before these two members get a step of 1 and a handle that sizes.
        int grid = 1;
        bool noResize = false;
    };
    // The first case drags by (+10, +4), so 50 × 16 becomes 60 × 20. In the second, (+99, +99)
    // carries the top left corner to (109, 119) and the size stops at 0 instead of turning
    // negative. A pointer outside the parent is held at its edge: x = -500 counts as -8, the
    // parent's left edge seen from a handle at 8, so the move is -8 - 25 = -33 and the control
    // lands at -23. Likewise the bottom edge is at 300 - 18 = 282.
    const DragCase cases[] = {
        {"bottom-right square", {53, 19}, {63, 23}, {10, 20, 60, 20}},
        {"top-left square past the opposite corner", {1, 1}, {100, 100}, {109, 119, 0, 0}},
        {"top-right square", {54, 1}, {58, -3}, {10, 16, 54, 20}},
        {"bottom-left square", {1, 20}, {-3, 24}, {6, 20, 54, 20}},
        {"top square", {27, 1}, {27, -5}, {10, 14, 50, 22}},
        {"bottom square", {27, 20}, {27, 30}, {10, 20, 50, 26}},
        {"left square", {1, 10}, {-4, 10}, {5, 20, 55, 16}},
        {"right square", {54, 10}, {60, 10}, {10, 20, 56, 16}},
        {"inside moves", {25, 10}, {35, 15}, {20, 25, 50, 16}},
        {"released beyond the parent's left edge", {25, 10}, {-500, 10}, {-23, 20, 50, 16}},
        {"released beyond the parent's bottom edge", {25, 10}, {25, 900}, {10, 20 + 282 - 10, 50, 16}},
        {"on a grid of 8", {13, 10}, {29, 10}, {26, 20, 50, 16}, 8},
        {"a square that does not size", {53, 19}, {63, 23}, {20, 24, 50, 16}, 1, true},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same bounds; Attach comes after this, since the handle takes
        // its geometry from the control.
        label->setGeometry(10, 20, 50, 16);
        handle->setGridX(c.grid);
        handle->setGridY(c.grid);
        handle->setNoResize(c.noResize);
        handle->Attach(label);
        drag(handle, c.from, c.to);
        EXPECT_EQ(label->geometry(), c.control);
        EXPECT_EQ(handle->geometry(), c.control.adjusted(-2, -2, 3, 3));
        // Release must end the drag completely: no tracking, no outline and no remembered
        // rectangle.
        EXPECT_FALSE(handle->Tracking());
        EXPECT_TRUE(handle->OutlineGeometry().isNull());
        EXPECT_TRUE(handle->LastRect().isEmpty());
    }
}

TEST_F(Handles, SnapsThePressToTheGrid) {
    handle->Attach(label);
    struct SnapCase {
        int grid;
        QPoint at, origin;
    };
    // With a step above 1, a coordinate goes down to a multiple of the step and then loses the 2
    // pixels of the handle's margin: 13 on a grid of 8 gives 8 - 2 = 6, and 3 gives 0 - 2 = -2.
    // With a step of 1 it stays as it is.
    const SnapCase cases[] = {
        {8, {13, 13}, {6, 6}}, {1, {13, 13}, {13, 13}}, {8, {3, 7}, {-2, -2}}, {5, {10, 4}, {8, -2}}};
    for (const SnapCase& c : cases) {
        handle->setGridX(c.grid);
        handle->setGridY(c.grid);
        // Picks the moving zone first, whatever zone the press position would have given.
        moveTo(handle, {25, 10});
        press(handle, c.at);
        EXPECT_EQ(handle->DragOrigin(), c.origin) << c.grid;
        release(handle, c.at);
    }
}

TEST_F(Handles, OutlinesTheFutureBoundsWhileDragging) {
    handle->Attach(label);
    moveTo(handle, {53, 19});
    press(handle, {53, 19});
    EXPECT_TRUE(handle->Tracking());
    // The outline follows the control's bounds, not the handle's, and at the press equals the
    // present ones.
    EXPECT_EQ(handle->OutlineGeometry(), QRect(10, 20, 50, 16));
    moveTo(handle, {63, 23}, Qt::LeftButton);
    EXPECT_EQ(handle->OutlineGeometry(), QRect(10, 20, 60, 20));
    // LastRect includes the handle's margin: the future control of 60 × 20 gives 65 × 25, starting
    // at (8, 18).
    EXPECT_EQ(handle->LastRect(), (HandleRect{8, 18, 65, 25}));
    // The control changes only on release.
    EXPECT_EQ(label->geometry(), QRect(10, 20, 50, 16));
    // The zone is fixed for the whole drag, wherever the pointer goes.
    moveTo(handle, {25, 10}, Qt::LeftButton);
    EXPECT_EQ(handle->DragZone(), TDragZone::dzBottomRight);
    // The release position decides the result: the pointer was last moved to (25, 10), yet the
    // control gets the 60 × 20 that belongs to (63, 23).
    release(handle, {63, 23});
    EXPECT_TRUE(handle->OutlineGeometry().isNull());
    EXPECT_EQ(label->geometry(), QRect(10, 20, 60, 20));
}

TEST_F(Handles, ZonesAndCursors) {
    struct ZoneCase {
        QRect control;
        QPoint at;
        TDragZone zone;
        Qt::CursorShape cursor;
    };
    // The control of 50 × 16 has a handle of 55 × 21, and the line of 100 × 1 one of 105 × 6.
    // There y = 3 is near the top, the middle and the bottom at once, so the expected zones pin
    // down the order of the tests: bottom wins over top, and at the ends left and right win over
    // the corners.
    const ZoneCase cases[] = {
        {{10, 20, 50, 16}, {1, 1}, TDragZone::dzTopLeft, Qt::SizeFDiagCursor},
        {{10, 20, 50, 16}, {53, 19}, TDragZone::dzBottomRight, Qt::SizeFDiagCursor},
        {{10, 20, 50, 16}, {53, 1}, TDragZone::dzTopRight, Qt::SizeBDiagCursor},
        {{10, 20, 50, 16}, {1, 19}, TDragZone::dzBottomLeft, Qt::SizeBDiagCursor},
        {{10, 20, 50, 16}, {27, 1}, TDragZone::dzTop, Qt::SizeVerCursor},
        {{10, 20, 50, 16}, {30, 20}, TDragZone::dzBottom, Qt::SizeVerCursor},
        {{10, 20, 50, 16}, {1, 10}, TDragZone::dzLeft, Qt::SizeHorCursor},
        {{10, 20, 50, 16}, {54, 13}, TDragZone::dzRight, Qt::SizeHorCursor},
        {{10, 20, 50, 16}, {25, 10}, TDragZone::dzMove, Qt::DragMoveCursor},
        // The middle of a 55-pixel edge is at 27.5: 30 is near it, 31 is not.
        {{10, 20, 50, 16}, {30, 1}, TDragZone::dzTop, Qt::SizeVerCursor},
        {{10, 20, 50, 16}, {31, 1}, TDragZone::dzMove, Qt::DragMoveCursor},
        // A one-pixel line: the handle is 6 high and the later tests win.
        {{10, 20, 100, 1}, {52, 3}, TDragZone::dzBottom, Qt::SizeVerCursor},
        {{10, 20, 100, 1}, {2, 3}, TDragZone::dzLeft, Qt::SizeHorCursor},
        {{10, 20, 100, 1}, {103, 3}, TDragZone::dzRight, Qt::SizeHorCursor},
        {{10, 20, 100, 1}, {2, 6}, TDragZone::dzBottomLeft, Qt::SizeBDiagCursor},
    };
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.control.height() << " at " << c.at.x() << "," << c.at.y());
        label->setGeometry(c.control);
        // Attached again for each case, because the handle's size, and with it the zones, follows
        // from the control's bounds.
        handle->Attach(label);
        moveTo(handle, c.at);
        EXPECT_EQ(handle->DragZone(), c.zone);
        EXPECT_EQ(handle->cursor().shape(), c.cursor);
    }
}

TEST_F(Handles, ALockedHandleNeitherMovesNorSizes) {
    handle->Attach(label);
    handle->setLocked(true);
    std::vector<int> keys;
    // Records the keys the handle reports: a locked handle still passes the arrow key on, though
    // it moves nothing.
    handle->OnKeyDown = [&](ui::Word& key, ui::TShiftState) { keys.push_back(key); };
    for (QPoint at : {QPoint(25, 10), QPoint(1, 1)}) {
        moveTo(handle, at);
        EXPECT_EQ(handle->cursor().shape(), Qt::ForbiddenCursor);
    }
    drag(handle, {1, 1}, {30, 30});
    drag(handle, {25, 10}, {40, 40});
    keyClick(handle, Qt::Key_Right);
    // The lock also covers bounds set from code, not just the mouse and the keys.
    handle->SetBounds(0, 0, 100, 100);
    EXPECT_EQ(label->geometry(), QRect(10, 20, 50, 16));
    EXPECT_EQ(handle->geometry(), QRect(8, 18, 55, 21));
    EXPECT_EQ(keys, std::vector<int>{ui::VK_RIGHT});
}

TEST_F(Handles, ArrowKeysNudgeByOnePixelWhateverTheGrid) {
    // Sets a grid of 8, so a step of one pixel below shows that the keys ignore it.
    handle->setSnapToGrid(true);
    handle->Attach(label);
    struct KeyCase {
        Qt::Key key;
        QPoint at;
    };
    // The positions add up from case to case, so the order matters: right, down, left and up go
    // round and end at (10, 20), where a letter and Home leave the control.
    const KeyCase cases[] = {{Qt::Key_Right, {11, 20}}, {Qt::Key_Down, {11, 21}}, {Qt::Key_Left, {10, 21}},
                             {Qt::Key_Up, {10, 20}},    {Qt::Key_A, {10, 20}},    {Qt::Key_Home, {10, 20}}};
    for (const KeyCase& c : cases) {
        keyClick(handle, c.key);
        EXPECT_EQ(label->geometry(), QRect(c.at, QSize(50, 16))) << c.key;
        EXPECT_EQ(handle->geometry(), label->geometry().adjusted(-2, -2, 3, 3));
    }
}

TEST_F(Handles, SeveralHandlesFormASelection) {
    // A child of parent living on the stack: it is destroyed at the end of the test, before the
    // fixture's parent, and takes itself out of the parent's children, so it is not deleted twice.
    TStretchHandle other(&parent);
    other.Attach(second);
    EXPECT_EQ(other.CurrentColor(), other.Color());
    // The second attachment recolours the first handle as well, as the next checks show.
    handle->Attach(label);
    EXPECT_EQ(handle->CurrentColor(), handle->SecondaryColor());
    EXPECT_EQ(other.CurrentColor(), other.SecondaryColor());

    // With a selection, a square does not size: the drag moves every selected control.
    moveTo(handle, {53, 19});
    EXPECT_EQ(handle->DragZone(), TDragZone::dzMove);
    // A drag by (+10, +5) on one handle shifts both controls by the same amount, and the other
    // handle follows its own control.
    drag(handle, {53, 19}, {63, 24});
    EXPECT_EQ(label->geometry(), QRect(20, 25, 50, 16));
    EXPECT_EQ(second->geometry(), QRect(210, 105, 40, 20));
    EXPECT_EQ(other.geometry(), second->geometry().adjusted(-2, -2, 3, 3));

    // The arrow keys work on the whole selection too, though only one handle gets the key.
    keyClick(handle, Qt::Key_Left);
    EXPECT_EQ(label->geometry().topLeft(), QPoint(19, 25));
    EXPECT_EQ(second->geometry().topLeft(), QPoint(209, 105));

    // A detached handle is no longer part of the selection.
    other.Detach();
    // Moves the label from 19 to 24 while the other control stays at 209.
    drag(handle, {25, 10}, {30, 10});
    EXPECT_EQ(label->geometry().topLeft(), QPoint(24, 25));
    EXPECT_EQ(second->geometry().topLeft(), QPoint(209, 105));
}

TEST_F(Handles, PaintsOnlyTheEightSquares) {
    handle->Attach(label); // 55 × 21
    QImage img(handle->size(), QImage::Format_ARGB32);
    // On white, whatever the handle does not paint stays white. The empty render flags below keep
    // the widget's background from being drawn over it.
    img.fill(Qt::white);
    handle->render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
    struct Pixel {
        QPoint at;
        bool square;
    };
    // The squares are 5 pixels wide. Across 55 pixels they start at 0, 25 and 49, and down 21
    // pixels at 0, 8 and 15, so column 54 and row 20 stay empty. The points sit on both sides of
    // these limits: (4, 4) is painted, (5, 5) is not.
    const Pixel pixels[] = {
        {{0, 0}, true},    {{4, 4}, true},   {{5, 5}, false},  {{49, 0}, true},   {{53, 4}, true},
        {{54, 0}, false},  {{49, 15}, true}, {{53, 19}, true}, {{54, 20}, false}, {{0, 19}, true},
        {{0, 20}, false},  {{25, 0}, true},  {{29, 4}, true},  {{30, 0}, false},  {{24, 0}, false},
        {{27, 19}, true},  {{0, 8}, true},   {{4, 12}, true},  {{0, 13}, false},  {{53, 10}, true},
        {{27, 10}, false}, {{20, 2}, false},
    };
    for (const Pixel& p : pixels)
        EXPECT_EQ(img.pixelColor(p.at) == QColor(Qt::black), p.square) << p.at.x() << "," << p.at.y();
}

// Widgets need a QApplication before the first test creates one, hence a main of its own.
int main(int argc, char** argv) {
    // Has to precede the QApplication, which reads the variable when constructed. A platform
    // already set is respected, so the tests can also run on a real display.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    // Keeps a reference to argc, and comes after the test library has taken its own options out of
    // argv.
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
