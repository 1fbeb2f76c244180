#include "printing/handles.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace printing {

namespace {

// The outline of the control's future bounds while dragging. It is a sibling drawn on top of the
// parent's other children and lets the pointer through, so the drag keeps going to the handle.
class DragOutline : public QWidget {
public:
    explicit DragOutline(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QPen pen(Qt::black, 1, Qt::DotLine);
        p.setPen(pen);
        p.drawRect(0, 0, std::max(0, width() - 1), std::max(0, height() - 1));
    }
};

// A rectangle given by its corners as the platform fills them: right and bottom excluded.
QRect corners(int left, int top, int right, int bottom) {
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

std::int16_t i16(int v) {
    return std::int16_t(std::clamp(v, -32768, 32767));
}

int grid(int g) {
    return std::clamp(g, 1, 100);
}

} // namespace

TStretchHandle::TStretchHandle(QWidget* owner) : QWidget(owner), owner_(owner) {
    setObjectName(QStringLiteral("StretchHandle"));
    // Nothing but the squares is painted: the control below stays visible.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    resize(24, 24);
    setEnabled(false);
    hide();
}

TStretchHandle::~TStretchHandle() {
    delete outline_.data();
}

void TStretchHandle::setColor(const QColor& c) {
    color_ = c;
    update();
}

void TStretchHandle::setSecondaryColor(const QColor& c) {
    secondaryColor_ = c;
    update();
}

void TStretchHandle::setGridX(int g) {
    gridX_ = std::uint8_t(grid(g));
}

void TStretchHandle::setGridY(int g) {
    gridY_ = std::uint8_t(grid(g));
}

void TStretchHandle::setSnapToGrid(bool s) {
    setGridX(s ? 8 : 1);
    setGridY(s ? 8 : 1);
}

std::vector<TStretchHandle*> TStretchHandle::others() const {
    std::vector<TStretchHandle*> out;
    if (!IsAttached() || !parentWidget()) return out;
    for (auto* h : parentWidget()->findChildren<TStretchHandle*>(Qt::FindDirectChildrenOnly))
        if (h != this && h->IsAttached()) out.push_back(h);
    return out;
}

bool TStretchHandle::OtherHandleAttached() const {
    return !others().empty();
}

void TStretchHandle::Attach(QWidget* control) {
    // A window has no parent to share with the handle.
    if (control && control->isWindow())
        throw EBadChild(QStringLiteral("Handles can not be attached to this component"));
    if (IsAttached()) Detach();
    if (OnAttach) OnAttach(this);
    if (!control) return;

    attachedControl_ = control;
    setParent(control->parentWidget());
    const QRect c = control->geometry();
    // Placing the handle around its control moves nothing, so even a locked handle takes its place.
    setGeometry(c.x() - 2, c.y() - 2, c.width() + 5, c.height() + 5);

    currentColor_ = color_;
    const auto otros = others();
    if (!otros.empty()) {
        currentColor_ = secondaryColor_;
        for (TStretchHandle* h : otros) {
            h->currentColor_ = h->secondaryColor_;
            h->update();
        }
    }

    lastRect_ = {};
    setEnabled(true);
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    update();
}

void TStretchHandle::Detach() {
    if (OnDetach) OnDetach(this);
    attachedControl_ = nullptr;
    locked_ = false;
    tracking_ = false;
    setEnabled(false);
    hide();
    // Back to the owner (or to no parent), out of the selection of the control's parent.
    if (parentWidget() != owner_.data()) setParent(owner_.data());
    delete outline_.data();
    lastRect_ = {};
}

void TStretchHandle::SetBounds(int left, int top, int width, int height) {
    if (locked_) return;
    if (QWidget* c = attachedControl_.data()) c->setGeometry(left + 2, top + 2, width - 5, height - 5);
    setGeometry(left, top, width, height);
}

void TStretchHandle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int rl = 0, rt = 0, rr = width() - 1, rb = height() - 1;
    const int mx = (rr - rl) / 2, my = (rb - rt) / 2;
    const QRect squares[] = {
        corners(rl, rt, rl + 5, rt + 5),     corners(rr - 5, rt, rr, rt + 5),
        corners(rr - 5, rb - 5, rr, rb),     corners(rl, rb - 5, rl + 5, rb),
        corners(mx - 2, rt, mx + 3, rt + 5), corners(mx - 2, rb - 5, mx + 3, rb),
        corners(rl, my - 2, rl + 5, my + 3), corners(rr - 5, my - 2, rr, my + 3),
    };
    for (const QRect& r : squares)
        p.fillRect(r, currentColor_);
}

