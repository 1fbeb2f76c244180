/*
 * Keeps a current row over a Cursor and tells bound controls about changes to it. A change starts
 * in DataSet or Field::setValue, goes to the cursor, refreshes the calculated values, and then
 * travels as a DataEvent from DataSet to its DataSources and on to their DataLinks, which turn it
 * into virtual calls or callbacks. The other way, an UpdateRecord event asks the links to write
 * pending control text into the fields before a post. Much of the behaviour hangs on the data
 * set's state: it decides whether a field reads and writes the row or the key buffer, and whether
 * a write is accepted at all. Sources and links hold plain pointers in both directions, so each
 * destructor unhooks itself from its partners.
 */
#include "ui/dataset.h"

#include "ui/exceptions.h"
#include "ui/format.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Marked noreturn so that a function with a result, such as findKey, can end in this call without
// a return statement.
[[noreturn]] void refuse(const char* what) {
    throw EDatabaseError(QString::fromLatin1(what));
}

// Keeps only a reference, so the rows must outlive the cursor. Since canModify() stays false,
// DataSet::checkCanModify normally raises before the refusing defaults of Cursor are reached.
class ReadOnlyCursor : public Cursor {
public:
    explicit ReadOnlyCursor(dbf::Dataset& rows) : rows_(rows) {}
    dbf::Dataset& rows() override { return rows_; }

private:
    dbf::Dataset& rows_;
};

// An invalid QDate becomes the empty dbf::Date and toQt turns that back into an invalid QDate, so
// an empty date survives the round trip.
dbf::Date toDbf(const QDate& d) {
    return d.isValid() ? dbf::Date{d.year(), d.month(), d.day()} : dbf::Date{};
}
QDate toQt(const dbf::Date& d) {
    return d.isNull() ? QDate() : QDate(d.y, d.m, d.d);
}

// True for "  /  /    " and also for an empty string. One digit, as in " 1/  /    ", makes it
// false, so a half-typed date goes on to StrToDate instead of being stored as empty.
bool isBlankMaskDate(const QString& s) {
    for (QChar c : s)
        if (c != u' ' && c != u'/' && c != u'_' && c != Formats().DateSeparator) return false;
    return true;
}

} // namespace

// ---- Cursor defaults

void Cursor::append() {
    refuse("Cannot modify a read-only dataset");
}
void Cursor::edit() {
    refuse("Cannot modify a read-only dataset");
}
void Cursor::post() {
    refuse("Cannot modify a read-only dataset");
}
void Cursor::cancel() {}
void Cursor::deleteRecord() {
    refuse("Cannot modify a read-only dataset");
}
void Cursor::setValue(int, const dbf::Value&) {
    refuse("Cannot modify a read-only dataset");
}
// The empty tag is accepted because it matches what the default indexName() returns: no index.
void Cursor::setIndexName(const std::string& tag) {
    if (!tag.empty()) refuse("The dataset has no index");
}
bool Cursor::findKey(const dbf::Values&) {
    refuse("The dataset has no index");
}
void Cursor::findNearest(const dbf::Values&) {
    refuse("The dataset has no index");
}
void Cursor::setRange(const dbf::Values&, const dbf::Values&) {
    refuse("The dataset has no index");
}
// Does nothing instead of refusing, so DataSet::CancelRange also works on a cursor without ranges
// and merely settles on its row again.
void Cursor::cancelRange() {}

std::unique_ptr<Cursor> MakeCursor(dbf::Dataset& rows) {
    return std::make_unique<ReadOnlyCursor>(rows);
}

// ---- Field

dbf::Value Field::Value() const {
    const DataSet& d = *ds_;
    if (calc_) {
        // While CalculateFields runs, calculated fields read the caller's buffer, so one
        // calculated field can use another that was computed for the same row.
        const auto& buf = d.calcTarget_ ? *d.calcTarget_ : d.calcValues_;
        return calcSlot_ >= 0 && calcSlot_ < int(buf.size()) ? buf[size_t(calcSlot_)] : dbf::Value();
    }
    // Only the field being validated sees the proposed value; the other fields still read the row.
    if (d.validating_ == this) return d.validatingValue_;
    if (index_ < 0 || !d.Active()) return {};
    if (d.state_ == DataSetState::dsSetKey)
        return index_ < int(d.keyBuffer_.size()) ? d.keyBuffer_[size_t(index_)] : dbf::Value();
    // The Editing() test lets a new row be read even when the table holds no others yet.
    if (!d.Editing() && !d.calcTarget_ && d.cursor_->rows().isEmpty()) return {};
    return d.cursor_->rows().value(index_);
}

