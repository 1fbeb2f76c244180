/*
 * Runs a window's life on top of QDialog: its client area and menu, its modal loop, its closing
 * handlers and its keyboard. A modal result set by a handler is picked up later by a timer, which
 * goes through done() and closeModal() to end the loop; a close from the window itself enters by
 * closeEvent() and joins the same path. Keys are caught by an application-wide event filter,
 * offered first to the dialog's buttons, then to the form's preview handlers, and then sent on to
 * the control. A separate pass over a form's objects replaces their captions with the text kept in
 * their hints.
 */
#include "ui/form.h"

#include "ui/exceptions.h"
#include "ui/idioma.h"
#include "ui/platform.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>

namespace ui {

namespace {

// Built at first use, so a translation can be registered even while other static objects are being
// constructed.
std::vector<std::function<bool(QObject*, const QString&)>>& translations() {
    static std::vector<std::function<bool(QObject*, const QString&)>> t;
    return t;
}

// Whether the focused control, or a control it lies in, takes the key itself.
bool wantsKey(QWidget* target, QWidget* form, int key) {
    // The innermost control that implements WantsSpecialKeys decides, even when its answer is
    // false; the controls around it are not asked.
    for (QWidget* w = target; w && w != form; w = w->parentWidget()) {
        if (auto* s = dynamic_cast<const WantsSpecialKeys*>(w)) return s->WantsSpecialKey(key);
        // A widget inside an item view is its cell editor.
        if (qobject_cast<QAbstractItemView*>(w) && w != target) return true;
        // A writable text box keeps Enter for a new line, but Esc still goes to the cancel button.
        if (key != Qt::Key_Escape) {
            if (auto* p = qobject_cast<QPlainTextEdit*>(w); p && !p->isReadOnly()) return true;
            if (auto* t = qobject_cast<QTextEdit*>(w); t && !t->isReadOnly()) return true;
        }
    }
    return false;
}

void clickButton(QPushButton* b) {
    if (auto* ub = qobject_cast<Button*>(b))
        ub->Click();
    else
        b->click();
}

} // namespace

Form::Form(QWidget* parent) : QDialog(parent) {
    setFont(VclFont());
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    setSizeGripEnabled(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Each form filters the whole application's events, so eventFilter() must first check that the
    // key belongs to its own window.
    qApp->installEventFilter(this);
}

Form::~Form() {
    // qApp is null when the form is destroyed after the application object.
    if (qApp) qApp->removeEventFilter(this);
}

Form* Form::of(const QWidget* w) {
    // Null also for a widget whose top-level window is not a Form, such as a popup.
    return w ? qobject_cast<Form*>(w->window()) : nullptr;
}

int Form::menuHeight() const {
    return menu_ ? menu_->sizeHint().height() : 0;
}

void Form::setClientSize(int width, int height) {
    // The size given is the client area's; the menu comes on top of it. With a menu 22 high, 400 x
    // 300 makes the form 400 x 322 and puts the client at y = 22.
    const int h = height + menuHeight();
    // A dialog border fixes the size: the new size is fixed in its place.
    if (minimumSize() == maximumSize()) setFixedSize(width, h);
    resize(width, h);
    // A hidden widget gets its resize event only when shown, so the client is placed here too and
    // ClientWidth() and ClientHeight() are right before that.
    client_->setGeometry(0, menuHeight(), width, height);
}

int Form::ClientWidth() const {
    return client_->width();
}
int Form::ClientHeight() const {
    return client_->height();
}

void Form::setBounds(int left, int top, int width, int height) {
    // Kept because applyPosition() moves a poDesigned form back here at each Show() or
    // ShowModal().
    designedPos_ = QPoint(left, top);
    hasDesignedPos_ = true;
    move(designedPos_);
    setClientSize(width, height);
}

void Form::setBorderStyle(BorderStyle b) {
    switch (b) {
    case BorderStyle::bsSizeable:
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        break;
    case BorderStyle::bsDialog:
    case BorderStyle::bsSingle:
        // Freezes the size of the moment. Equal minimum and maximum sizes are also how
        // setClientSize() recognises a fixed form.
        setFixedSize(size());
        break;
    case BorderStyle::bsNone:
        setWindowFlag(Qt::FramelessWindowHint, true);
        break;
    }
}

void Form::setMainMenu(QMenuBar* menu) {
    const int clientH = client_->height();
    menu_ = menu;
    menu_->setParent(this);
    // Changing a widget's parent hides it, so the menu has to be shown again.
    menu_->show();
    // The form grows by the menu's height while the client area keeps the size it had.
    setClientSize(client_->width(), clientH);
}

void Form::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    const int mh = menuHeight();
    if (menu_) menu_->setGeometry(0, 0, width(), mh);
    // The reverse of setClientSize(): a form 322 high with a menu of 22 leaves 300 for the client.
    client_->setGeometry(0, mh, width(), height() - mh);
}

void Form::applyPosition() {
    switch (position_) {
    case FormPosition::poScreenCenter: {
        QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        if (!s) break;
        const QRect a = s->availableGeometry();
        // In an available area of 1920 x 1040 at the origin, a form of 400 x 322 goes to (760,
        // 359).
        move(a.left() + (a.width() - width()) / 2, a.top() + (a.height() - height()) / 2);
        break;
    }
    case FormPosition::poDesigned:
        if (hasDesignedPos_) move(designedPos_);
        break;
    case FormPosition::poDefault:
        break;
    }
}

int Form::ShowModal() {
    modalResult_ = mrNone;
    // Set before exec(), which shows the form, so that a result set in OnShow already queues its
    // check.
    inModal_ = true;
    applyPosition();
    exec();
    inModal_ = false;
    const int r = modalResult_;
    // A loop that ended without a result, for instance because the form was hidden, counts as
    // cancelled.
    return r == mrNone ? mrCancel : r;
}

void Form::Show() {
    applyPosition();
    show();
    raise();
    activateWindow();
}

void Form::Close() {
    if (inModal_)
        setModalResult(mrCancel);
    else
        close();
}

void Form::setModalResult(int r) {
    modalResult_ = r;
    // Nothing is queued while closeModal() runs its handlers, since it reads the result itself
    // when they return. checkQueued_ keeps a single check pending however many times the result is
    // set.
    if (r == mrNone || !inModal_ || inCloseModal_ || checkQueued_) return;
    checkQueued_ = true;
    // The zero timer lets the handler that set the result finish before the form closes.
    QTimer::singleShot(0, this, [this] { deferredCheck(); });
}

void Form::deferredCheck() {
    // A message box opened by the handler that set the result runs its own loop: wait for it.
    QWidget* top = QApplication::activeModalWidget();
    if (top && top != this && isVisible()) {
        QTimer::singleShot(10, this, [this] { deferredCheck(); });
        return;
    }
    // Cleared only now, so that results set during the wait do not start a second chain of timers.
    // The check uses the latest result, and mrNone leaves the form open.
    checkQueued_ = false;
    checkModalResult();
}

void Form::checkModalResult() {
    if (inModal_ && !inCloseModal_ && modalResult_ != mrNone && isVisible()) done(modalResult_);
}

bool Form::CloseQuery() {
    bool can = true;
    // A handler that throws counts as a refusal, so the form stays open.
    if (!Protect([&] {
            if (OnCloseQuery) OnCloseQuery(can);
        }))
        return false;
    return can;
}

// Asks the handlers whether the modal form may end. A refusal, an exception or caNone resets the
// result to mrNone and the loop goes on. A handler may also replace the result, or clear it to
// refuse. The other actions all just end the loop: caFree deletes nothing here, as ShowModal()
// still reads the result afterwards.
bool Form::closeModal() {
    inCloseModal_ = true;
    CloseAction action = CloseAction::caNone;
    const bool ok = Protect([&] {
        bool can = true;
        if (OnCloseQuery) OnCloseQuery(can);
        if (!can) return;
        action = CloseAction::caHide;
        if (OnClose) OnClose(action);
    });
    inCloseModal_ = false;
    if (!ok || action == CloseAction::caNone) modalResult_ = mrNone;
    return modalResult_ != mrNone;
}

void Form::done(int r) {
    // QDialog's own reject() arrives here with Rejected.
    if (r == QDialog::Rejected) r = mrCancel;
    modalResult_ = r;
    // closeChecked_ says that closeEvent() has already asked the handlers, which must not run
    // twice for one close.
    if (!closeChecked_ && !closeModal()) return;
    closeChecked_ = false;
    // Passes modalResult_ and not r, because the handlers may have changed it.
    QDialog::done(modalResult_);
}

void Form::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system, as when a minimised window is restored, and
    // does not run OnShow.
    if (!e->spontaneous())
        Protect([&] {
            if (OnShow) OnShow();
        });
}

