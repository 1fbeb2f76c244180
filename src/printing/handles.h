// The stretch handle: attached to a control, it surrounds it with eight small squares and lets the
// user move it (dragging inside) or size it (dragging a square), optionally on a grid, with the
// control's future outline drawn while dragging, and nudge it one pixel with the arrow keys.
// Several handles on one parent form a selection: their squares turn to the secondary colour and
// moving one moves them all.
//
//     TStretchHandle handle(designer);  // owned by the designer's widget tree
//     handle.Attach(label);             // the handle becomes a sibling of the label, on top of it
//
// The handle is transparent: only its squares are painted over the control below. Its bounds are
// the control's grown by 2 pixels to the left and top and by 3 to the right and bottom.
#pragma once

#include "ui/exceptions.h"
#include "ui/keys.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace printing {

// Attach was given a control a handle cannot surround (a window).
class EBadChild : public ui::Exception {
public:
    using ui::Exception::Exception;
};

// The part of the handle under the pointer.
enum class TDragZone : std::uint8_t {
    dzMove = 0,
    dzTopLeft = 1,
    dzTopRight = 2,
    dzBottomLeft = 3,
    dzBottomRight = 4,
    dzTop = 5,
    dzLeft = 6,
    dzBottom = 7,
    dzRight = 8,
};

// Left, top, width, height in the parent's coordinates; all zero is no rectangle.
struct HandleRect {
    std::int16_t left = 0, top = 0, width = 0, height = 0;
    bool isEmpty() const { return left == 0 && top == 0 && width == 0 && height == 0; }
    bool operator==(const HandleRect&) const = default;
};

class TStretchHandle : public QWidget {
    Q_OBJECT
public:
    // Hidden, disabled and detached; the owner (when given) keeps it in its widget tree while it
    // is detached.
    explicit TStretchHandle(QWidget* owner = nullptr);
    ~TStretchHandle() override;

    QWidget* AttachedControl() const { return attachedControl_; }
    bool IsAttached() const { return !attachedControl_.isNull(); }
    // Raises EBadChild for a window; null leaves the handle detached.
    void Attach(QWidget* control);
    void Detach();
    // Moves and sizes the handle, and the attached control with it; nothing changes while Locked.
    void SetBounds(int left, int top, int width, int height);

    QColor Color() const { return color_; }
    void setColor(const QColor& c);
    QColor SecondaryColor() const { return secondaryColor_; }
    void setSecondaryColor(const QColor& c);
    QColor CurrentColor() const { return currentColor_; }
    bool KeepAspectRatio() const { return keepAspectRatio_; }
    void setKeepAspectRatio(bool k) { keepAspectRatio_ = k; }
    bool Locked() const { return locked_; }
    void setLocked(bool l) { locked_ = l; }
    bool NoResize() const { return noResize_; }
    void setNoResize(bool n) { noResize_ = n; }
    // Grid steps from 1 (no snapping) to 100.
    int GridX() const { return gridX_; }
    void setGridX(int g);
    int GridY() const { return gridY_; }
    void setGridY(int g);
    bool SnapToGrid() const { return gridX_ > 1 || gridY_ > 1; }
    void setSnapToGrid(bool s); // true: an 8 × 8 grid; false: none
    Qt::CursorShape DragCursor() const { return dragCursor_; }
    void setDragCursor(Qt::CursorShape c) { dragCursor_ = c; }

    // The drag in course, for the designer and for checks.
    TDragZone DragZone() const { return dragZone_; }
    bool Tracking() const { return tracking_; }
    QPoint DragOrigin() const { return {dragOrigin_[0], dragOrigin_[1]}; }
    // The rectangle whose outline is drawn (empty when none), and the outline shown on the parent.
    HandleRect LastRect() const { return lastRect_; }
    QRect OutlineGeometry() const;

    // True when another handle on the same parent is attached.
    bool OtherHandleAttached() const;

    std::function<void(TStretchHandle*)> OnAttach;
    std::function<void(TStretchHandle*)> OnDetach;
    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
    std::function<void(Qt::MouseButton button, ui::TShiftState shift, int x, int y)> OnMouseDown;
    std::function<void(ui::TShiftState shift, int x, int y)> OnMouseMove;
    std::function<void(Qt::MouseButton button, ui::TShiftState shift, int x, int y)> OnMouseUp;
    std::function<void(ui::Word& key, ui::TShiftState shift)> OnKeyDown;
    std::function<void(QChar& key)> OnKeyPress;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void MouseDown(Qt::MouseButton button, ui::TShiftState shift, int x, int y);
    void MouseMove(ui::TShiftState shift, int x, int y);
    void MouseUp(Qt::MouseButton button, ui::TShiftState shift, int x, int y);
    void KeyDown(ui::Word& key, ui::TShiftState shift);
    void Snap(int& x, int& y) const;
    void Clamp(int& x, int& y) const;
    HandleRect CalcDragRect(int x, int y) const;
    void DrawDragRect(const HandleRect& r);
    void MoveOtherSelected(int dx, int dy);
    TDragZone ZoneAt(int x, int y, Qt::CursorShape& cursor) const;
    std::vector<TStretchHandle*> others() const; // the other attached handles on the parent

    std::int16_t dragOrigin_[2] = {0, 0};
    TDragZone dragZone_ = TDragZone::dzMove;
    bool tracking_ = false;
    HandleRect lastRect_;
    bool locked_ = false;
    bool noResize_ = false;
    QColor currentColor_ = Qt::black;
    bool keepAspectRatio_ = false;
    QColor color_ = Qt::black;
    QColor secondaryColor_ = QColor(128, 128, 128);
    std::uint8_t gridX_ = 1;
    std::uint8_t gridY_ = 1;
    QPointer<QWidget> attachedControl_;
    QPointer<QWidget> owner_;
    QPointer<QWidget> outline_;
    Qt::CursorShape dragCursor_ = Qt::DragMoveCursor;
    bool pressedLeft_ = false;
};

} // namespace printing