// The field type picks the format first. Character and memo fields leave the switch and are
// formatted by the kind of the value itself, so a number 12.5 put in a calculated character field
// still comes out as a number.
QString Field::textOf(const dbf::Value& v) const {
    if (v.isNull()) return {};
    switch (def_.type) {
    case dbf::FieldType::Numeric:
    case dbf::FieldType::Float:
        if (!EditFormat.isEmpty()) return FormatFloat(EditFormat, v.toDouble());
        // A numeric field may hold a value of kind Text, which is parsed here; text that is not a
        // number counts as 0.
        return FloatToStr(v.kind() == dbf::Value::Kind::Text
                              ? StrToFloatDef(QString::fromStdString(v.toString()), 0)
                              : v.toDouble());
    case dbf::FieldType::Date:
        return DateToStr(toQt(v.toDate()));
    case dbf::FieldType::Logical:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case dbf::FieldType::Character:
    case dbf::FieldType::Memo:
        break;
    }
    if (v.kind() == dbf::Value::Kind::Number) return FloatToStr(v.toDouble());
    if (v.kind() == dbf::Value::Kind::Date) return DateToStr(toQt(v.toDate()));
    return QString::fromStdString(v.toString());
}

QString Field::displayTextOf(const dbf::Value& v) const {
    if (!DisplayFormat.isEmpty() && !v.isNull()) {
        if (def_.isNumber()) return FormatFloat(DisplayFormat, v.toDouble());
        if (def_.type == dbf::FieldType::Date) return FormatDateTime(DisplayFormat, toQt(v.toDate()));
    }
    // Without this line textOf would apply EditFormat, and a field with an EditFormat but no
    // DisplayFormat would show its editing form in display text.
    if (def_.isNumber() && !EditFormat.isEmpty() && !v.isNull()) return FloatToStr(v.toDouble());
    return textOf(v);
}

QString Field::AsString() const {
    const dbf::Value v = Value();
    if (v.isNull()) return {};
    // Bypasses textOf so that EditFormat does not affect the string the program reads.
    if (def_.isNumber()) return FloatToStr(v.toDouble());
    return textOf(v);
}

double Field::AsFloat() const {
    const dbf::Value v = Value();
    if (v.kind() == dbf::Value::Kind::Text) return StrToFloatDef(QString::fromStdString(v.toString()), 0);
    return v.toDouble();
}

int Field::AsInteger() const {
    // Rounds to nearest with halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    return int(std::llround(AsFloat()));
}
bool Field::AsBoolean() const {
    return Value().toBool();
}
QDate Field::AsDate() const {
    return toQt(Value().toDate());
}

// OnGetText receives the text already formatted and may replace it. The flag true means display
// and false, passed by Text(), means editing. The const_cast is needed because the handler takes a
// non-const Field.
QString Field::DisplayText() const {
    QString t = displayTextOf(Value());
    if (OnGetText) OnGetText(const_cast<Field&>(*this), t, true);
    return t;
}

QString Field::Text() const {
    QString t = textOf(Value());
    if (OnGetText) OnGetText(const_cast<Field&>(*this), t, false);
    return t;
}

// A row write runs in a fixed order: state check, OnValidate, cursor, modified flag, calculated
// fields, OnChange, controls. An exception from validation or from the cursor stops it before the
// flag is set or anyone is notified.
void Field::setValue(const dbf::Value& v) {
    DataSet& d = *ds_;
    if (calc_) {
        // A calculated field can be written only while a buffer is being filled, either the
        // caller's in CalculateFields or the data set's own in calcCurrent. Outside those two
        // there is no buffer and the write raises.
        auto* buf = d.calcTarget_ ? d.calcTarget_ : (d.inCalc_ ? &d.calcValues_ : nullptr);
        if (!buf) throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(name_));
        if (calcSlot_ >= int(buf->size())) buf->resize(size_t(calcSlot_) + 1);
        (*buf)[size_t(calcSlot_)] = v;
        return;
    }
    if (index_ < 0) throw EDatabaseError(QStringLiteral("Field '%1' is not bound").arg(name_));
    // Key values bypass ReadOnly, OnValidate, the modified flag and the notifications, because
    // they are search input and not row data.
    if (d.state_ == DataSetState::dsSetKey) {
        if (index_ >= int(d.keyBuffer_.size())) d.keyBuffer_.resize(size_t(index_) + 1);
        d.keyBuffer_[size_t(index_)] = v;
        return;
    }
    d.checkEditing();
    if (ReadOnly) throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(name_));
    if (OnValidate) {
        d.validating_ = this;
        d.validatingValue_ = v;
        // The destructor ends the validation on a throw as well, so after a rejected value the
        // field reads its stored value again.
        struct Done {
            DataSet& d;
            ~Done() {
                d.validating_ = nullptr;
                d.validatingValue_ = {};
            }
        } done{d};
        OnValidate(*this, v);
    }
    try {
        d.cursor_->setValue(index_, v);
    } catch (const dbf::ValueError& e) {
        // The cursor's error knows nothing of the field's label, so it is raised again as an
        // EConvertError that carries it.
        throw EConvertError(e.kind, QString::fromStdString(e.text), displayLabel());
    }
    // Set before the handlers run, so an OnChange that moves the data set makes CheckBrowseMode
    // post the change instead of cancelling it. The calculated values are refreshed next, so
    // OnChange and the controls read current ones.
    d.modified_ = true;
    d.calcCurrent();
    if (OnChange) OnChange(*this);
    d.dataEvent(DataEvent::FieldChange, this);
}

