/*
 * Shows a data set as a table, reading rows only as they are needed. The model caches formatted
 * texts in chunks, dropping old ones, and maps row numbers to bookmarks and back, because the
 * cursor moves by bookmark or step and not by row number. Data set events enter through Link and
 * onEvent(), which reload, repaint or emit currentMoved for the view to follow. User moves go the
 * other way: DBGridSelection has moveTo() move the data set before the view's current cell
 * changes, and syncing_ keeps the two paths from feeding each other.
 */
#include "ui/dbgrid.h"

#include "ui/exceptions.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>

#include <climits>

namespace ui {

namespace {
// Marks a row in bm_ whose bookmark has not been read yet; it relies on no real bookmark having
// this value.
constexpr dbf::Dataset::Bookmark kNone = LLONG_MIN;

// Restores the cursor's row, and its end flags, after the grid walked it.
class CursorRestore {
public:
    explicit CursorRestore(dbf::Dataset& r) : r_(r), had_(!r.isEmpty()) {
        if (!had_) return;
        b_ = r.bookmark();
        eof_ = r.eof();
        bof_ = r.bof();
    }
    // Going back by bookmark lands on a row, so one step past the last or before the first row
    // raises the end flag again. Exceptions are swallowed because this may run while another one
    // unwinds the stack, where a second would end the program.
    ~CursorRestore() {
        if (!had_) return;
        try {
            r_.gotoBookmark(b_);
            if (eof_) r_.next();
            if (bof_) r_.prior();
        } catch (...) {
        }
    }
    dbf::Dataset::Bookmark bookmark() const { return b_; }

private:
    dbf::Dataset& r_;
    bool had_;
    dbf::Dataset::Bookmark b_ = 0;
    bool eof_ = false, bof_ = false;
};

} // namespace

class DBGridModel::Link : public DataLink {
public:
    explicit Link(DBGridModel& m) : m_(m) {}

protected:
    void dataEvent(DataEvent e, Field* f) override { m_.onEvent(e, f); }

private:
    DBGridModel& m_;
};

DBGridModel::DBGridModel(DBGrid* grid)
    : QAbstractTableModel(grid), grid_(grid), link_(std::make_unique<Link>(*this)) {}

// The link goes first, while the other members still exist, so a late event cannot reach a half
// destroyed model.
DBGridModel::~DBGridModel() {
    link_.reset();
}

void DBGridModel::setDataSource(DataSource* s) {
    link_->setDataSource(s);
    reload();
}

DataSource* DBGridModel::dataSource() const {
    return link_->dataSource();
}
DataSet* DBGridModel::dataSet() const {
    return link_->dataSet();
}

void DBGridModel::setColumns(const QStringList& names) {
    wanted_ = names;
    reload();
}

// With a list of names the columns follow its order, and names that are unknown, unbound or hidden
// are skipped; without one they follow the data set's field order. cols_ holds plain pointers to
// the data set's fields, so it must be rebuilt when those change.
void DBGridModel::buildColumns() {
    cols_.clear();
    DataSet* ds = dataSet();
    if (!ds) return;
    if (!wanted_.isEmpty()) {
        for (const QString& n : wanted_)
            if (Field* f = ds->FindField(n); f && f->IsBound() && f->Visible) cols_.push_back(f);
        return;
    }
    for (int i = 0; i < ds->FieldCount(); ++i)
        if (Field& f = ds->FieldAt(i); f.IsBound() && f.Visible) cols_.push_back(&f);
}

// Throws away the cached texts and bookmarks, since row numbers may have shifted, and starts again
// from the record count. The bookmarks and texts are then filled in as rows are visited.
void DBGridModel::reload() {
    beginResetModel();
    chunks_.clear();
    lru_.clear();
    bm_.clear();
    rowOf_.clear();
    rowsRead_ = 0;
    shrinkPending_ = false;
    buildColumns();
    DataSet* ds = dataSet();
    if (ds && ds->Active()) {
        count_ = ds->RecordCount();
        appendRow_ = ds->State() == DataSetState::dsInsert;
        // One slot for each counted row, all unknown. A negative count gives an empty list instead
        // of a huge size.
        bm_.assign(size_t(std::max(0L, count_)), kNone);
    } else {
        count_ = 0;
        appendRow_ = false;
    }
    current_ = -1;
    endResetModel();
    emit layoutReset();
    locateCurrent();
}

void DBGridModel::onEvent(DataEvent e, Field*) {
    DataSet* ds = dataSet();
    switch (e) {
    case DataEvent::UpdateState: {
        if (!ds || !ds->Active()) {
            if (count_ || appendRow_ || !cols_.empty()) reload();
            break;
        }
        if (cols_.empty() && count_ == 0 && !appendRow_) {
            reload();
            break;
        }
        const bool inserting = ds->State() == DataSetState::dsInsert;
        // The row being inserted is shown as an extra one after the counted rows: with 5 records
        // it is row 5, and it has no slot in bm_.
        if (inserting && !appendRow_) {
            beginInsertRows({}, int(count_), int(count_));
            appendRow_ = true;
            endInsertRows();
            current_ = count_;
            emit currentMoved(current_);
        } else if (!inserting && appendRow_) {
            // current_ can still name the removed row until the data set reports a new position,
            // which is why the repaint below checks it against rowCount().
            beginRemoveRows({}, int(count_), int(count_));
            appendRow_ = false;
            endRemoveRows();
        }
        if (current_ >= 0) emit headerDataChanged(Qt::Vertical, int(current_), int(current_));
        break;
    }
    case DataEvent::FieldChange:
    case DataEvent::RecordChange:
        if (current_ >= 0 && current_ < rowCount())
            emit dataChanged(index(int(current_), 0), index(int(current_), std::max(0, columnCount() - 1)));
        break;
    case DataEvent::DataSetChange:
    case DataEvent::LayoutChange:
        reload();
        break;
    case DataEvent::DataSetScroll:
        locateCurrent();
        break;
    case DataEvent::UpdateRecord:
        // Text still in an open cell editor is handed to its field now, so that it is part of the
        // record being collected.
        grid_->commitOpenEditor();
        break;
    }
}

int DBGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(count_ + (appendRow_ ? 1 : 0));
}

int DBGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(cols_.size());
}

void DBGridModel::note(long row, dbf::Dataset::Bookmark b) const {
    if (row < 0 || row >= long(bm_.size())) return;
    bm_[size_t(row)] = b;
    rowOf_[b] = row;
}

// Finds the row number of the data set's current record and emits currentMoved, with -1 when there
// is none. A known bookmark answers at once; otherwise the cursor is walked to a known row or an
// end, and the distance gives the number.
void DBGridModel::locateCurrent() {
    DataSet* ds = dataSet();
    auto set = [&](long row) {
        current_ = row;
        emit currentMoved(row);
    };
    if (!ds || !ds->Active()) return set(-1);
    if (ds->State() == DataSetState::dsInsert) return set(count_);
    dbf::Dataset& r = ds->cursor()->rows();
    if (r.isEmpty() || count_ == 0) return set(-1);
    const auto b = r.bookmark();
    if (auto it = rowOf_.find(b); it != rowOf_.end() && it->second < count_) return set(it->second);
    if (ds->Editing()) return set(current_); // the cursor cannot move while a row is edited

    // Walk both ways from the row, each way twice as far as the last time, until a row whose
    // place is known or an end of the cursor.
    long found = -1;
    std::vector<dbf::Dataset::Bookmark> back, fwd;
    try {
        CursorRestore restore(r);
        bool backEnd = false, fwdEnd = false;
        // The quota grows 32, 64, 128 and so on, and the two directions take turns, so a row near
        // either end or near a known row is found without crossing the whole table. Each turn
        // resumes from the last row reached that way.
        for (long quota = 32; found < 0 && !(backEnd && fwdEnd); quota *= 2) {
            if (!backEnd) {
                r.gotoBookmark(back.empty() ? b : back.back());
                for (long q = 0; q < quota; ++q) {
                    r.prior();
                    if (r.bof()) {
                        // Three rows passed before the start means that the row is number 3,
                        // counting from 0.
                        found = long(back.size());
                        backEnd = true;
                        break;
                    }
                    back.push_back(r.bookmark());
                    if (auto it = rowOf_.find(back.back()); it != rowOf_.end()) {
                        // If the second row back is known as row 40, this one is row 42.
                        found = it->second + long(back.size());
                        break;
                    }
                }
                if (found >= 0) break;
            }
            if (!fwdEnd) {
                r.gotoBookmark(fwd.empty() ? b : fwd.back());
                for (long q = 0; q < quota; ++q) {
                    r.next();
                    if (r.eof()) {
                        // With 10 rows, 2 rows passed before the end give 10 - 1 - 2 = 7.
                        found = count_ - 1 - long(fwd.size());
                        fwdEnd = true;
                        break;
                    }
                    fwd.push_back(r.bookmark());
                    if (auto it = rowOf_.find(fwd.back()); it != rowOf_.end()) {
                        found = it->second - long(fwd.size());
                        break;
                    }
                }
            }
        }
    } catch (const std::exception&) {
        found = -1;
    }
    if (found < 0) found = 0;
    // The count may not match the rows walked, so the result is held between 0 and count_ - 1.
    found = std::clamp(found, 0L, count_ - 1);
    // The rows passed on the way are recorded too, so later moves and chunk loads can start near
    // them.
    note(found, b);
    for (size_t i = 0; i < back.size(); ++i)
        note(found - 1 - long(i), back[i]);
    for (size_t i = 0; i < fwd.size(); ++i)
        note(found + 1 + long(i), fwd[i]);
    set(found);
}

