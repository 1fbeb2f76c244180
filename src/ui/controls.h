// The controls the program's windows are built of, and one-line helpers that create each as a named
// member with the window's geometry:
//
//     bbnGravar = ui::NewButton(this, "bbnGravar", {8, 300, 89, 33}, "&Gravar", "&Grabar");
//     EditCNOM = ui::NewEdit(this, "EditCNOM", {96, 40, 305, 21}, 50);
//
// Geometry is left, top, width, height in pixels of the parent's client area (a form's client area
// lies under its menu). The caption is the Catalan text; the hint holds the Spanish text that
// TradueixForm applies to labels, buttons, check boxes, group boxes and menu items (speed buttons,
// panels, edits and list items keep their text). Each control's events are std::function members
// named as the class library named them (OnClick, OnChange, OnEnter, OnExit, OnKeyDown, OnKeyPress,
// OnDblClick); they run inside Protect(), so an exception reaches the application's handler.
// Key handlers receive the key code (ui::VK_F4, ...) and may set it to 0 to drop the key; key-press
// handlers receive the character (13 for Enter, 27 for Esc, 8 for Backspace) and may change it or set
// it to 0.
#pragma once

#include "ui/keys.h"
#include "ui/mask.h"
#include "ui/messages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include <functional>
#include <vector>

class QButtonGroup;
class QRadioButton;
class QPrinter;

namespace ui {

class Form;

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
};

// Properties every object of a window may carry.
void setHint(QObject* o, const QString& hint);
QString hint(const QObject* o);
void setTag(QObject* o, int tag);
int tag(const QObject* o);
void setHelpContext(QObject* o, int context);
int helpContext(const QObject* o);

// The font families of the original windows map to metric-compatible ones (Arial to Liberation Sans,
// Times New Roman to Liberation Serif, Courier New to Liberation Mono). Sizes are points at 96 dpi,
// kept in pixels so geometry does not depend on the screen.
QString MapFontFamily(const QString& family);
QFont VclFont(const QString& family = QStringLiteral("Arial"), int pointSize = 8, bool bold = false,
              bool italic = false, bool underline = false);

// Controls that take Enter or Esc themselves; otherwise those keys go to the form's default and
// cancel buttons.
class WantsSpecialKeys {
public:
    virtual ~WantsSpecialKeys() = default;
    virtual bool WantsSpecialKey(int qtKey) const = 0;
};

// The key handling every control of the layer shares: OnKeyDown, then OnKeyPress.
struct KeyEvents {
    std::function<void(Word& key, TShiftState shift)> OnKeyDown;
    std::function<void(QChar& key)> OnKeyPress;
    // Runs both handlers; false when the key was dropped. `text` gets the character to type when a
    // handler changed it.
    bool dispatch(QKeyEvent* e, QString& text);
};

// Focus events as the class library had them: only moves of the focus inside the window count, not
// the window losing activation to a message box or a menu.
struct FocusEvents {
    std::function<void()> OnEnter;
    std::function<void()> OnExit;
    static bool counts(Qt::FocusReason r);
    // A focus-in that enters the control: a move inside the window, or the window's first focus
    // when it is shown.
    bool entering(const QFocusEvent* e);

private:
    bool everFocused_ = false;
};

class Button : public QPushButton, public KeyEvents, public FocusEvents {
    Q_OBJECT
public:
    explicit Button(QWidget* parent = nullptr);
    QString Caption() const { return text(); }
    void setCaption(const QString& c) { setText(c); }
    int ModalResult() const { return modalResult_; }
    void setModalResult(int r) { modalResult_ = r; }
    bool Cancel() const { return cancel_; }
    void setCancel(bool c) { cancel_ = c; }
    // The button's action as a click does it: the form takes the button's modal result, then
    // OnClick runs; a modal form then closes with that result (also when OnClick raised).
    void Click();
    std::function<void()> OnClick;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    int modalResult_ = mrNone;
    bool cancel_ = false;
};