void Field::setAsString(const QString& s) {
    try {
        storeString(s);
    } catch (const EConvertError& e) {
        // The number and date parsers do not know which field they work for, so the label is added
        // here. An error that needs no field passes through unchanged.
        if (e.NeedsField()) throw e.WithField(displayLabel());
        throw;
    }
}

void Field::storeString(const QString& s) {
    switch (def_.type) {
    case dbf::FieldType::Character:
    case dbf::FieldType::Memo: {
        QString t = s;
        // With width 3, "ABCDE" is stored as "ABC". A width of 0 means no limit, and memos are not
        // cut.
        if (def_.type == dbf::FieldType::Character && def_.width > 0 && t.size() > def_.width)
            t = t.left(def_.width);
        setValue(dbf::Value(t.toStdString()));
        return;
    }
    case dbf::FieldType::Numeric:
    case dbf::FieldType::Float: {
        const QString t = s.trimmed();
        // Blank text stores null, not 0, so an emptied edit clears the field.
        if (t.isEmpty()) return setValue(dbf::Value());
        return setValue(dbf::Value(StrToFloat(t)));
    }
    case dbf::FieldType::Date: {
        if (s.trimmed().isEmpty() || isBlankMaskDate(s)) return setValue(dbf::Value());
        return setValue(dbf::Value(toDbf(StrToDate(s))));
    }
    case dbf::FieldType::Logical: {
        const QString t = s.trimmed().toUpper();
        if (t.isEmpty()) return setValue(dbf::Value());
        // Compared after trimming and upper-casing, so " si " matches "SI". Text in neither list
        // raises with the label already attached.
        static const QStringList yes = {"T", "TRUE", "S", "SI", "SÍ", "Y", "YES", "1"};
        static const QStringList no = {"F", "FALSE", "N", "NO", "0"};
        if (yes.contains(t)) return setValue(dbf::Value(true));
        if (no.contains(t)) return setValue(dbf::Value(false));
        throw EConvertError(EConvertError::Kind::Logical, s, displayLabel());
    }
    }
}

void Field::setAsDate(const QDate& d) {
    setValue(d.isValid() ? dbf::Value(toDbf(d)) : dbf::Value());
}

// OnSetText replaces the conversion entirely: unless the handler stores a value itself, the field
// does not change.
void Field::setText(const QString& s) {
    if (OnSetText)
        OnSetText(*this, s);
    else
        setAsString(s);
}

int Field::displayWidth() const {
    // A width set by the program wins. The defaults fit the texts: 10 characters for dd/mm/yyyy
    // and 5 for "False".
    if (DisplayWidth > 0) return DisplayWidth;
    switch (def_.type) {
    case dbf::FieldType::Date:
        return 10;
    case dbf::FieldType::Logical:
        return 5;
    case dbf::FieldType::Memo:
        return 10;
    default:
        return def_.width > 0 ? def_.width : 10;
    }
}

Alignment Field::effectiveAlignment() const {
    if (AlignmentSet) return alignment;
    return def_.isNumber() ? Alignment::taRightJustify : Alignment::taLeftJustify;
}

// ---- DataSet

DataSet::DataSet(QObject* parent) : QObject(parent) {}

// Sources may outlive the data set, so their pointers are cleared here. It is done silently: no
// close events run and the links are not notified.
DataSet::~DataSet() {
    for (DataSource* s : sources_)
        s->ds_ = nullptr;
}

// Closes first so that BeforeClose, AfterClose and the cancelling of an open edit still work on
// the old cursor.
void DataSet::setCursor(std::unique_ptr<Cursor> c) {
    if (Active()) Close();
    cursor_ = std::move(c);
}

QString DataSet::Name() const {
    if (!objectName().isEmpty()) return objectName();
    return cursor_ ? QString::fromStdString(cursor_->rows().name()) : QString();
}

// Names match without regard to case, and declaring one twice returns the same field. Fields are
// held by pointer, so the returned reference stays valid when the list grows.
Field& DataSet::DeclareField(const QString& name) {
    if (Field* f = FindField(name)) return *f;
    fields_.push_back(std::make_unique<Field>(*this, name));
    return *fields_.back();
}

Field& DataSet::AddCalcField(const QString& name, dbf::FieldType type, int size) {
    Field& f = DeclareField(name);
    f.calc_ = true;
    f.def_.name = name.toStdString();
    f.def_.type = type;
    f.def_.width = size;
    // Slots count up from 0 in order of creation, independent of the field's place in fields_, and
    // calcValues_ grows along with them.
    f.calcSlot_ = int(calcCount_++);
    calcValues_.resize(calcCount_);
    return f;
}

