// The program's own data-aware edit for numbers and dates.
//
// Numeric fields (N and F) are shown in a float format with a number of decimals, typed under
// strict rules (one "-" at the start, one decimal separator, the integer part and the decimals each
// limited by MaxLength and Decimals) and drawn in NegativeColor below zero. Date fields open the
// calendar dialog with F4 or a double click, and a date left as a blank mask is stored empty. Every
// other field behaves as the plain data-aware edit.
#pragma once

#include "ui/dbcontrols.h"
#include "ui/format.h"

#include <QColor>
#include <QPointer>

namespace core {

enum class TDisplayType { ftFixed, ftNumber, ftGeneral, ftCurrency };
enum class TIdioma { Catala, Espanyol };

class TDBNum : public ui::DBEdit {
    Q_OBJECT
public:
    explicit TDBNum(QWidget* parent = nullptr);
    ~TDBNum() override;

    // DataSource, DataField and the link's read-only flag are the data-aware edit's
    // (setDataSource, setDataField, setDataReadOnly).
    bool ReadOnly() const { return link_.ReadOnly; }
    ui::Field* GetField() const { return field(); }

    int Decimals() const { return decimals_; }
    void setDecimals(int d);
    TDisplayType DisplayType() const { return displayType_; }
    void setDisplayType(TDisplayType t);
    QColor NegativeColor() const { return negativeColor_; }
    void setNegativeColor(const QColor& c);
    bool TabOnEnterKey = false;
    bool DisplayCalendar = true;
    TIdioma Idioma = TIdioma::Catala;
    // The numeric value last shown (0 for an empty or non-numeric field). Setting it only stores it.
    double Value() const { return value_; }
    void setValue(double v) { value_ = v; }

    // MaxLength of a numeric field bounds the typed text (sign and separator included), not the
    // formatted display.
    int MaxLength() const { return maxLength_; }
    void setMaxLength(int n);

    // The colour numbers are drawn in when not negative (the font colour at creation).
    QColor PositiveColor() const { return positiveColor_; }
    int TextMargin() const { return margin_; }

    // F4 and the double click on a date field: puts the row in edit and runs the calendar dialog,
    // which writes the chosen date into the field.
    void ObreCalendari();

    bool WantsSpecialKey(int qtKey) const override;

protected:
    void load() override;
    void store() override;
    bool Leaving() override;
    void Reset() override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    bool isNumeric() const;
    bool isIntegerField() const;
    bool isDate() const;
    bool fieldAccepts(QChar c) const;
    ui::FloatFormat floatFormat() const;
    int precision() const { return maxLength_ > 0 ? maxLength_ : 15; }
    // Shows a numeric text in the float format and takes its value and colour.
    void showNumber(const QString& text);
    void typeNumeric(QChar c);
    void pasteNumeric();
    void baseKey(QKeyEvent* e, QChar typed, QChar original);
    void moveFocus(bool forward);
    void limitEdit(int n);
    void applyAlignment();
    void computeMargin();

    int decimals_ = 0;
    TDisplayType displayType_ = TDisplayType::ftFixed;
    QColor negativeColor_ = Qt::black;
    QColor positiveColor_;
    double value_ = 0;
    int maxLength_ = 0;
    ui::Alignment alignment_ = ui::Alignment::taLeftJustify;
    bool focused_ = false;
    int margin_ = 0;
};

// The date edit that opened the calendar dialog (read by the dialog).
extern QPointer<TDBNum> EditorDataActiu;

TDBNum* NewDBNum(QWidget* parent, const char* name, ui::Rect r, ui::DataSource* ds, const QString& field);
// A date edit with the settings every date of the program's forms uses: mask "!99/99/9999;1;_",
// MaxLength 10, no decimals, the calendar on F4 and double click, Catalan day names.
TDBNum* NewDBData(QWidget* parent, const char* name, ui::Rect r, ui::DataSource* ds, const QString& field);

} // namespace core