void Form::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    // The event comes on losing activation as well; only gaining it runs OnActivate.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        Protect([&] {
            if (OnActivate) OnActivate();
        });
}

void Form::closeEvent(QCloseEvent* e) {
    if (!isVisible()) {
        e->accept();
        return;
    }
    if (inModal_) {
        // A second close while OnCloseQuery or OnClose is running is refused, so the handlers are
        // not re-entered.
        if (inCloseModal_) {
            e->ignore();
            return;
        }
        modalResult_ = mrCancel;
        if (closeModal()) {
            closeChecked_ = true;
            done(modalResult_);
            e->accept();
        } else {
            e->ignore();
        }
        return;
    }
    CloseAction action = CloseAction::caNone;
    const bool ok = Protect([&] {
        bool can = true;
        if (OnCloseQuery) OnCloseQuery(can);
        if (!can) return;
        action = CloseAction::caHide;
        if (OnClose) OnClose(action);
    });
    if (!ok || action == CloseAction::caNone) {
        e->ignore();
        return;
    }
    e->accept();
    // Deletion waits for the event loop, because the form is still inside its own event handler.
    if (action == CloseAction::caFree) deleteLater();
}

void Form::keyPressEvent(QKeyEvent* e) {
    // Enter and Esc were offered to the buttons before the control saw them; what comes back here
    // was not for a button, so the dialog's own handling (Esc closing it) must not run.
    e->ignore();
}