void DataSet::bindFields() {
    // The cursor's fields in their order, then the calculated ones; declared fields keep their
    // attributes and handlers.
    std::vector<std::unique_ptr<Field>> old = std::move(fields_);
    fields_.clear();
    // Moving a field out leaves a null in old, so whatever is not null after the loop matched no
    // cursor field.
    auto take = [&](const QString& name) -> std::unique_ptr<Field> {
        for (auto& f : old)
            if (f && f->name_.compare(name, Qt::CaseInsensitive) == 0) return std::move(f);
        return nullptr;
    };
    const auto& defs = cursor_->rows().fields();
    for (size_t i = 0; i < defs.size(); ++i) {
        const QString name = QString::fromStdString(defs[i].name);
        std::unique_ptr<Field> f = take(name);
        if (!f || f->calc_) f = std::make_unique<Field>(*this, name);
        f->def_ = defs[i];
        // Cursor fields go in first, so this index is also the field's position in fields_. That
        // is why a key buffer of fields_.size() entries has room for every cursor index.
        f->index_ = int(i);
        fields_.push_back(std::move(f));
    }
    for (auto& f : old) {
        if (!f) continue;
        if (!f->calc_) f->index_ = -1; // declared but not in the table: unbound, kept for the next open
        fields_.push_back(std::move(f));
    }
}

// The cursor must open before bindFields, which reads the field definitions from its rows. The
// state leaves inactive only after binding and positioning, so handlers and controls never see
// half-bound fields as active.
void DataSet::Open() {
    if (Active()) return;
    if (!cursor_) throw EDatabaseError(Name() + QStringLiteral(": no table or query to open"));
    if (BeforeOpen) BeforeOpen(*this);
    cursor_->open();
    if (!cursor_->rows().isOpen()) throw EDatabaseError(Name() + QStringLiteral(": the table is not open"));
    // Applies the tag chosen while closed or remembered by the last Close. The call is skipped
    // when the cursor already uses that tag, ignoring case.
    if (!pendingIndex_.isEmpty() &&
        QString::fromStdString(cursor_->indexName()).compare(pendingIndex_, Qt::CaseInsensitive) != 0)
        cursor_->setIndexName(pendingIndex_.toStdString());
    bindFields();
    cursor_->rows().first();
    modified_ = false;
    setState(DataSetState::dsBrowse);
    // Has to follow setState, because calcCurrent leaves the calculated values null on an inactive
    // data set.
    calcCurrent();
    dataEvent(DataEvent::DataSetChange);
    if (AfterOpen) AfterOpen(*this);
}

void DataSet::Close() {
    if (!Active()) return;
    if (BeforeClose) BeforeClose(*this);
    // Closing drops an unposted edit: it is neither posted nor announced through BeforeCancel and
    // AfterCancel.
    if (Editing()) cursor_->cancel();
    // Read before the cursor closes, so that the next Open can return to the same tag.
    pendingIndex_ = QString::fromStdString(cursor_->indexName());
    cursor_->close();
    modified_ = false;
    setState(DataSetState::dsInactive);
    if (AfterClose) AfterClose(*this);
}

bool DataSet::CanModify() const {
    return cursor_ && cursor_->canModify();
}

Field* DataSet::FindField(const QString& name) const {
    for (const auto& f : fields_)
        if (f->name_.compare(name, Qt::CaseInsensitive) == 0) return f.get();
    return nullptr;
}

Field& DataSet::FieldByName(const QString& name) const {
    if (Field* f = FindField(name)) return *f;
    throw EDatabaseError(Name() + QStringLiteral(": Field '") + name + QStringLiteral("' not found"));
}

void DataSet::checkActive() const {
    if (!Active())
        throw EDatabaseError(Name() + QStringLiteral(": Cannot perform this operation on a closed dataset"));
}

void DataSet::checkCanModify() const {
    if (!CanModify()) throw EDatabaseError(Name() + QStringLiteral(": Cannot modify a read-only dataset"));
}

void DataSet::checkEditing() const {
    if (!Editing()) throw EDatabaseError(Name() + QStringLiteral(": Dataset not in edit or insert mode"));
}

void DataSet::setState(DataSetState s) {
    // Listeners hear only of real transitions; setting the current state again sends nothing.
    if (state_ == s) return;
    state_ = s;
    dataEvent(DataEvent::UpdateState);
}

void DataSet::calcCurrent() {
    if (calcCount_ == 0) return;
    // Cleared first, so a field that OnCalcFields leaves alone is null instead of keeping the
    // previous row's value.
    calcValues_.assign(calcCount_, dbf::Value());
    if (!OnCalcFields || !Active()) return;
    if (!Editing() && cursor_->rows().isEmpty()) return;
    // Opens calcValues_ for writing in Field::setValue; the guard closes it again even if the
    // handler throws.
    inCalc_ = true;
    struct Done {
        bool& b;
        ~Done() { b = false; }
    } done{inCalc_};
    OnCalcFields(*this);
}