void TStretchHandle::Snap(int& x, int& y) const {
    // Integer division truncates toward zero, as the grid always did.
    if (gridX_ > 1) x = gridX_ * (x / gridX_) - 2;
    if (gridY_ > 1) y = gridY_ * (y / gridY_) - 2;
}

void TStretchHandle::Clamp(int& x, int& y) const {
    // The pointer counts as staying inside the parent.
    const QWidget* p = parentWidget();
    if (!p) return;
    x = std::clamp(x, -this->x(), p->width() - this->x());
    y = std::clamp(y, -this->y(), p->height() - this->y());
}

TDragZone TStretchHandle::ZoneAt(int x, int y, Qt::CursorShape& cursor) const {
    const int cl = 0, ct = 0, cr = width(), cb = height();
    const double mx = (cr - cl) / 2.0, my = (cb - ct) / 2.0;
    struct Prova {
        bool match;
        TDragZone zone;
        Qt::CursorShape cursor;
    };
    // In this order, a later match replacing an earlier one: a thin control finds several.
    const Prova proves[] = {
        {std::abs(x - cl) < 5 && std::abs(y - ct) < 5, TDragZone::dzTopLeft, Qt::SizeFDiagCursor},
        {std::abs(x - cr) < 5 && std::abs(y - cb) < 5, TDragZone::dzBottomRight, Qt::SizeFDiagCursor},
        {std::abs(x - cr) < 5 && std::abs(y - ct) < 5, TDragZone::dzTopRight, Qt::SizeBDiagCursor},
        {std::abs(x - cl) < 5 && std::abs(y - cb) < 5, TDragZone::dzBottomLeft, Qt::SizeBDiagCursor},
        {std::abs(x - mx) < 3 && std::abs(y - ct) < 5, TDragZone::dzTop, Qt::SizeVerCursor},
        {std::abs(x - mx) < 3 && std::abs(y - cb) < 5, TDragZone::dzBottom, Qt::SizeVerCursor},
        {std::abs(y - my) < 3 && std::abs(x - cl) < 5, TDragZone::dzLeft, Qt::SizeHorCursor},
        {std::abs(y - my) < 3 && std::abs(x - cr) < 5, TDragZone::dzRight, Qt::SizeHorCursor},
    };
    TDragZone zone = TDragZone::dzMove;
    for (const Prova& p : proves) {
        if (!p.match) continue;
        zone = p.zone;
        cursor = p.cursor;
    }
    return zone;
}

HandleRect TStretchHandle::CalcDragRect(int x, int y) const {
    const int l = this->x(), t = this->y(), w = width(), h = height();
    const int dx = x - dragOrigin_[0], dy = y - dragOrigin_[1];
    int nl = l, nt = t, nw = w, nh = h;
    switch (dragZone_) {
    case TDragZone::dzMove:
        nl = l + dx;
        nt = t + dy;
        break;
    case TDragZone::dzTopLeft:
        nl = l + dx;
        nt = t + dy;
        nw = w - dx;
        nh = h - dy;
        break;
    case TDragZone::dzTopRight:
        nt = t + dy;
        nw = w + dx;
        nh = h - dy;
        break;
    case TDragZone::dzBottomLeft:
        nl = l + dx;
        nw = w - dx;
        nh = h + dy;
        break;
    case TDragZone::dzBottomRight:
        nw = w + dx;
        nh = h + dy;
        break;
    case TDragZone::dzTop:
        nt = t + dy;
        nh = h - dy;
        break;
    case TDragZone::dzLeft:
        nl = l + dx;
        nw = w - dx;
        break;
    case TDragZone::dzBottom:
        nh = h + dy;
        break;
    case TDragZone::dzRight:
        nw = w + dx;
        break;
    }
    // The control shrinks to nothing, never below.
    return {i16(nl), i16(nt), i16(std::max(nw, 5)), i16(std::max(nh, 5))};
}

QRect TStretchHandle::OutlineGeometry() const {
    return outline_ && outline_->isVisible() ? outline_->geometry() : QRect();
}

void TStretchHandle::DrawDragRect(const HandleRect& r) {
    if (!lastRect_.isEmpty() && outline_) outline_->hide();
    if (!r.isEmpty() && parentWidget()) {
        if (!outline_) outline_ = new DragOutline(parentWidget()); // owned by the parent
        // The control's future outline: the handle less its margins.
        outline_->setGeometry(r.left + 2, r.top + 2, r.width - 5, r.height - 5);
        outline_->show();
        outline_->raise();
    }
    lastRect_ = r;
}

