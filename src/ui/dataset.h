// Data sets, fields, data sources and data links: what the data-aware controls and the grid bind to.
//
// A DataSet moves through a Cursor: a dBase table (editable, with index tags and ranges) or any
// dbf::Dataset such as a query result (read-only). It keeps the class library's states (browse,
// edit, insert, set key), sends every change to its data sources, and runs the events the program's
// forms hook (OnNewRecord, BeforePost, AfterPost, BeforeDelete, AfterCancel, OnCalcFields, ...).
//
// The rules the program relies on:
// - Moving (First, Next, GotoBookmark, FindKey, ...) and Append first post a changed edit and cancel
//   an unchanged one (CheckBrowseMode).
// - Post asks the bound controls to write what they hold, then runs BeforePost, then writes. An
//   exception at any of these steps (ECamps from a check, EAbort) leaves the row in edit.
// - A field's OnValidate that raises keeps the old value; the row stays in edit.
// - Append runs OnNewRecord; the values it sets do not count as a change (Modified stays false), so
//   an untouched new row can be dropped silently.
// - Edit on an empty data set appends, as the class library did.
// - DisableControls stops every notification; EnableControls refreshes the controls once.
#pragma once

#include "dbf/dataset.h"
#include "ui/controls.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dbf {
class Table;
}

namespace ui {

enum class DataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey };

// What a DataSet moves through. The default editing and keyed operations refuse: a read-only
// cursor overrides only rows().
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual dbf::Dataset& rows() = 0;
    const dbf::Dataset& rows() const { return const_cast<Cursor*>(this)->rows(); }
    virtual bool canModify() const { return false; }
    virtual void open() {} // called by DataSet::Open before the fields are read
    virtual void close() {}
    virtual void append();
    virtual void edit();
    virtual void post();
    virtual void cancel();
    virtual void deleteRecord();
    virtual void setValue(int field, const dbf::Value& v);
    virtual void refresh() {}
    virtual std::string indexName() const { return {}; }
    virtual void setIndexName(const std::string& tag);
    virtual std::vector<std::string> indexFields() const { return {}; }
    virtual bool findKey(const dbf::Values& key);
    virtual void findNearest(const dbf::Values& key);
    virtual void setRange(const dbf::Values& low, const dbf::Values& high);
    virtual void cancelRange();
};

// A read-only cursor over any dataset (not owned).
std::unique_ptr<Cursor> MakeCursor(dbf::Dataset& rows);
// An editable cursor over a table (not owned); defined with ui::Table (ui/table.h).
std::unique_ptr<Cursor> MakeCursor(dbf::Table& table);

class DataSet;
class DataSource;

class Field {
public:
    Field(DataSet& ds, QString name) : ds_(&ds), name_(std::move(name)) {}
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    DataSet& dataSet() const { return *ds_; }
    const QString& FieldName() const { return name_; }
    dbf::FieldType DataType() const { return def_.type; }
    int Size() const { return def_.width; }
    int Decimals() const { return def_.decimals; }
    bool IsCalculated() const { return calc_; }
    bool IsBound() const { return index_ >= 0 || calc_; }
    bool IsNumeric() const { return def_.isNumber(); }
    int cursorIndex() const { return index_; } // the field's index in the cursor; -1 for none
    int calcSlot() const { return calcSlot_; } // a calculated field's place in CalculateFields()

    // The value of the current row (the key buffer in SetKey; the value being checked inside
    // OnValidate). Null on an empty data set.
    dbf::Value Value() const;
    bool IsNull() const { return Value().isNull(); }
    QString AsString() const; // numbers in general format, dates dd/mm/yyyy, logicals True/False
    double AsFloat() const;
    int AsInteger() const;
    bool AsBoolean() const;
    QDate AsDate() const;
    QString DisplayText() const; // with DisplayFormat (or OnGetText)
    QString Text() const;        // what an edit shows while editing (EditFormat)

    // Writing needs the edit or insert state (SetKey writes the key buffer; calculated fields are
    // written inside OnCalcFields). Runs OnValidate, stores, runs OnChange, notifies the controls.
    void setValue(const dbf::Value& v);
    // Converted by the field's type: texts are cut to the field's size; numbers accept "," or ".";
    // dates dd/mm/yyyy, and a blank or a blank mask ("  /  /    ") is the empty date; logicals
    // S/N, T/F, Y/N, True/False, 1/0. A text that does not convert raises EConvertError.
    void setAsString(const QString& s);
    void setAsFloat(double v) { setValue(dbf::Value(v)); }
    void setAsInteger(int v) { setValue(dbf::Value(v)); }
    void setAsBoolean(bool v) { setValue(dbf::Value(v)); }
    void setAsDate(const QDate& d);
    void setText(const QString& s); // OnSetText when set, else setAsString
    void Clear() { setValue(dbf::Value()); }