// A tool button that never takes the focus, so the edit being typed in keeps it.
class SpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit SpeedButton(QWidget* parent = nullptr);
    QString Caption() const { return text(); }
    void setCaption(const QString& c) { setText(c); }
    void setGlyph(const QIcon& icon) { setIcon(icon); }
    void Click() { click(); }
    std::function<void()> OnClick;
};

enum class Alignment { taLeftJustify, taRightJustify, taCenter };

class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);
    // "&" marks the accelerator of the focus control ("&&" is a literal "&").
    QString Caption() const { return caption_; }
    void setCaption(const QString& c);
    void setFocusControl(QWidget* w);
    void setAlignment(Alignment a);
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool a) { autoSize_ = a; }
    void setFontColor(const QColor& c);
    std::function<void()> OnClick;
    std::function<void()> OnDblClick;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void refresh();
    QString caption_;
    bool autoSize_ = true;
};

enum class BevelCut { bvNone, bvLowered, bvRaised };

class Panel : public QFrame {
    Q_OBJECT
public:
    explicit Panel(QWidget* parent = nullptr);
    QString Caption() const { return caption_; }
    void setCaption(const QString& c) {
        caption_ = c;
        update();
    }
    void setBevelOuter(BevelCut b);
    void setAlignment(Alignment a) {
        align_ = a;
        update();
    }
    void setColor(const QColor& c);
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QString caption_;
    Alignment align_ = Alignment::taCenter;
};

enum class BevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine };
enum class BevelStyle { bsLowered, bsRaised };

class Bevel : public QWidget {
    Q_OBJECT
public:
    explicit Bevel(QWidget* parent = nullptr);
    void setShape(BevelShape s) {
        shape_ = s;
        update();
    }
    void setStyle(BevelStyle s) {
        style_ = s;
        update();
    }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    BevelShape shape_ = BevelShape::bsBox;
    BevelStyle style_ = BevelStyle::bsLowered;
};

enum class CharCase { ecNormal, ecUpperCase, ecLowerCase };

// A one-line edit, with an optional edit mask (see ui/mask.h). Masked typing overwrites positions,
// skips literals and refuses characters the position does not take (with a beep).
class Edit : public QLineEdit, public KeyEvents, public FocusEvents, public WantsSpecialKeys {
    Q_OBJECT
public:
    explicit Edit(QWidget* parent = nullptr);

    // The text: with a mask, its saved form (blanks as spaces, literals when saved).
    QString Text() const;
    void setText(const QString& t); // hides QLineEdit::setText: applies the mask and the case
    QString EditText() const { return QLineEdit::text(); }

    int MaxLength() const { return maxLength_; }
    void setMaxLength(int n);
    CharCase charCase() const { return charCase_; }
    void setCharCase(CharCase c);
    const EditMask& Mask() const { return mask_; }
    void setEditMask(const QString& definition);
    bool IsMasked() const { return !mask_.isEmpty(); }
    void setPasswordChar(QChar c);
    bool Modified() const { return isModified(); }
    void setModified(bool m) { QLineEdit::setModified(m); }
    void SelectAll() { selectAll(); }
    void setColor(const QColor& c);
    void setFontColor(const QColor& c);
    // Raises EMaskError (and selects the edit) when a required position of the mask is blank.
    void ValidateEdit();

    std::function<void()> OnChange;
    std::function<void()> OnClick;
    std::function<void()> OnDblClick;

    bool WantsSpecialKey(int qtKey) const override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

    // Hooks for data-aware edits.
    // Asked before any key that changes the text; false drops the key with a beep.
    virtual bool CanModify() { return !isReadOnly(); }
    // Whether Esc puts the text back (a changed masked edit; a data-aware edit with a change).
    virtual bool EscapeResets() const { return !mask_.isEmpty() && isModified(); }
    // Puts the text back as it was when the edit got the focus (a data-aware edit reloads its field).
    virtual void Reset();
    // The edit is being left (only moves inside the window). False keeps the focus here.
    virtual bool Leaving();
    // A user change of the text.
    virtual void UserChanged() {}