QWidget* Form::ActiveControl() const {
    QWidget* f = focusWidget();
    return f && f->window() == this ? f : nullptr;
}

void Form::setActiveControl(QWidget* w) {
    if (w) w->setFocus(Qt::OtherFocusReason);
}

void Form::SelectNext(QWidget* current, bool forward) {
    if (!current) current = ActiveControl();
    QWidget* w = current;
    // The focus chain is a ring: the walk ends on returning to its start, and the counter bounds
    // it in case the start is never met again.
    for (int guard = 0; w && guard < 1000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == current) break;
        if (w->window() == this && w->isVisibleTo(this) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void Form::Print() {
    PrintWindow(this);
}

bool Form::dialogKey(QWidget* target, QKeyEvent* e) {
    const int key = e->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!enter && key != Qt::Key_Escape) return false;
    // The keypad's Enter carries KeypadModifier and is accepted; Ctrl+Enter or Shift+Esc go on to
    // the control.
    if (e->modifiers() & ~Qt::KeypadModifier) return false;
    if (wantsKey(target, this, key)) return false;
    QPushButton* chosen = nullptr;
    if (enter) {
        // A focused button takes Enter before the default one; if it is disabled, the default
        // button is looked for.
        if (auto* b = qobject_cast<QPushButton*>(target); b && b->isEnabled()) chosen = b;
        if (!chosen)
            for (QPushButton* b : findChildren<QPushButton*>())
                if (b->window() == this && b->isDefault() && b->isEnabled() && b->isVisibleTo(this)) {
                    chosen = b;
                    break;
                }
    } else {
        for (Button* b : findChildren<Button*>())
            if (b->window() == this && b->Cancel() && b->isEnabled() && b->isVisibleTo(this)) {
                chosen = b;
                break;
            }
    }
    if (!chosen) return false;
    clickButton(chosen);
    return true;
}

bool Form::previewKey(QWidget* target, QKeyEvent* e) {
    QString text = e->text();
    bool changed = false;
    if (KeyPreview) {
        Word key = VirtualKey(e);
        if (key && OnKeyDown) {
            Protect([&] { OnKeyDown(key, e->modifiers()); });
            // A handler swallows the key by setting it to 0. If it throws, Protect() reports that
            // and the key goes on unless it was already cleared.
            if (key == 0) return true;
        }
        const QChar ch = KeyChar(e);
        if (!ch.isNull() && OnKeyPress) {
            QChar c = ch;
            Protect([&] { OnKeyPress(c); });
            if (c.isNull()) return true;
            // A replaced character travels as the text of a copied event, which keeps the original
            // key code.
            if (c != ch) {
                text = QString(c);
                changed = true;
            }
        }
    }
    if (e->key() == Qt::Key_F1 &&
        !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        int context = 0;
        // The nearest control with a help context wins, going outwards from the focused one; the
        // form's HelpContext is the last resort.
        for (QWidget* w = target; w && !context; w = w->parentWidget())
            context = helpContext(w);
        ShowHelpContext(context ? context : HelpContext);
        return true;
    }
    // Hand the key on to the control; while it travels up to the parents this filter lets it by.
    QKeyEvent copy(e->type(), e->key(), e->modifiers(), text, e->isAutoRepeat(), ushort(e->count()));
    QKeyEvent* send = changed ? &copy : e;
    // The previous event is put back afterwards, because handling a key can run another event loop
    // in which further keys pass through here.
    QEvent* previous = std::exchange(passing_, send);
    QPointer<QWidget> guard(target);
    QCoreApplication::sendEvent(target, send);
    passing_ = previous;
    // True even if the control ignored the key: it has been delivered, and letting the original
    // through would deliver it twice.
    return true;
}

bool Form::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress || e == passing_) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != this || !isVisible()) return false;
    auto* ke = static_cast<QKeyEvent*>(e);
    // Buttons come first, so OnKeyDown does not see an Enter or Esc that a button took.
    if (dialogKey(w, ke) || previewKey(w, ke)) {
        // Qt would offer an unaccepted key to the parent widgets next.
        ke->accept();
        return true;
    }
    return false;
}