    // The texts of any value by this field's rules (the grid formats the rows it reads with these).
    QString textOf(const dbf::Value& v) const;
    QString displayTextOf(const dbf::Value& v) const;

    // Attributes, kept across Close and Open.
    QString DisplayLabel; // default: the field name
    int DisplayWidth = 0; // characters; 0: from the field's width
    bool Visible = true;
    bool ReadOnly = false;
    QString DisplayFormat; // FormatFloat / FormatDateTime pattern
    QString EditFormat;
    QString EditMask;
    Alignment alignment = Alignment::taLeftJustify;
    bool AlignmentSet = false; // alignment chosen by the program (else numbers right)

    int displayWidth() const;
    QString displayLabel() const { return DisplayLabel.isEmpty() ? name_ : DisplayLabel; }
    Alignment effectiveAlignment() const;

    std::function<void(Field&, const dbf::Value& newValue)> OnValidate;
    std::function<void(Field&)> OnChange;
    std::function<void(Field&, QString& text, bool displayText)> OnGetText;
    std::function<void(Field&, const QString& text)> OnSetText;

private:
    friend class DataSet;
    void storeString(const QString& s);

    DataSet* ds_;
    QString name_;
    dbf::FieldDef def_;
    int index_ = -1; // in the cursor's fields; -1 when not bound
    bool calc_ = false;
    int calcSlot_ = -1;
};

enum class DataEvent {
    FieldChange,
    RecordChange,
    DataSetChange,
    DataSetScroll,
    LayoutChange,
    UpdateRecord,
    UpdateState
};

class DataSet : public QObject {
    Q_OBJECT
public:
    using Bookmark = dbf::Dataset::Bookmark;

    explicit DataSet(QObject* parent = nullptr);
    ~DataSet() override;

    // The cursor; Attach keeps a reference (the table or dataset must outlive the DataSet).
    void setCursor(std::unique_ptr<Cursor> c);
    void Attach(dbf::Dataset& rows) { setCursor(MakeCursor(rows)); }
    void Attach(dbf::Table& table) { setCursor(MakeCursor(table)); }
    Cursor* cursor() const { return cursor_.get(); }
    QString Name() const;

    // Fields known before Open, so that attributes and handlers can be set in the form's
    // constructor. Open binds them by name.
    Field& DeclareField(const QString& name);
    Field& AddCalcField(const QString& name, dbf::FieldType type, int size);

    virtual void Open();
    virtual void Close();
    bool Active() const { return state_ != DataSetState::dsInactive; }
    void setActive(bool a) { a ? Open() : Close(); }
    DataSetState State() const { return state_; }
    bool Modified() const { return modified_; }
    bool CanModify() const;
    bool Editing() const { return state_ == DataSetState::dsEdit || state_ == DataSetState::dsInsert; }

    int FieldCount() const { return int(fields_.size()); }
    Field& FieldAt(int i) const { return *fields_[size_t(i)]; }
    Field& FieldByName(const QString& name) const; // EDatabaseError when there is none
    Field* FindField(const QString& name) const;

    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const;
    long RecordCount() const;
    Bookmark GetBookmark() const;
    void GotoBookmark(Bookmark b);
    void GotoCurrent(DataSet& other); // the row another data set on the same file stands on

    void Append();
    void Insert() { Append(); } // a dBase table has no insertion point
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();
    void UpdateRecord(); // the bound controls write their pending text; EDatabaseError if not editing
    void Refresh();

    // Index tags, seeks and ranges (tables). Seeks take the values of the tag's key fields in order;
    // fewer values are a partial key.
    QString IndexName() const;
    void setIndexName(const QString& tag); // keeps the current row
    QStringList IndexFieldNames() const;
    void SetKey();  // state SetKey: fields write the key buffer
    void EditKey(); // SetKey keeping the buffer
    bool GotoKey();
    void GotoNearest();
    bool FindKey(const dbf::Values& key);
    void FindNearest(const dbf::Values& key);
    void SetRange(const dbf::Values& low, const dbf::Values& high);
    void CancelRange();

    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // Tells the controls that field attributes changed (labels, widths, visibility).
    void LayoutChanged();