    void setDisplayText(const QString& editText); // the text as shown, without conversion

private:
    bool typeMasked(QChar c);
    void eraseMasked(int from, int to); // blanks the editable positions in [from, to)
    void pasteMasked(const QString& s);
    QString applyCase(const QString& s) const;

    EditMask mask_;
    int maxLength_ = 0;
    CharCase charCase_ = CharCase::ecNormal;
    QString oldValue_;
    QString textWhenLeft_; // the text when the focus last went, to tell what the program filled in since
};
using MaskEdit = Edit;

enum class ScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class Memo : public QPlainTextEdit, public KeyEvents, public FocusEvents, public WantsSpecialKeys {
    Q_OBJECT
public:
    explicit Memo(QWidget* parent = nullptr);
    QStringList Lines() const;
    void setLines(const QStringList& lines);
    QString Text() const { return toPlainText(); }
    void setText(const QString& t);
    void setMaxLength(int n) { maxLength_ = n; }
    void setScrollBars(ScrollStyle s);
    void setWordWrap(bool w);
    void setWantReturns(bool w) { wantReturns_ = w; }
    std::function<void()> OnChange;
    bool WantsSpecialKey(int qtKey) const override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    virtual bool CanModify() { return !isReadOnly(); }
    virtual bool Leaving();
    virtual void UserChanged() {}
    bool loading_ = false;

private:
    int maxLength_ = 0;
    bool wantReturns_ = true;
};

class CheckBox : public QCheckBox, public KeyEvents, public FocusEvents {
    Q_OBJECT
public:
    explicit CheckBox(QWidget* parent = nullptr);
    QString Caption() const { return text(); }
    void setCaption(const QString& c) { setText(c); }
    bool Checked() const { return isChecked(); }
    void setChecked(bool c) { QCheckBox::setChecked(c); }
    // Runs whenever the state changes, by the user or by code (as the class library did).
    std::function<void()> OnClick;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

// A group box of radio items laid out in columns as the class library laid them.
class RadioGroup : public QGroupBox, public FocusEvents {
    Q_OBJECT
public:
    explicit RadioGroup(QWidget* parent = nullptr);
    QString Caption() const { return title(); }
    void setCaption(const QString& c) { setTitle(c); }
    QStringList Items() const { return items_; }
    void setItems(const QStringList& items);
    int Columns() const { return columns_; }
    void setColumns(int c);
    int ItemIndex() const { return index_; }
    // Runs OnClick when the index changes (by code too, as the class library did).
    void setItemIndex(int i);
    QRadioButton* button(int i) const;
    // Runs when the user or the code changes the chosen item.
    std::function<void()> OnClick;

protected:
    void resizeEvent(QResizeEvent* e) override;
    virtual void ItemChosen(int) {} // a user choice (data-aware groups write their field)
    virtual bool CanChange() { return true; }
    void setItemIndexQuiet(int i) { select(i, false); } // without OnClick (a data-aware group loading)

private:
    void arrange();
    void select(int i, bool byUser);
    QStringList items_;
    std::vector<QRadioButton*> buttons_;
    QButtonGroup* group_ = nullptr;
    int columns_ = 1;
    int index_ = -1;
    bool updating_ = false;
};

enum class ComboStyle { csDropDown, csDropDownList, csSimple };

class ComboBox : public QComboBox, public KeyEvents, public FocusEvents {
    Q_OBJECT
public:
    explicit ComboBox(QWidget* parent = nullptr);
    void setStyle(ComboStyle s);
    ComboStyle Style() const { return style_; }
    QStringList Items() const;
    void setItems(const QStringList& items);
    int ItemIndex() const { return currentIndex(); }
    void setItemIndex(int i) {
        setCurrentIndex(i);
        lastIndex_ = currentIndex();
    }
    QString Text() const;
    void setText(const QString& t); // selects the item with that text, or shows it when editable
    void setMaxLength(int n);
    // A user change: a choice from the list or typing in an editable box.
    std::function<void()> OnChange;
    std::function<void()> OnClick;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    virtual bool CanModify() { return true; }
    virtual void UserChanged() {}
    virtual bool Leaving() { return true; }

private:
    ComboStyle style_ = ComboStyle::csDropDown;
    int lastIndex_ = -1;
};

class ListBox : public QListWidget, public KeyEvents, public FocusEvents {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);
    QStringList Items() const;
    void setItems(const QStringList& items);
    void AddItem(const QString& s) { addItem(s); }
    int ItemIndex() const { return currentRow(); }
    void setItemIndex(int i) { setCurrentRow(i); }
    int Count() const { return count(); }
    bool Selected(int i) const;
    void setMultiSelect(bool m);
    std::function<void()> OnClick;
    std::function<void()> OnDblClick;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

// Pages, with tabs (the tabbed notebook) or without (the plain notebook).
class Notebook : public QTabWidget {
    Q_OBJECT
public:
    explicit Notebook(QWidget* parent = nullptr);
    QWidget* AddPage(const QString& name, const QString& caption);
    QWidget* Page(int i) const { return widget(i); }
    QWidget* Page(const QString& name) const;
    int PageIndex() const { return currentIndex(); }
    void setPageIndex(int i) { setCurrentIndex(i); }
    void setShowTabs(bool s);
    std::function<void()> OnChange;
};

class SpinEdit : public QSpinBox, public FocusEvents {
    Q_OBJECT
public:
    explicit SpinEdit(QWidget* parent = nullptr);
    int Value() const { return value(); }
    void setValue(int v) { QSpinBox::setValue(v); }
    std::function<void()> OnChange;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

class ProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);
    int Progress() const { return value(); }
    void setProgress(int v);
    void setMinValue(int v) { setMinimum(v); }
    void setMaxValue(int v) { setMaximum(v); }
};