// Moves the cursor to a row, which must lie between 0 and count_ - 1, and records the bookmarks it
// passes when stepping. It stops early at an end of the cursor if there are fewer rows than
// counted. Putting the cursor back is the caller's task, as loadChunk() does with CursorRestore.
void DBGridModel::positionAt(long row) const {
    dbf::Dataset& r = dataSet()->cursor()->rows();
    long pos;
    if (bm_[size_t(row)] != kNone) {
        r.gotoBookmark(bm_[size_t(row)]);
        return;
    }
    // The nearest row whose bookmark is known; the first and the last rows are always at hand.
    const long toFirst = row, toLast = count_ - 1 - row;
    // Looks both ways up to the distance of the nearer end, which keeps row - d and row + d in
    // range. For row 10 of 100 it tries 9 and 11, then 8 and 12, up to 0 and 20; failing that, it
    // steps 10 times from the first row.
    long known = -1;
    for (long d = 1; d <= std::min(toFirst, toLast); ++d) {
        if (bm_[size_t(row - d)] != kNone) {
            known = row - d;
            break;
        }
        if (bm_[size_t(row + d)] != kNone) {
            known = row + d;
            break;
        }
    }
    if (known >= 0) {
        r.gotoBookmark(bm_[size_t(known)]);
        pos = known;
    } else if (toFirst <= toLast) {
        r.first();
        pos = 0;
        note(0, r.bookmark());
    } else {
        r.last();
        pos = count_ - 1;
        note(pos, r.bookmark());
    }
    while (pos < row) {
        r.next();
        if (r.eof()) return;
        note(++pos, r.bookmark());
    }
    while (pos > row) {
        r.prior();
        if (r.bof()) return;
        note(--pos, r.bookmark());
    }
}

QString DBGridModel::cellText(Field* f, const dbf::Value& v) const {
    QString t = f->displayTextOf(v);
    if (f->OnGetText) f->OnGetText(*f, t, true);
    return t;
}