    // Events, each run with the data set. An exception from a Before* event stops the operation.
    std::function<void(DataSet&)> BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    std::function<void(DataSet&)> BeforeInsert, AfterInsert, OnNewRecord;
    std::function<void(DataSet&)> BeforeEdit, AfterEdit;
    std::function<void(DataSet&)> BeforePost, AfterPost;
    std::function<void(DataSet&)> BeforeCancel, AfterCancel;
    std::function<void(DataSet&)> BeforeDelete, AfterDelete;
    std::function<void(DataSet&)> BeforeScroll, AfterScroll;
    std::function<void(DataSet&)> OnCalcFields;

    // The grid reads rows by moving the cursor itself; these give it the calculated values of the
    // cursor's current row, and let it count what it moved.
    void CalculateFields(std::vector<dbf::Value>& out);
    int CalcFieldCount() const { return int(calcCount_); }

private:
    friend class Field;
    friend class DataSource;
    void checkActive() const;
    void checkCanModify() const;
    void checkEditing() const;
    void afterMove();
    void calcCurrent();
    void dataEvent(DataEvent e, Field* f = nullptr);
    void bindFields();
    void setState(DataSetState s);

    std::unique_ptr<Cursor> cursor_;
    std::vector<std::unique_ptr<Field>> fields_;
    size_t calcCount_ = 0;
    std::vector<dbf::Value> calcValues_;
    std::vector<dbf::Value>* calcTarget_ = nullptr;
    bool inCalc_ = false;
    std::vector<dbf::Value> keyBuffer_;
    DataSetState state_ = DataSetState::dsInactive;
    bool modified_ = false;
    int disableCount_ = 0;
    bool pendingEnable_ = false;
    const Field* validating_ = nullptr;
    dbf::Value validatingValue_;
    QString pendingIndex_;
    std::vector<DataSource*> sources_;
};

class DataLink;

class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr, DataSet* ds = nullptr);
    ~DataSource() override;

    DataSet* dataSet() const { return ds_; }
    void setDataSet(DataSet* ds);
    // Typing in a bound control starts an edit (Consultar forms turn it off).
    bool AutoEdit = true;
    DataSetState State() const { return ds_ ? ds_->State() : DataSetState::dsInactive; }
    // Starts an edit when AutoEdit allows it and the data set is browsing and can be modified.
    void Edit();

    std::function<void(Field* field)> OnDataChange; // nullptr: the whole row
    std::function<void()> OnStateChange;
    std::function<void()> OnUpdateData;

private:
    friend class DataSet;
    friend class DataLink;
    void dataEvent(DataEvent e, Field* f);
    DataSet* ds_ = nullptr;
    std::vector<DataLink*> links_;
};

// The connection of one control to a data source.
class DataLink {
public:
    DataLink() = default;
    virtual ~DataLink();
    DataLink(const DataLink&) = delete;
    DataLink& operator=(const DataLink&) = delete;

    void setDataSource(DataSource* s);
    DataSource* dataSource() const { return source_; }
    DataSet* dataSet() const { return source_ ? source_->dataSet() : nullptr; }
    bool Active() const { return dataSet() && dataSet()->Active(); }
    bool Editing() const { return dataSet() && dataSet()->Editing(); }
    bool ReadOnly = false;
    // Puts the data set in edit when the source allows it; true when it is editing.
    bool Edit();

protected:
    friend class DataSource;
    virtual void dataEvent(DataEvent e, Field* f);
    virtual void activeChanged() {}
    virtual void editingChanged() {}
    virtual void recordChanged(Field*) {}
    virtual void dataSetChanged() { recordChanged(nullptr); }
    virtual void dataSetScrolled() { recordChanged(nullptr); }
    virtual void layoutChanged() { dataSetChanged(); }
    virtual void updateData() {}

private:
    DataSource* source_ = nullptr;
    bool wasActive_ = false;
    bool wasEditing_ = false;
};

// A link to one field, for edits, memos, check boxes, radio groups, combos and labels.
class FieldDataLink : public DataLink {
public:
    QString FieldName;
    Field* field() const;
    // The field can take a value: a bound, writable field of a data set that can be modified.
    bool CanModify() const;
    bool IsModified() const { return modified_; }
    void Modified() { modified_ = true; } // the control's text changed
    void Reset();                         // reloads the control from the field
    void UpdateRecord();                  // writes the control's value now when it changed

    std::function<void()> OnDataChange;    // load the control from field()
    std::function<void()> OnUpdateData;    // write the control's value into field()
    std::function<void()> OnEditingChange; // edit state entered or left
    std::function<void()> OnActiveChange;

protected:
    void activeChanged() override;
    void editingChanged() override;
    void recordChanged(Field* f) override;
    void updateData() override;

private:
    bool modified_ = false;
};

} // namespace ui