// Sends reads and writes of calculated fields to the caller's buffer for the cursor's present row,
// leaving calcValues_ as it was. The previous target is restored on exit, so nested calls work.
void DataSet::CalculateFields(std::vector<dbf::Value>& out) {
    out.assign(calcCount_, dbf::Value());
    if (calcCount_ == 0 || !OnCalcFields) return;
    auto* previous = std::exchange(calcTarget_, &out);
    struct Done {
        DataSet& d;
        std::vector<dbf::Value>* p;
        ~Done() { d.calcTarget_ = p; }
    } done{*this, previous};
    OnCalcFields(*this);
}

// Calculated values come first because controls and AfterScroll read them for the new row.
void DataSet::afterMove() {
    calcCurrent();
    dataEvent(DataEvent::DataSetScroll);
    if (AfterScroll) AfterScroll(*this);
}

// The pattern for moves: settle any pending edit, run BeforeScroll, move, then afterMove. If the
// post or BeforeScroll raises, the cursor has not been moved by this call.
void DataSet::First() {
    checkActive();
    CheckBrowseMode();
    if (BeforeScroll) BeforeScroll(*this);
    cursor_->rows().first();
    afterMove();
}

void DataSet::Last() {
    checkActive();
    CheckBrowseMode();
    if (BeforeScroll) BeforeScroll(*this);
    cursor_->rows().last();
    afterMove();
}

void DataSet::Next() {
    checkActive();
    CheckBrowseMode();
    if (BeforeScroll) BeforeScroll(*this);
    cursor_->rows().next();
    afterMove();
}

void DataSet::Prior() {
    checkActive();
    CheckBrowseMode();
    if (BeforeScroll) BeforeScroll(*this);
    cursor_->rows().prior();
    afterMove();
}

// Runs the scroll events once for the whole move and returns the signed number of rows passed. The
// step that runs into the end is not counted: MoveBy(5) from row 3 of 5 returns 2.
int DataSet::MoveBy(int distance) {
    checkActive();
    CheckBrowseMode();
    if (BeforeScroll) BeforeScroll(*this);
    dbf::Dataset& r = cursor_->rows();
    int moved = 0;
    for (; distance > 0; --distance) {
        r.next();
        if (r.eof()) break;
        ++moved;
    }
    for (; distance < 0; ++distance) {
        r.prior();
        if (r.bof()) break;
        --moved;
    }
    afterMove();
    return moved;
}

bool DataSet::Eof() const {
    // A row being inserted counts as a current row, so Eof, Bof and IsEmpty are false during an
    // insert whatever the cursor says.
    return !Active() || (state_ != DataSetState::dsInsert && cursor_->rows().eof());
}
bool DataSet::Bof() const {
    return !Active() || (state_ != DataSetState::dsInsert && cursor_->rows().bof());
}
bool DataSet::IsEmpty() const {
    return !Active() || (state_ != DataSetState::dsInsert && cursor_->rows().isEmpty());
}
long DataSet::RecordCount() const {
    return Active() ? cursor_->rows().recordCount() : 0;
}

DataSet::Bookmark DataSet::GetBookmark() const {
    checkActive();
    return cursor_->rows().bookmark();
}

void DataSet::GotoBookmark(Bookmark b) {
    checkActive();
    CheckBrowseMode();
    if (BeforeScroll) BeforeScroll(*this);
    cursor_->rows().gotoBookmark(b);
    afterMove();
}

// Reads only the other data set's bookmark, so its pending edit is left alone; a pending edit here
// is posted or cancelled first.
void DataSet::GotoCurrent(DataSet& other) {
    other.checkActive();
    GotoBookmark(other.GetBookmark());
}

void DataSet::Append() {
    checkActive();
    checkCanModify();
    CheckBrowseMode();
    if (BeforeInsert) BeforeInsert(*this);
    if (BeforeScroll) BeforeScroll(*this);
    cursor_->append();
    // Must precede OnNewRecord, whose handler fills fields through setValue, and that is refused
    // outside edit or insert.
    setState(DataSetState::dsInsert);
    try {
        calcCurrent();
        if (OnNewRecord) OnNewRecord(*this);
    } catch (...) {
        // A failing OnNewRecord undoes the insert and returns to browse before rethrowing.
        // Exceptions from AfterInsert or AfterScroll come after this block and leave the new row
        // in insert.
        cursor_->cancel();
        modified_ = false;
        setState(DataSetState::dsBrowse);
        calcCurrent();
        dataEvent(DataEvent::RecordChange);
        throw;
    }
    // Clears the flag that setValue raised while OnNewRecord filled in defaults, so
    // CheckBrowseMode cancels the row if nothing else changes.
    modified_ = false;
    calcCurrent();
    dataEvent(DataEvent::RecordChange);
    if (AfterInsert) AfterInsert(*this);
    if (AfterScroll) AfterScroll(*this);
}