// Reads a block of rows into the cache: chunk c starts at row c * kChunk and holds kChunk rows,
// cut off at count_. It walks the data set's own cursor, so it does nothing while a row is edited,
// and rows not cached by then show no text.
void DBGridModel::loadChunk(long c) const {
    DataSet* ds = dataSet();
    if (!ds || !ds->Active() || ds->Editing()) return;
    const long s = c * kChunk, e = std::min(count_, s + kChunk);
    if (s >= e) return;
    dbf::Dataset& r = ds->cursor()->rows();
    if (r.isEmpty()) return;
    Chunk ch;
    try {
        CursorRestore restore(r);
        positionAt(s);
        std::vector<dbf::Value> calc;
        for (long i = s; i < e; ++i) {
            // positionAt() has already gone to the first row, so stepping starts with the second.
            if (i > s) {
                r.next();
                if (r.eof()) break;
            }
            note(i, r.bookmark());
            ++rowsRead_;
            // Calculated values belong to the row under the cursor, so they are worked out once
            // for the row, before its cells are read.
            if (ds->CalcFieldCount() > 0) ds->CalculateFields(calc);
            std::vector<QString> texts;
            texts.reserve(cols_.size());
            for (Field* f : cols_) {
                dbf::Value v;
                if (f->IsCalculated())
                    v = f->calcSlot() < int(calc.size()) ? calc[size_t(f->calcSlot())] : dbf::Value();
                else
                    v = r.value(f->cursorIndex());
                texts.push_back(cellText(f, v));
            }
            ch.rows.push_back(std::move(texts));
        }
    } catch (const std::exception& ex) {
        // A read error must not surface inside painting: report it once the event is over.
        const QString msg = QString::fromUtf8(ex.what());
        // The model is the timer's context object, so the report is dropped if the model is
        // destroyed first.
        QTimer::singleShot(0, const_cast<DBGridModel*>(this), [msg] { HandleException(Exception(msg)); });
        return;
    }
    if (long(ch.rows.size()) < e - s && !shrinkPending_) {
        // The table has fewer rows than it counted (another station deleted some): count again.
        shrinkPending_ = true;
        // A model reset must not happen while the view is asking for data, so it waits for the
        // event loop. shrinkPending_ keeps further short chunks from queueing more reloads, and
        // reload() clears it.
        QTimer::singleShot(0, const_cast<DBGridModel*>(this),
                           [this] { const_cast<DBGridModel*>(this)->reload(); });
    }
    // The front of the list is the chunk used last. The chunk keeps its own list position, so
    // chunkRow() can move it without a search.
    lru_.push_front(c);
    ch.lru = lru_.begin();
    chunks_[c] = std::move(ch);
    while (chunks_.size() > kMaxChunks) {
        chunks_.erase(lru_.back());
        lru_.pop_back();
    }
}

// Returns the texts of a row, loading its chunk if needed, or nullptr when the row cannot be read
// now or is gone. The pointer leads into the cache, so use it before another chunk is loaded or
// the model reloads.
const std::vector<QString>* DBGridModel::chunkRow(long row) const {
    const long c = row / kChunk;
    auto it = chunks_.find(c);
    if (it == chunks_.end()) {
        loadChunk(c);
        it = chunks_.find(c);
        if (it == chunks_.end()) return nullptr;
    } else {
        // splice moves the node to the front and leaves the stored iterator valid.
        lru_.splice(lru_.begin(), lru_, it->second.lru);
    }
    const long i = row - c * kChunk;
    return i < long(it->second.rows.size()) ? &it->second.rows[size_t(i)] : nullptr;
}

// For a row not visited yet this loads its chunk, which records the bookmarks it reads. During an
// edit nothing is loaded, so an unknown row ends in the exception.
dbf::Dataset::Bookmark DBGridModel::bookmarkOf(long row) const {
    if (row >= 0 && row < long(bm_.size()) && bm_[size_t(row)] != kNone) return bm_[size_t(row)];
    loadChunk(row / kChunk);
    if (row >= 0 && row < long(bm_.size()) && bm_[size_t(row)] != kNone) return bm_[size_t(row)];
    throw EDatabaseError(QStringLiteral("The row is no longer in the table"));
}

QVariant DBGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= int(cols_.size())) return {};
    Field* f = cols_[size_t(index.column())];
    if (role == Qt::TextAlignmentRole) {
        switch (f->effectiveAlignment()) {
        case Alignment::taRightJustify:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        case Alignment::taCenter:
            return int(Qt::AlignHCenter | Qt::AlignVCenter);
        case Alignment::taLeftJustify:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const long row = index.row();
    DataSet* ds = dataSet();
    if (!ds || !ds->Active()) return {};
    // The append row has no stored record and an edited row may hold unsaved values, so both come
    // from the live fields and not from the cache.
    if (isAppendRow(row) || (row == current_ && ds->Editing()))
        return role == Qt::EditRole ? f->Text() : f->DisplayText();
    // An editor on the current row starts from the edit text. For other rows the cache holds only
    // display text, which serves both roles.
    if (role == Qt::EditRole && row == current_) return f->Text();
    const std::vector<QString>* texts = chunkRow(row);
    return texts ? (*texts)[size_t(index.column())] : QString();
}

QVariant DBGridModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal)
        return section < int(cols_.size()) ? cols_[size_t(section)]->displayLabel() : QVariant();
    if (section != current_) return QString();
    DataSet* ds = dataSet();
    if (ds && ds->State() == DataSetState::dsInsert) return QStringLiteral("*");
    if (ds && ds->State() == DataSetState::dsEdit) return QStringLiteral("I");
    return QStringLiteral("\u25B8");
}