class Image : public QLabel {
    Q_OBJECT
public:
    explicit Image(QWidget* parent = nullptr);
    bool LoadFromFile(const QString& path); // false (and an empty picture) when it cannot be read
    void setStretch(bool s) { setScaledContents(s); }
    void setCenter(bool c);
    bool IsEmpty() const;
    std::function<void()> OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// A grid of texts: cells addressed (column, row) as the class library did, fixed rows and columns
// drawn as headers.
class StringGrid : public QTableWidget, public KeyEvents, public FocusEvents {
    Q_OBJECT
public:
    explicit StringGrid(QWidget* parent = nullptr);
    int ColCount() const { return columnCount(); }
    int RowCount() const { return rowCount(); }
    void setColCount(int n);
    void setRowCount(int n);
    void setFixedCols(int n);
    void setFixedRows(int n);
    int FixedCols() const { return fixedCols_; }
    int FixedRows() const { return fixedRows_; }
    QString Cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);
    void setDefaultColWidth(int w);
    void setDefaultRowHeight(int h);
    void setColWidth(int col, int w) { setColumnWidth(col, w); }
    int Col() const { return currentColumn(); }
    int Row() const { return currentRow(); }
    void setCurrent(int col, int row);
    // Asked before a cell becomes the current one; set canSelect false to refuse.
    std::function<void(int col, int row, bool& canSelect)> OnSelectCell;
    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
    // Paints a cell in place of the default painting when set.
    std::function<void(QPainter& p, int col, int row, const QRect& r, bool selected)> OnDrawCell;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void styleFixed();
    int fixedCols_ = 1, fixedRows_ = 1;
    friend class StringGridSelection;
};

class MenuItem : public QAction {
    Q_OBJECT
public:
    explicit MenuItem(QObject* parent = nullptr);
    QString Caption() const { return text(); }
    void setCaption(const QString& c) { setText(c); }
    std::function<void()> OnClick;
};

// Common dialogs. Each Execute() returns true when the user chose; while a responder is installed
// (tests) it answers in place of the dialog.
struct CommonDialogRequest {
    enum class Kind { Open, Save, Font, Print } kind;
    QString title, fileName, initialDir, filter;
    QFont font;
    int copies = 1, fromPage = 0, toPage = 0;
};
using CommonDialogResponder = std::function<bool(CommonDialogRequest&)>;
CommonDialogResponder SetCommonDialogResponder(CommonDialogResponder r);

