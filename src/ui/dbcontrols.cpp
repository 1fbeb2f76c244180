/*
 * Binds edit controls, a check box, a radio group, a combo box and a label to one field each
 * through a field link. Data flows in when the link's OnDataChange runs load(), which copies the
 * field into the control. It flows back in two ways: text controls mark the link modified and
 * write on leaving or when the data set asks, while the check box and radio group write at once.
 * Writes made from user actions run inside Protect, and a failed one either reloads the control or
 * refuses the exit. The New... helpers configure a control first and bind it last.
 */
#include "ui/dbcontrols.h"

#include "ui/exceptions.h"

#include <QFocusEvent>

namespace ui {

// ---- DBEdit

DBEdit::DBEdit(QWidget* parent) : Edit(parent) {
    link_.OnDataChange = [this] { load(); };
    link_.OnUpdateData = [this] { store(); };
}

// Claims Escape only while a masked edit holds text not yet written to the field.
bool DBEdit::WantsSpecialKey(int qtKey) const {
    return qtKey == Qt::Key_Escape && IsMasked() && link_.IsModified();
}

void DBEdit::load() {
    Field* f = link_.field();
    if (!f) {
        setText(QString());
        setModified(false);
        return;
    }
    // An empty EditMask leaves the control's mask alone. The length limit only goes down: for a
    // field of size 30, a limit of 0 or 40 becomes 30, and 10 stays 10.
    if (!f->EditMask.isEmpty()) setEditMask(f->EditMask);
    // A text field limits the length to its size, or to a shorter length the form chose.
    if (f->DataType() == dbf::FieldType::Character && f->Size() > 0 &&
        (MaxLength() == 0 || MaxLength() > f->Size()))
        setMaxLength(f->Size());
    setText(hasFocus() && link_.CanModify() ? f->Text() : f->DisplayText());
    setModified(false);
}

// ValidateEdit comes first, so if it raises the field is not touched. Field::setText then lets
// OnSetText replace the plain conversion.
void DBEdit::store() {
    Field* f = link_.field();
    if (!f) return;
    ValidateEdit();
    f->setText(Text());
}

bool DBEdit::Leaving() {
    if (!Protect([&] { link_.UpdateRecord(); })) {
        selectAll();
        return false;
    }
    // Shows the value as the field now holds it, which may differ from what was typed. Text still
    // pending is not reloaded, since load() would overwrite it.
    if (!link_.IsModified()) load();
    return true;
}

void DBEdit::UserChanged() {
    if (!link_.Editing()) {
        // A change that did not come through a key (the menu's paste): start the edit now and keep it.
        const QString t = EditText();
        // Starting the edit can notify this control and reload it, so text and caret are saved
        // before and put back after. If the edit is refused, load() drops the change.
        const int c = cursorPosition();
        if (!link_.Edit()) {
            load();
            return;
        }
        setDisplayText(t);
        setCursorPosition(c);
    }
    link_.Modified();
}

void DBEdit::focusInEvent(QFocusEvent* e) {
    Edit::focusInEvent(e);
    // Entering shows the edit text of the field (the display text may differ).
    if (!link_.IsModified() && e->reason() != Qt::PopupFocusReason) {
        // Read before load() replaces the text, so that a full selection made on entry survives.
        // Focus returning from a popup skips all this and keeps the user's partial selection.
        const bool all = selectedText() == EditText();
        load();
        if (all) selectAll();
    }
}

// ---- DBMemo

DBMemo::DBMemo(QWidget* parent) : Memo(parent) {
    link_.OnDataChange = [this] { load(); };
    link_.OnUpdateData = [this] {
        if (Field* f = link_.field()) f->setAsString(Text());
    };
}

void DBMemo::load() {
    Field* f = link_.field();
    setText(f ? f->AsString() : QString());
}

bool DBMemo::Leaving() {
    return Protect([&] { link_.UpdateRecord(); });
}

// ---- DBCheckBox

DBCheckBox::DBCheckBox(QWidget* parent) : CheckBox(parent) {
    // No OnUpdateData here: nextCheckState() writes each click straight away, so nothing is left
    // pending for Post.
    link_.OnDataChange = [this] { load(); };
}

void DBCheckBox::load() {
    Field* f = link_.field();
    bool on = false;
    if (f) {
        // Case and outer blanks are ignored: with ValueChecked "S", a field holding " s " shows
        // checked.
        if (f->DataType() == dbf::FieldType::Logical)
            on = f->AsBoolean();
        else
            on = f->AsString().trimmed().compare(ValueChecked, Qt::CaseInsensitive) == 0;
    }
    loading_ = true;
    setChecked(on);
    loading_ = false;
}

// Replaces Qt's own toggling: the new state goes to the field, and the box follows through load().
// The edit must start first because a field refuses values outside the edit states.
void DBCheckBox::nextCheckState() {
    if (!link_.Edit()) {
        Beep();
        return;
    }
    Field* f = link_.field();
    if (!f) return;
    const bool on = !isChecked();
    const bool ok = Protect([&] {
        if (f->DataType() == dbf::FieldType::Logical)
            f->setAsBoolean(on);
        else
            f->setAsString(on ? ValueChecked : ValueUnchecked);
    });
    if (!ok) load();
}

// ---- DBRadioGroup

DBRadioGroup::DBRadioGroup(QWidget* parent) : RadioGroup(parent) {
    link_.OnDataChange = [this] { load(); };
}

// Values may be shorter than the items: with items A, B, C and values 1, 2, index 2 yields "C".
QString DBRadioGroup::valueOf(int i) const {
    if (i < 0) return {};
    return i < Values.size() ? Values[i] : Items().value(i);
}

void DBRadioGroup::load() {
    Field* f = link_.field();
    int found = -1;
    if (f) {
        const QString v = f->AsString();
        // The match is exact, and the first of duplicate values wins. Without a match no button is
        // selected.
        for (int i = 0; i < Items().size(); ++i)
            if (valueOf(i) == v) {
                found = i;
                break;
            }
    }
    setItemIndexQuiet(found);
}

void DBRadioGroup::ItemChosen(int i) {
    Field* f = link_.field();
    if (!f) return;
    if (!Protect([&] { f->setAsString(valueOf(i)); })) load();
}

// ---- DBComboBox

DBComboBox::DBComboBox(QWidget* parent) : ComboBox(parent) {
    link_.OnDataChange = [this] { load(); };
    link_.OnUpdateData = [this] {
        if (Field* f = link_.field()) f->setAsString(Text());
    };
}

void DBComboBox::setEquivalentItems(const QStringList& items) {
    equivalents_ = items;
    load();
}

void DBComboBox::load() {
    Field* f = link_.field();
    const QString v = f ? f->AsString() : QString();
    setText(v);
    if (currentIndex() >= 0 || v.isEmpty()) return;
    // A value that is no item's text is looked up by position: with equivalents "1", "2", the
    // value "2" selects the second item. The count check covers a list longer than the items.
    if (const int i = int(equivalents_.indexOf(v)); i >= 0 && i < count()) setItemIndex(i);
}

void DBComboBox::UserChanged() {
    if (Style() != ComboStyle::csDropDownList) return link_.Modified();
    // Marked first, because UpdateRecord writes only a changed control. A pure list choice is
    // stored at once; the other styles wait until leaving.
    link_.Modified();
    if (!Protect([&] { link_.UpdateRecord(); })) load();
}

bool DBComboBox::Leaving() {
    return Protect([&] { link_.UpdateRecord(); });
}

// ---- DBText

DBText::DBText(QWidget* parent) : QLabel(parent) {
    // Otherwise QLabel could guess that field data is rich text and render its tags.
    setTextFormat(Qt::PlainText);
    link_.OnDataChange = [this] { load(); };
}

void DBText::load() {
    Field* f = link_.field();
    setText(f ? f->DisplayText() : QString());
}

// ---- Helpers

DBEdit* NewDBEdit(QWidget* parent, const char* name, Rect r, DataSource* ds, const QString& field,
                  int maxLength, CharCase cc) {
    auto* e = Place(new DBEdit(ContainerOf(parent)), name, r);
    // Set before binding, so load() can weigh the form's limit against the field's size.
    e->setMaxLength(maxLength);
    e->setCharCase(cc);
    e->setDataSource(ds);
    e->setDataField(field);
    return e;
}

DBMemo* NewDBMemo(QWidget* parent, const char* name, Rect r, DataSource* ds, const QString& field) {
    auto* m = Place(new DBMemo(ContainerOf(parent)), name, r);
    m->setDataSource(ds);
    m->setDataField(field);
    return m;
}

DBCheckBox* NewDBCheckBox(QWidget* parent, const char* name, Rect r, const QString& caption, const QString& h,
                          DataSource* ds, const QString& field, const QString& valueChecked,
                          const QString& valueUnchecked) {
    auto* c = Place(new DBCheckBox(ContainerOf(parent)), name, r);
    c->setCaption(caption);
    setHint(c, h);
    // Needed before binding, because load() compares the field with ValueChecked.
    c->ValueChecked = valueChecked;
    c->ValueUnchecked = valueUnchecked;
    c->setDataSource(ds);
    c->setDataField(field);
    return c;
}

DBRadioGroup* NewDBRadioGroup(QWidget* parent, const char* name, Rect r, const QString& caption,
                              const QString& h, DataSource* ds, const QString& field,
                              const QStringList& items, const QStringList& values, int columns) {
    auto* g = Place(new DBRadioGroup(ContainerOf(parent)), name, r);
    g->setCaption(caption);
    setHint(g, h);
    g->setColumns(columns);
    // Values and items precede the binding, or the first load would have nothing to match.
    g->Values = values;
    g->setItems(items);
    g->setDataSource(ds);
    g->setDataField(field);
    return g;
}

DBComboBox* NewDBComboBox(QWidget* parent, const char* name, Rect r, DataSource* ds, const QString& field,
                          const QStringList& items, ComboStyle style) {
    auto* c = Place(new DBComboBox(ContainerOf(parent)), name, r);
    c->setStyle(style);
    c->setItems(items);
    c->setDataSource(ds);
    c->setDataField(field);
    return c;
}

DBText* NewDBText(QWidget* parent, const char* name, Rect r, DataSource* ds, const QString& field) {
    auto* t = Place(new DBText(ContainerOf(parent)), name, r);
    t->setDataSource(ds);
    t->setDataField(field);
    return t;
}

} // namespace ui
