// Data-aware controls: each shows one field of its data source's current row and writes it back.
//
// Typing (or choosing) in a control first asks the data set to edit (when the source's AutoEdit
// allows it; otherwise the key is refused with a beep). An edit or memo hands its text to the field
// when it is left and when the row is posted; a check box, radio group or list combo writes the
// field at once. A field that refuses the text (a conversion error, an ECamps check) leaves the
// focus in the control and the exception goes to the application's handler.
#pragma once

#include "ui/controls.h"
#include "ui/dataset.h"

namespace ui {

// What every control here has: its link to one field of a data source. Naming the field loads the
// control from it.
class FieldControl {
public:
    virtual ~FieldControl() = default;
    DataSource* dataSource() const { return link_.dataSource(); }
    void setDataSource(DataSource* s) { link_.setDataSource(s); }
    QString DataField() const { return link_.FieldName; }
    void setDataField(const QString& f) {
        link_.FieldName = f;
        load();
    }
    Field* field() const { return link_.field(); }
    FieldDataLink& link() { return link_; }

protected:
    // Loads the control from the field.
    virtual void load() = 0;

    FieldDataLink link_;
};

class DBEdit : public Edit, public FieldControl {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);
    void setDataReadOnly(bool r) { link_.ReadOnly = r; }
    bool WantsSpecialKey(int qtKey) const override;

protected:
    bool CanModify() override { return link_.Edit(); }
    bool EscapeResets() const override { return link_.IsModified(); }
    void Reset() override { link_.Reset(); }
    bool Leaving() override;
    void UserChanged() override;
    void focusInEvent(QFocusEvent* e) override;
    // The numeric and date edits format their own way.
    void load() override;
    // Writes the control's text into the field.
    virtual void store();
};

class DBMemo : public Memo, public FieldControl {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);

protected:
    bool CanModify() override { return link_.Edit(); }
    bool Leaving() override;
    void UserChanged() override { link_.Modified(); }

private:
    void load() override;
};

// Checked when the field holds ValueChecked; for a logical field, when it is true. A value that is
// neither shows unchecked. Writing stores ValueChecked or ValueUnchecked ("S"/"N" for the
// program's text flags), or the logical.
class DBCheckBox : public CheckBox, public FieldControl {
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget* parent = nullptr);
    QString ValueChecked = QStringLiteral("True");
    QString ValueUnchecked = QStringLiteral("False");

protected:
    void nextCheckState() override;

private:
    void load() override;
    bool loading_ = false;
};

// The chosen item's value (Values[i], or the item's text when there are no values) is the field's
// text; a field value that matches no item leaves no item chosen.
class DBRadioGroup : public RadioGroup, public FieldControl {
    Q_OBJECT
public:
    explicit DBRadioGroup(QWidget* parent = nullptr);
    QStringList Values;

protected:
    bool CanChange() override { return link_.Edit(); }
    void ItemChosen(int i) override;

private:
    QString valueOf(int i) const;
    void load() override;
};

// Stores the text of the item chosen (or typed, for an editable combo). A list combo whose field
// holds a text that is not an item shows no item.
class DBComboBox : public ComboBox, public FieldControl {
    Q_OBJECT
public:
    explicit DBComboBox(QWidget* parent = nullptr);
    // The same items as the other language words them, item by item: a value stored in either
    // language shows its item, and stays as it was stored until the user chooses again.
    void setEquivalentItems(const QStringList& items);

protected:
    // Starting the edit reloads the box with the stored value: the item chosen is put back, so
    // that the choice is what gets written.
    bool CanModify() override {
        const int chosen = currentIndex();
        if (!link_.Edit()) return false;
        if (currentIndex() != chosen) setCurrentIndex(chosen);
        return true;
    }
    void UserChanged() override;
    bool Leaving() override;

private:
    void load() override;
    QStringList equivalents_;
};

// A label showing the field's display text.
class DBText : public QLabel, public FieldControl {
    Q_OBJECT
public:
    explicit DBText(QWidget* parent = nullptr);

private:
    void load() override;
};

DBEdit* NewDBEdit(QWidget* parent, const char* name, Rect r, DataSource* ds, const QString& field,
                  int maxLength = 0, CharCase cc = CharCase::ecNormal);
DBMemo* NewDBMemo(QWidget* parent, const char* name, Rect r, DataSource* ds, const QString& field);
DBCheckBox* NewDBCheckBox(QWidget* parent, const char* name, Rect r, const QString& caption,
                          const QString& hint, DataSource* ds, const QString& field,
                          const QString& valueChecked = QStringLiteral("True"),
                          const QString& valueUnchecked = QStringLiteral("False"));
DBRadioGroup* NewDBRadioGroup(QWidget* parent, const char* name, Rect r, const QString& caption,
                              const QString& hint, DataSource* ds, const QString& field,
                              const QStringList& items, const QStringList& values = {}, int columns = 1);
DBComboBox* NewDBComboBox(QWidget* parent, const char* name, Rect r, DataSource* ds, const QString& field,
                          const QStringList& items, ComboStyle style = ComboStyle::csDropDownList);
DBText* NewDBText(QWidget* parent, const char* name, Rect r, DataSource* ds, const QString& field);

} // namespace ui