void TStretchHandle::MoveOtherSelected(int dx, int dy) {
    for (TStretchHandle* h : others()) {
        h->update();
        h->SetBounds(h->x() + dx, h->y() + dy, h->width(), h->height());
    }
}

void TStretchHandle::MouseDown(Qt::MouseButton button, ui::TShiftState shift, int x, int y) {
    if (button == Qt::LeftButton && !locked_) {
        Snap(x, y);
        dragOrigin_[0] = i16(x);
        dragOrigin_[1] = i16(y);
        tracking_ = true;
        DrawDragRect(CalcDragRect(x, y));
    }
    if (OnMouseDown) OnMouseDown(button, shift, x, y);
}

void TStretchHandle::MouseMove(ui::TShiftState shift, int x, int y) {
    Qt::CursorShape shape = dragCursor_;
    TDragZone zone = TDragZone::dzMove;
    if (!OtherHandleAttached() && !noResize_) zone = ZoneAt(x, y, shape);
    if (locked_) shape = Qt::ForbiddenCursor;
    setCursor(shape);
    if (tracking_) {
        Snap(x, y);
        Clamp(x, y);
        DrawDragRect(CalcDragRect(x, y));
    } else {
        dragZone_ = zone;
    }
    if (OnMouseMove) OnMouseMove(shift, x, y);
}

void TStretchHandle::MouseUp(Qt::MouseButton button, ui::TShiftState shift, int x, int y) {
    if (button == Qt::LeftButton) {
        Snap(x, y);
        Clamp(x, y);
        if (tracking_) {
            const HandleRect n = CalcDragRect(x, y);
            DrawDragRect({});
            if (n.left != this->x() || n.top != this->y()) update();
            if (dragZone_ == TDragZone::dzMove) MoveOtherSelected(n.left - this->x(), n.top - this->y());
            SetBounds(n.left, n.top, n.width, n.height);
            tracking_ = false;
            setFocus(Qt::MouseFocusReason);
        }
    }
    if (OnMouseUp) OnMouseUp(button, shift, x, y);
}

void TStretchHandle::KeyDown(ui::Word& key, ui::TShiftState shift) {
    int dx = 0, dy = 0;
    switch (key) {
    case ui::VK_UP:
        dy = -1;
        break;
    case ui::VK_DOWN:
        dy = 1;
        break;
    case ui::VK_LEFT:
        dx = -1;
        break;
    case ui::VK_RIGHT:
        dx = 1;
        break;
    default:
        break;
    }
    if (dx || dy) {
        if (QWidget* c = attachedControl_.data()) c->update();
        update();
        SetBounds(x() + dx, y() + dy, width(), height());
        MoveOtherSelected(dx, dy);
    }
    if (OnKeyDown) OnKeyDown(key, shift);
}

void TStretchHandle::mousePressEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton) pressedLeft_ = true;
    ui::Protect([&] { MouseDown(e->button(), e->modifiers(), p.x(), p.y()); });
    e->accept();
}

void TStretchHandle::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    ui::Protect([&] { MouseMove(e->modifiers(), p.x(), p.y()); });
    e->accept();
}

void TStretchHandle::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    // A click is a press and a release of the left button over the handle.
    const bool click = e->button() == Qt::LeftButton && pressedLeft_ && rect().contains(p);
    if (e->button() == Qt::LeftButton) pressedLeft_ = false;
    ui::Protect([&] {
        MouseUp(e->button(), e->modifiers(), p.x(), p.y());
        if (click && OnClick) OnClick();
    });
    e->accept();
}

void TStretchHandle::mouseDoubleClickEvent(QMouseEvent* e) {
    ui::Protect([&] {
        if (e->button() == Qt::LeftButton && OnDblClick) OnDblClick();
    });
    // The second press of a double click still starts a drag, as any press does.
    mousePressEvent(e);
}

void TStretchHandle::keyPressEvent(QKeyEvent* e) {
    ui::Word key = ui::VirtualKey(e);
    ui::Protect([&] {
        KeyDown(key, e->modifiers());
        if (key && OnKeyPress && !e->text().isEmpty()) {
            QChar c = e->text().at(0);
            OnKeyPress(c);
        }
    });
    e->accept();
}

} // namespace printing