class FileDialog : public QObject {
    Q_OBJECT
public:
    explicit FileDialog(bool save, QObject* parent = nullptr);
    QString FileName;
    QString InitialDir;
    QString DefaultExt; // added to a name typed without one
    QString Title;
    // "Description|*.ext;*.ex2|Other|*.x" as the class library wrote filters.
    QString Filter;
    bool OverwritePrompt = true;
    bool Execute();

private:
    bool save_;
};
using OpenDialog = FileDialog;
using SaveDialog = FileDialog;

class FontDialog : public QObject {
    Q_OBJECT
public:
    explicit FontDialog(QObject* parent = nullptr);
    QFont Font;
    bool Execute();
};

class PrintDialog : public QObject {
    Q_OBJECT
public:
    explicit PrintDialog(QObject* parent = nullptr);
    int Copies = 1;
    int FromPage = 0, ToPage = 0, MinPage = 1, MaxPage = 1;
    bool Execute(QPrinter& printer);
};

// The helpers. `parent` is a form (the control goes into its client area), a panel, a group box or
// a notebook page. The name becomes the object's name.
Button* NewButton(QWidget* parent, const char* name, Rect r, const QString& caption, const QString& hint = {},
                  int modalResult = mrNone);
SpeedButton* NewSpeedButton(QWidget* parent, const char* name, Rect r, const QString& caption = {},
                            const QString& hint = {});
Label* NewLabel(QWidget* parent, const char* name, Rect r, const QString& caption, const QString& hint = {});
Panel* NewPanel(QWidget* parent, const char* name, Rect r, const QString& caption = {});
Bevel* NewBevel(QWidget* parent, const char* name, Rect r, BevelShape shape = BevelShape::bsBox);
Edit* NewEdit(QWidget* parent, const char* name, Rect r, int maxLength = 0, CharCase cc = CharCase::ecNormal);
Edit* NewMaskEdit(QWidget* parent, const char* name, Rect r, const QString& mask);
Memo* NewMemo(QWidget* parent, const char* name, Rect r);
CheckBox* NewCheckBox(QWidget* parent, const char* name, Rect r, const QString& caption,
                      const QString& hint = {});
RadioGroup* NewRadioGroup(QWidget* parent, const char* name, Rect r, const QString& caption,
                          const QString& hint, const QStringList& items, int columns = 1, int itemIndex = -1);
ComboBox* NewComboBox(QWidget* parent, const char* name, Rect r, const QStringList& items = {},
                      ComboStyle style = ComboStyle::csDropDown);
ListBox* NewListBox(QWidget* parent, const char* name, Rect r, const QStringList& items = {});
Notebook* NewNotebook(QWidget* parent, const char* name, Rect r, const QStringList& pageCaptions = {},
                      bool tabs = true);
SpinEdit* NewSpinEdit(QWidget* parent, const char* name, Rect r, int minValue, int maxValue, int value = 0);
StringGrid* NewStringGrid(QWidget* parent, const char* name, Rect r, int cols, int rows);
ProgressBar* NewProgressBar(QWidget* parent, const char* name, Rect r, int minValue = 0, int maxValue = 100);
Image* NewImage(QWidget* parent, const char* name, Rect r);
QMenuBar* NewMainMenu(Form* form, const char* name);
QMenu* NewMenu(QWidget* parent, const char* name, const QString& caption, const QString& hint = {});
MenuItem* NewMenuItem(QMenu* menu, const char* name, const QString& caption, const QString& hint = {},
                      const QKeySequence& shortcut = {});
void NewMenuSeparator(QMenu* menu);
QMenu* NewPopupMenu(QWidget* owner, const char* name);
void SetPopupMenu(QWidget* control, QMenu* menu); // shown on the control's context-menu click

// Where a control with that parent goes: a form's client area, else the parent itself.
QWidget* ContainerOf(QWidget* parent);
// Names and places a control created elsewhere (own classes derived from these).
template <class T> T* Place(T* w, const char* name, Rect r) {
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(r.left, r.top, r.width, r.height);
    w->show();
    return w;
}

} // namespace ui