Qt::ItemFlags DBGridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!index.isValid() || grid_->ReadOnly()) return fl;
    Field* f = cols_[size_t(index.column())];
    DataSet* ds = dataSet();
    if (ds && ds->CanModify() && !f->ReadOnly && !f->IsCalculated()) fl |= Qt::ItemIsEditable;
    return fl;
}

// Takes a cell editor's text. The row is made current and the edit started before the field is
// written, because a field belongs to the data set's current row. Abort() leaves the block when
// either step is refused.
bool DBGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid()) return false;
    Field* f = cols_[size_t(index.column())];
    return Protect([&] {
        if (index.row() != current_ && !moveTo(index.row())) Abort();
        if (!link_->Edit()) {
            Beep();
            Abort();
        }
        f->setText(value.toString());
    });
}

// The result tells whether the move was allowed, not that the given row is now current: ending an
// edit can change the rows, so setCurrentIndex() reads currentRow() again.
bool DBGridModel::moveTo(long row) {
    DataSet* ds = dataSet();
    if (!ds || !ds->Active()) return false;
    if (row == current_ || isAppendRow(row)) return true;
    // Moving raises events that can change the view's selection and lead back here; a nested move
    // is refused.
    if (moving_) return false;
    moving_ = true;
    const bool ok = Protect([&] {
        // bookmarkOf() cannot load an unknown row during an edit, so the edit is ended first. That
        // may change the count: a request for row 9 with 8 rows left goes to row 7.
        if (ds->Editing() && (row < 0 || row >= long(bm_.size()) || bm_[size_t(row)] == kNone)) {
            ds->CheckBrowseMode();
            if (row >= count_) row = count_ - 1;
        }
        if (row < 0) return;
        ds->GotoBookmark(bookmarkOf(row));
    });
    moving_ = false;
    return ok;
}

// ---- The view

// Moves the data set before the grid's current row changes (a refused move keeps the row) and keeps
// the selection to the current row.
class DBGridSelection : public QItemSelectionModel {
public:
    explicit DBGridSelection(DBGrid* g) : QItemSelectionModel(g->model_, g), g_(g) {}

    // User moves arrive here. OnColExit may refuse first, then open editor text is committed and
    // the data set moved; a refusal returns before the view's current cell is changed.
    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override {
        // Changes made by follow(), or by the guarded call below, are already settled and go
        // straight to Qt.
        if (g_->syncing_ || !index.isValid()) return QItemSelectionModel::setCurrentIndex(index, command);
        DBGridModel& m = *g_->model_;
        const QModelIndex before = currentIndex();
        int col = index.column();
        if (before.isValid() && before.column() != col && g_->OnColExit && !Protect(g_->OnColExit)) return;
        long row = index.row();
        if (row != m.currentRow()) {
            g_->commitOpenEditor();
            if (!m.moveTo(row)) return;
            // The move may have ended on another row or reloaded the model, so the row is read
            // again, and both row and column are checked against the present size.
            row = m.currentRow();
        }
        if (row < 0 || row >= m.rowCount()) return;
        if (col >= m.columnCount()) col = 0;
        const QModelIndex target = m.index(int(row), col);
        const bool colChanged = !currentIndex().isValid() || currentIndex().column() != col;
        g_->syncing_ = true;
        QItemSelectionModel::setCurrentIndex(target, flagsFor());
        g_->syncing_ = false;
        if (colChanged && before.isValid() && g_->OnColEnter) Protect(g_->OnColEnter);
    }

    // Whatever range is asked for, the selection is the current cell, or its whole row in a
    // read-only grid.
    void select(const QItemSelection& sel, QItemSelectionModel::SelectionFlags command) override {
        const QModelIndex c = currentIndex();
        if (!c.isValid()) return QItemSelectionModel::select(sel, command);
        QItemSelectionModel::select(QItemSelection(c, c), flagsFor());
    }

private:
    QItemSelectionModel::SelectionFlags flagsFor() const {
        return g_->readOnly_ ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                             : QItemSelectionModel::ClearAndSelect;
    }
    DBGrid* g_;
};

class DBGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(DBGrid* g) : QStyledItemDelegate(g), g_(g) {}
    // Opening an editor also starts the data set's edit. The row is made current first, so that Qt
    // then fills the editor from the live field. If the data set is not editing afterwards, the
    // null result means that no editor opens.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o,
                          const QModelIndex& i) const override {
        DataSet* ds = g_->model_->dataSet();
        bool editing = false;
        Protect([&] {
            if (i.row() != g_->model_->currentRow() && !g_->model_->moveTo(i.row())) return;
            if (ds && !ds->Editing() && g_->dataSource() && g_->dataSource()->AutoEdit && ds->CanModify())
                ds->Edit();
            editing = ds && ds->Editing();
        });
        if (!editing) {
            Beep();
            return nullptr;
        }
        QWidget* w = QStyledItemDelegate::createEditor(parent, o, i);
        if (auto* le = qobject_cast<QLineEdit*>(w)) {
            Field* f = g_->model_->columns()[size_t(i.column())];
            if (f->DataType() == dbf::FieldType::Character && f->Size() > 0) le->setMaxLength(f->Size());
        }
        editor_ = w;
        return w;
    }
    // Becomes null by itself when the editor is deleted; mutable because createEditor() is const.
    mutable QPointer<QWidget> editor_;

protected:
    // Enter hands the cell to the field at once (the default does it later, after the key has
    // gone on to the grid).
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            if ((k == Qt::Key_Return || k == Qt::Key_Enter) && qobject_cast<QWidget*>(o)) {
                auto* w = static_cast<QWidget*>(o);
                // Commit must come before close, since closing gives up the widget that holds the
                // text.
                emit commitData(w);
                emit closeEditor(w, QAbstractItemDelegate::NoHint);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(o, e);
    }

private:
    DBGrid* g_;
};

DBGrid::DBGrid(QWidget* parent) : QTableView(parent) {
    model_ = new DBGridModel(this);
    setModel(model_);
    // Qt does not delete a selection model that is replaced, so the one made by setModel() is
    // deleted here, after the switch.
    QItemSelectionModel* old = selectionModel();
    setSelectionModel(new DBGridSelection(this));
    delete old;
    delegate_ = new Delegate(this);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setFixedWidth(14);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setReadOnly(true);
    connect(model_, &DBGridModel::currentMoved, this, [this](long row) { follow(row); });
    connect(model_, &DBGridModel::layoutReset, this, [this] { applyLayout(); });
}

DBGrid::~DBGrid() = default;