void DataSet::Edit() {
    checkActive();
    if (Editing()) return;
    if (state_ == DataSetState::dsSetKey) CheckBrowseMode();
    // This path runs the insert events, not BeforeEdit and AfterEdit, and ends in dsInsert.
    if (IsEmpty()) return Append();
    checkCanModify();
    if (BeforeEdit) BeforeEdit(*this);
    // Called before the state changes: if the cursor refuses the edit, the data set is still
    // browsing.
    cursor_->edit();
    modified_ = false;
    setState(DataSetState::dsEdit);
    calcCurrent();
    dataEvent(DataEvent::RecordChange);
    if (AfterEdit) AfterEdit(*this);
}

void DataSet::UpdateRecord() {
    checkEditing();
    dataEvent(DataEvent::UpdateRecord);
}

void DataSet::Post() {
    checkActive();
    UpdateRecord();
    if (BeforePost) BeforePost(*this);
    // The state and the modified flag change only after the cursor has accepted the row, so a
    // failed write can be corrected and posted again.
    cursor_->post();
    modified_ = false;
    setState(DataSetState::dsBrowse);
    calcCurrent();
    dataEvent(DataEvent::DataSetChange);
    if (AfterPost) AfterPost(*this);
}

void DataSet::Cancel() {
    if (state_ == DataSetState::dsSetKey) {
        // Leaves set key without any cancel events and keeps the key buffer, which EditKey can
        // take up again.
        setState(DataSetState::dsBrowse);
        return;
    }
    if (!Editing()) return;
    if (BeforeCancel) BeforeCancel(*this);
    const bool wasInsert = state_ == DataSetState::dsInsert;
    cursor_->cancel();
    modified_ = false;
    setState(DataSetState::dsBrowse);
    calcCurrent();
    // Cancelling an insert removes a row, so the whole set is announced; cancelling an edit only
    // restores values in the current row.
    dataEvent(wasInsert ? DataEvent::DataSetChange : DataEvent::RecordChange);
    if (AfterCancel) AfterCancel(*this);
}

void DataSet::Delete() {
    checkActive();
    // A row still being inserted is simply cancelled, and the delete events do not run.
    if (state_ == DataSetState::dsInsert) return Cancel();
    if (state_ == DataSetState::dsSetKey) Cancel();
    if (IsEmpty())
        throw EDatabaseError(Name() + QStringLiteral(": Cannot perform this operation on an empty dataset"));
    checkCanModify();
    if (BeforeDelete) BeforeDelete(*this);
    if (BeforeScroll) BeforeScroll(*this);
    // The edit is dropped only after BeforeDelete and BeforeScroll, so an exception from either
    // leaves the user's edit intact.
    if (state_ == DataSetState::dsEdit) {
        cursor_->cancel();
        modified_ = false;
        setState(DataSetState::dsBrowse);
    }
    cursor_->deleteRecord();
    calcCurrent();
    dataEvent(DataEvent::DataSetChange);
    if (AfterDelete) AfterDelete(*this);
    if (AfterScroll) AfterScroll(*this);
}

void DataSet::CheckBrowseMode() {
    checkActive();
    if (state_ == DataSetState::dsSetKey) return Cancel();
    if (!Editing()) return;
    // Must come before the modified_ test. Text typed in a control may not have reached its field
    // yet; testing first would find false, cancel, and lose the typing.
    UpdateRecord();
    if (modified_)
        Post();
    else
        Cancel();
}

void DataSet::Refresh() {
    checkActive();
    CheckBrowseMode();
    cursor_->refresh();
    calcCurrent();
    dataEvent(DataEvent::DataSetChange);
}

QString DataSet::IndexName() const {
    if (!Active() || !cursor_) return pendingIndex_;
    return QString::fromStdString(cursor_->indexName());
}

void DataSet::setIndexName(const QString& tag) {
    if (!Active()) {
        // Only remembered here; a tag that does not exist is not noticed until Open applies it.
        pendingIndex_ = tag;
        return;
    }
    CheckBrowseMode();
    cursor_->setIndexName(tag.toStdString());
    calcCurrent();
    dataEvent(DataEvent::DataSetChange);
}

QStringList DataSet::IndexFieldNames() const {
    QStringList out;
    if (!cursor_) return out;
    for (const std::string& f : cursor_->indexFields())
        out << QString::fromStdString(f);
    return out;
}

void DataSet::SetKey() {
    checkActive();
    CheckBrowseMode();
    // Null marks a key field as not given, so the buffer starts as all nulls.
    keyBuffer_.assign(fields_.size(), dbf::Value());
    setState(DataSetState::dsSetKey);
}

void DataSet::EditKey() {
    checkActive();
    CheckBrowseMode();
    // Resizing instead of assigning keeps the values of the previous search.
    keyBuffer_.resize(fields_.size());
    setState(DataSetState::dsSetKey);
}

