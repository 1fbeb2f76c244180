// The base of every window of the program.
//
// A form is designed in Catalan; its controls carry their Spanish text as hints (TradueixForm).
// It is created by the code that shows it, shown modally and freed by that code:
//
//     auto f = std::make_unique<TFrmDCLIENTS>();
//     f->Tag = ModeFitxa::Afegir;
//     if (f->ShowModal() == ui::mrOk) ...
//
// Keys, as the class library handled them: Enter clicks the focused button, or else the default
// button; Esc clicks the cancel button (nothing happens without one); a control that takes those
// keys itself (a memo, a changed masked edit, an editing grid) gets them instead. With KeyPreview
// the form's OnKeyDown and OnKeyPress see every other key before the focused control. F1 shows the
// help page of the focused control's help context, or the form's.
//
// Closing: a button with a modal result, setModalResult(), Close(), Esc or the window's close
// button ask OnCloseQuery (which may refuse), then OnClose (whose action caNone, or a modal result
// set back to mrNone, keeps the form open).
#pragma once

#include "ui/controls.h"

#include <QDialog>

#include <functional>

namespace ui {

enum class CloseAction { caNone, caHide, caFree, caMinimize };
enum class FormPosition { poDesigned, poScreenCenter, poDefault };
enum class BorderStyle { bsSizeable, bsDialog, bsSingle, bsNone };

// The mode in which a list form opens a record or document form (in the form's Tag).
namespace ModeFitxa {
constexpr int Afegir = 1;
constexpr int Modificar = 3;
constexpr int Consultar = 4;
constexpr int Cobrar = 5;
} // namespace ModeFitxa

class Form : public QDialog {
    Q_OBJECT
public:
    explicit Form(QWidget* parent = nullptr);
    ~Form() override;

    int Tag = 0;
    int HelpContext = 0;
    bool KeyPreview = false;

    QString Caption() const { return windowTitle(); }
    void setCaption(const QString& c) { setWindowTitle(c); }
    QString Hint() const { return hint(this); }
    void setHint(const QString& h) { ui::setHint(this, h); }

    // Geometry: the client area is what lies under the menu.
    void setClientSize(int width, int height);
    int ClientWidth() const;
    int ClientHeight() const;
    void setBounds(int left, int top, int width, int height); // outer position, client size
    void setPosition(FormPosition p) { position_ = p; }
    void setBorderStyle(BorderStyle b);
    QWidget* Client() const { return client_; }
    void setMainMenu(QMenuBar* menu);
    QMenuBar* MainMenu() const { return menu_; }

    int ShowModal();
    void Show();
    void Close();
    int ModalResult() const { return modalResult_; }
    // While shown modally, a result other than mrNone closes the form once the running handler ends.
    void setModalResult(int r);
    bool InModal() const { return inModal_; }

    QWidget* ActiveControl() const;
    void setActiveControl(QWidget* w);
    // Moves the focus to the next (or previous) control after `current` in the tab order.
    void SelectNext(QWidget* current, bool forward = true);
    // Prints the image of the window (the class library's form printing).
    void Print();
    // Runs OnCloseQuery; false when it refused (or raised).
    bool CloseQuery();

    std::function<void()> OnShow;
    std::function<void()> OnActivate;
    std::function<void(bool& canClose)> OnCloseQuery;
    std::function<void(CloseAction& action)> OnClose;
    std::function<void(Word& key, TShiftState shift)> OnKeyDown;
    std::function<void(QChar& key)> OnKeyPress;

    // The form a control belongs to (nullptr when its window is not a Form).
    static Form* of(const QWidget* w);

    // Used by Button::Click: a click set a modal result; close now if the form is modal.
    void checkModalResult();

public slots:
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    bool closeModal(); // the close query and OnClose; false keeps the form open
    bool dialogKey(QWidget* target, QKeyEvent* e);
    bool previewKey(QWidget* target, QKeyEvent* e);
    void applyPosition();
    void deferredCheck();
    int menuHeight() const;

    QWidget* client_ = nullptr;
    QMenuBar* menu_ = nullptr;
    FormPosition position_ = FormPosition::poDesigned;
    QPoint designedPos_;
    bool hasDesignedPos_ = false;
    int modalResult_ = mrNone;
    bool inModal_ = false;
    bool inCloseModal_ = false;
    bool closeChecked_ = false;
    bool checkQueued_ = false;
    QEvent* passing_ = nullptr;
};

// Copies the Spanish hints into the captions when the language is not "C": the form's caption,
// then every label, menu item, button (not speed buttons), group box (radio groups included) and
// check box with a hint. Edits, grids, radio items and notebook pages keep their texts.
void TradueixForm(QWidget* form);

// Lets other layers translate their own components (report labels): the function is offered every
// object with a non-empty hint and returns true when it applied it.
void RegisterTranslation(std::function<bool(QObject* object, const QString& hint)> translate);

} // namespace ui