// A read-only grid acts as a list: whole rows, no editors, and Tab goes on to the next control. An
// editable one works by cell, and Tab steps through the cells.
void DBGrid::setReadOnly(bool r) {
    readOnly_ = r;
    setSelectionBehavior(r ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    setEditTriggers(r ? QAbstractItemView::NoEditTriggers
                      : QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(!r);
}

// A field 10 characters wide with digits of 7 pixels gets 10 * 7 + 4 = 74 pixels. This runs after
// each reset, so a width the user dragged lasts until the next reload.
void DBGrid::applyLayout() {
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const auto& cols = model_->columns();
    for (size_t i = 0; i < cols.size(); ++i)
        setColumnWidth(int(i), cols[i]->displayWidth() * digit + 4);
}

// Brings the view to the row the data set reports. syncing_ lets the change pass DBGridSelection
// without asking the data set to move again.
void DBGrid::follow(long row) {
    syncing_ = true;
    if (row < 0 || row >= model_->rowCount()) {
        selectionModel()->clear();
    } else {
        // The column is kept where possible: column 5 becomes 2 if only 3 columns are left.
        const int col = currentIndex().isValid() ? currentIndex().column() : 0;
        const QModelIndex idx =
            model_->index(int(row), std::min(col, std::max(0, model_->columnCount() - 1)));
        if (idx.isValid()) {
            selectionModel()->setCurrentIndex(idx, readOnly_ ? QItemSelectionModel::ClearAndSelect |
                                                                   QItemSelectionModel::Rows
                                                             : QItemSelectionModel::ClearAndSelect);
            scrollTo(idx);
        }
    }
    syncing_ = false;
    viewport()->update();
    verticalHeader()->viewport()->update();
}

Field* DBGrid::SelectedField() const {
    const int c = currentIndex().column();
    const auto& cols = model_->columns();
    return c >= 0 && c < int(cols.size()) ? cols[size_t(c)] : nullptr;
}

// Goes through DBGridSelection, so OnColExit can refuse the change and flagsFor() replaces the
// flags given here.
void DBGrid::setSelectedIndex(int column) {
    const long row = model_->currentRow();
    if (row < 0) return;
    selectionModel()->setCurrentIndex(model_->index(int(row), column), QItemSelectionModel::ClearAndSelect);
}

bool DBGrid::WantsSpecialKey(int qtKey) const {
    DataSet* ds = model_->dataSet();
    // Escape is wanted only while there is a cell editor to close or a row edit to cancel.
    if (qtKey == Qt::Key_Escape) return state() == QAbstractItemView::EditingState || (ds && ds->Editing());
    // A read-only list opens its row on Enter as on a double click.
    return !readOnly_ || (OnDblClick && currentIndex().isValid());
}

// Sends the open editor's text through the model's setData() and leaves the editor open.
void DBGrid::commitOpenEditor() {
    if (state() != QAbstractItemView::EditingState || !delegate_->editor_) return;
    commitData(delegate_->editor_);
}

bool DBGrid::appendAtEnd() {
    DataSet* ds = model_->dataSet();
    if (!ds || !ds->Active() || !ds->CanModify() || !dataSource() || !dataSource()->AutoEdit) return false;
    // A new row that is still untouched is not followed by another, so repeated Down keys do not
    // pile up empty rows.
    if (ds->State() == DataSetState::dsInsert && !ds->Modified()) return false;
    // The open cell's text belongs to the row being left, so it is handed over before Append()
    // changes the row.
    if (state() == QAbstractItemView::EditingState && delegate_->editor_) {
        commitData(delegate_->editor_);
        closeEditor(delegate_->editor_, QAbstractItemDelegate::NoHint);
    }
    return Protect([&] { ds->Append(); });
}

void DBGrid::keyPressEvent(QKeyEvent* e) {
    QString text;
    if (!dispatch(e, text)) return e->accept();
    DataSet* ds = model_->dataSet();
    switch (e->key()) {
    case Qt::Key_Escape:
        // An open cell editor leaves Escape to the base class. Without one, Escape cancels the
        // row's edit, and with nothing to cancel the event is ignored so that the parent can use
        // it.
        if (state() == QAbstractItemView::EditingState) break;
        if (ds && ds->Editing()) {
            Protect([&] { ds->Cancel(); });
            return e->accept();
        }
        return e->ignore();
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (readOnly_) {
            if (!OnDblClick || !currentIndex().isValid()) return e->ignore();
            Protect(OnDblClick);
            return e->accept();
        }
        if (state() != QAbstractItemView::EditingState && currentIndex().isValid()) {
            edit(currentIndex());
            return e->accept();
        }
        break;
    case Qt::Key_Down:
        // In an empty grid currentIndex().row() and rowCount() - 1 are both -1, so Down starts the
        // first record.
        if (!readOnly_ && e->modifiers() == Qt::NoModifier &&
            currentIndex().row() == model_->rowCount() - 1) {
            appendAtEnd();
            return e->accept();
        }
        break;
    case Qt::Key_Insert:
        if (!readOnly_) {
            appendAtEnd();
            return e->accept();
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(e);
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    QTableView::mouseDoubleClickEvent(e);
    // A double click on the empty area around the cells does not count.
    if (indexAt(e->position().toPoint()).isValid() && OnDblClick) Protect(OnDblClick);
}

void DBGrid::focusInEvent(QFocusEvent* e) {
    QTableView::focusInEvent(e);
    if (entering(e) && OnEnter) Protect(OnEnter);
}

void DBGrid::focusOutEvent(QFocusEvent* e) {
    QTableView::focusOutEvent(e);
    if (counts(e->reason()) && OnExit) Protect(OnExit);
}

DBGrid* NewDBGrid(QWidget* parent, const char* name, Rect r, DataSource* ds, const QStringList& columns) {
    auto* g = Place(new DBGrid(ContainerOf(parent)), name, r);
    // The column names go in before the source, so that attaching the source builds the wanted
    // columns at once.
    g->setColumns(columns);
    g->setDataSource(ds);
    return g;
}

} // namespace ui