namespace {

// The key buffer's values for the tag's fields, up to the first one not given.
dbf::Values keyValues(const std::vector<std::string>& indexFields, const DataSet& ds,
                      const std::vector<dbf::Value>& buffer) {
    dbf::Values key;
    for (const std::string& name : indexFields) {
        Field* f = ds.FindField(QString::fromStdString(name));
        if (!f) break;
        const int i = ds.cursor()->rows().fieldIndex(name);
        // Key parts must follow the tag's order without gaps. For a tag on A, B, C with only A and
        // C given, the key is just A.
        if (i < 0 || i >= int(buffer.size()) || buffer[size_t(i)].isNull()) break;
        key.push_back(buffer[size_t(i)]);
    }
    return key;
}

} // namespace

bool DataSet::GotoKey() {
    if (state_ != DataSetState::dsSetKey)
        throw EDatabaseError(Name() + QStringLiteral(": Dataset not in set key mode"));
    const dbf::Values key = keyValues(cursor_->indexFields(), *this, keyBuffer_);
    // Back to browse before the events, because in set key the fields would read the key buffer
    // instead of the row.
    setState(DataSetState::dsBrowse);
    if (BeforeScroll) BeforeScroll(*this);
    const bool found = cursor_->findKey(key);
    // Runs even when nothing was found, since the search may have moved the cursor.
    afterMove();
    return found;
}

void DataSet::GotoNearest() {
    if (state_ != DataSetState::dsSetKey)
        throw EDatabaseError(Name() + QStringLiteral(": Dataset not in set key mode"));
    const dbf::Values key = keyValues(cursor_->indexFields(), *this, keyBuffer_);
    setState(DataSetState::dsBrowse);
    if (BeforeScroll) BeforeScroll(*this);
    cursor_->findNearest(key);
    afterMove();
}

bool DataSet::FindKey(const dbf::Values& key) {
    checkActive();
    CheckBrowseMode();
    if (BeforeScroll) BeforeScroll(*this);
    const bool found = cursor_->findKey(key);
    afterMove();
    return found;
}

void DataSet::FindNearest(const dbf::Values& key) {
    checkActive();
    CheckBrowseMode();
    if (BeforeScroll) BeforeScroll(*this);
    cursor_->findNearest(key);
    afterMove();
}

// Lands on the first row of the range and announces a changed set; BeforeScroll and AfterScroll do
// not run.
void DataSet::SetRange(const dbf::Values& low, const dbf::Values& high) {
    checkActive();
    CheckBrowseMode();
    cursor_->setRange(low, high);
    cursor_->rows().first();
    calcCurrent();
    dataEvent(DataEvent::DataSetChange);
}

void DataSet::CancelRange() {
    checkActive();
    CheckBrowseMode();
    dbf::Dataset& r = cursor_->rows();
    // With rows in the range, the current one is bookmarked so the data set stays on it once the
    // range is lifted. An empty range has no row to return to, so it goes to the first one, as it
    // does when the bookmark cannot be reached.
    const bool had = !r.isEmpty();
    const Bookmark b = had ? r.bookmark() : 0;
    cursor_->cancelRange();
    if (had) {
        try {
            r.gotoBookmark(b);
        } catch (const std::exception&) {
            r.first();
        }
    } else {
        r.first();
    }
    calcCurrent();
    dataEvent(DataEvent::DataSetChange);
}

void DataSet::DisableControls() {
    ++disableCount_;
}

// Calls nest: after two DisableControls the first EnableControls only lowers the count and the
// second notifies. A surplus call is ignored.
void DataSet::EnableControls() {
    if (disableCount_ == 0) return;
    if (--disableCount_ > 0) return;
    // State changes made meanwhile were not sent, so the links catch up on the state before they
    // reload their data.
    dataEvent(DataEvent::UpdateState);
    dataEvent(DataEvent::DataSetChange);
}

void DataSet::LayoutChanged() {
    dataEvent(DataEvent::LayoutChange);
}

void DataSet::dataEvent(DataEvent e, Field* f) {
    // This also holds back UpdateRecord, so a Post while disabled writes only what is already in
    // the fields.
    if (disableCount_ > 0) return;
    // Handlers may attach or detach sources during the loop, so it walks a copy and skips those no
    // longer registered. A source added meanwhile does not get this event.
    const std::vector<DataSource*> sources = sources_;
    for (DataSource* s : sources)
        if (std::find(sources_.begin(), sources_.end(), s) != sources_.end()) s->dataEvent(e, f);
}

// ---- DataSource

DataSource::DataSource(QObject* parent, DataSet* ds) : QObject(parent) {
    setDataSet(ds);
}

DataSource::~DataSource() {
    // Runs while the links are still attached, so they learn that the data set is gone; only then
    // are their pointers to this source cleared.
    setDataSet(nullptr);
    for (DataLink* l : links_)
        l->source_ = nullptr;
}

void DataSource::setDataSet(DataSet* ds) {
    if (ds_ == ds) return;
    if (ds_) std::erase(ds_->sources_, this);
    ds_ = ds;
    if (ds_) ds_->sources_.push_back(this);
    // State first, so that links have noticed becoming active or inactive before they are told to
    // reload.
    dataEvent(DataEvent::UpdateState, nullptr);
    dataEvent(DataEvent::DataSetChange, nullptr);
}