// The hint holds the caption for the other language; an object without one keeps its text. The
// first cast that fits decides, so a derived class must be tested before its base. Registered
// translations see only the objects that no cast here matched, in order of registration, until one
// returns true.
void TradueixForm(QWidget* form) {
    if (!form || EsCatala()) return;
    if (const QString h = hint(form); !h.isEmpty()) form->setWindowTitle(h);
    for (QObject* o : form->findChildren<QObject*>()) {
        const QString h = hint(o);
        if (h.isEmpty()) continue;
        if (qobject_cast<Image*>(o)) continue;
        if (auto* l = qobject_cast<Label*>(o))
            l->setCaption(h);
        else if (auto* ql = qobject_cast<QLabel*>(o))
            ql->setText(h);
        else if (auto* m = qobject_cast<QMenu*>(o))
            m->setTitle(h);
        else if (auto* a = qobject_cast<QAction*>(o))
            a->setText(h);
        else if (auto* b = qobject_cast<QPushButton*>(o))
            b->setText(h);
        else if (auto* g = qobject_cast<QGroupBox*>(o))
            g->setTitle(h);
        else if (auto* c = qobject_cast<QCheckBox*>(o))
            c->setText(h);
        else
            for (auto& t : translations())
                if (t(o, h)) break;
    }
}

void RegisterTranslation(std::function<bool(QObject*, const QString&)> translate) {
    translations().push_back(std::move(translate));
}

} // namespace ui