void DataSource::Edit() {
    if (AutoEdit && ds_ && ds_->State() == DataSetState::dsBrowse && ds_->CanModify()) ds_->Edit();
}

void DataSource::dataEvent(DataEvent e, Field* f) {
    const std::vector<DataLink*> links = links_;
    // Links go before the source's own handlers: OnDataChange finds the controls reloaded, and
    // OnUpdateData runs after they have written their text. The copy and the lookup serve the same
    // purpose as in DataSet::dataEvent.
    for (DataLink* l : links)
        if (std::find(links_.begin(), links_.end(), l) != links_.end()) l->dataEvent(e, f);
    switch (e) {
    case DataEvent::UpdateState:
        if (OnStateChange) OnStateChange();
        break;
    case DataEvent::FieldChange:
        if (OnDataChange) OnDataChange(f);
        break;
    case DataEvent::RecordChange:
    case DataEvent::DataSetChange:
    case DataEvent::DataSetScroll:
    case DataEvent::LayoutChange:
        if (OnDataChange) OnDataChange(nullptr);
        break;
    case DataEvent::UpdateRecord:
        if (OnUpdateData) OnUpdateData();
        break;
    }
}

// ---- DataLink

DataLink::~DataLink() {
    // The events this sends reach only DataLink's own empty hooks, because the derived part is
    // already destroyed by then.
    setDataSource(nullptr);
}

void DataLink::setDataSource(DataSource* s) {
    if (source_ == s) return;
    if (source_) std::erase(source_->links_, this);
    source_ = s;
    if (source_) source_->links_.push_back(this);
    dataEvent(DataEvent::UpdateState, nullptr);
    dataEvent(DataEvent::DataSetChange, nullptr);
}

bool DataLink::Edit() {
    // Active() implies both a source and a data set, so the pointers used below cannot be null.
    if (ReadOnly || !Active()) return false;
    if (!Editing()) {
        DataSet* ds = dataSet();
        // A data set already in edit skips this test, so AutoEdit limits only the starting of an
        // edit.
        if (!source_->AutoEdit || !ds->CanModify() || ds->State() != DataSetState::dsBrowse) return false;
        ds->Edit();
    }
    return Editing();
}

void DataLink::dataEvent(DataEvent e, Field* f) {
    switch (e) {
    case DataEvent::UpdateState: {
        const bool active = Active(), editing = Editing();
        // Compares with the last known state, so the hooks run only on a difference: going from
        // browse to edit calls editingChanged alone. The flags are stored before the call, so a
        // nested event does not repeat it.
        if (active != wasActive_) {
            wasActive_ = active;
            activeChanged();
        }
        if (editing != wasEditing_) {
            wasEditing_ = editing;
            editingChanged();
        }
        break;
    }
    case DataEvent::FieldChange:
        recordChanged(f);
        break;
    case DataEvent::RecordChange:
        recordChanged(nullptr);
        break;
    case DataEvent::DataSetChange:
        dataSetChanged();
        break;
    case DataEvent::DataSetScroll:
        dataSetScrolled();
        break;
    case DataEvent::LayoutChange:
        layoutChanged();
        break;
    case DataEvent::UpdateRecord:
        updateData();
        break;
    }
}

// ---- FieldDataLink

Field* FieldDataLink::field() const {
    DataSet* ds = dataSet();
    if (!ds || FieldName.isEmpty()) return nullptr;
    Field* f = ds->FindField(FieldName);
    return f && f->IsBound() ? f : nullptr;
}

bool FieldDataLink::CanModify() const {
    Field* f = field();
    // Calculated fields count as bound, so they have to be excluded here explicitly.
    return !ReadOnly && f && !f->ReadOnly && !f->IsCalculated() && dataSet()->CanModify();
}

void FieldDataLink::Reset() {
    recordChanged(nullptr);
}

void FieldDataLink::UpdateRecord() {
    if (!modified_) return;
    if (OnUpdateData) OnUpdateData();
    // Cleared after the callback: if the text does not convert and OnUpdateData throws, the flag
    // stays set and the next Post tries again.
    modified_ = false;
}

void FieldDataLink::activeChanged() {
    if (OnActiveChange) OnActiveChange();
    recordChanged(nullptr);
}

void FieldDataLink::editingChanged() {
    // Once the edit has ended, unsaved control text no longer belongs to any edit and must not be
    // written into a later one.
    if (!Editing()) modified_ = false;
    if (OnEditingChange) OnEditingChange();
}

void FieldDataLink::recordChanged(Field* f) {
    // A null field means the whole row; a change to some other field leaves this control and its
    // pending text alone.
    if (f && f != field()) return;
    if (OnDataChange) OnDataChange();
    // Cleared last, so a Modified() call made while the control is loading does not count as user
    // input.
    modified_ = false;
}

void FieldDataLink::updateData() {
    UpdateRecord();
}

} // namespace ui
