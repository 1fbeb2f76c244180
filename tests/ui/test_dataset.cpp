// Data sets over an editable in-memory table and a read-only query result: states, events,
// checks that keep the row in edit, conversions, calculated fields, seeks and notifications.
#include "dbf/memory_dataset.h"
#include "ui/dataset.h"
#include "ui/exceptions.h"
#include "ui/idioma.h"
#include "ui/messages.h"
#include "ui_test_util.h"

#include <gtest/gtest.h>

using namespace ui;
using namespace uitest;

namespace {

std::vector<dbf::FieldDef> clientFields() {
    return {N("NCODICL", 7), C("CNOM", 20),     C("CNOMPROPI", 10), C("CGENERE", 7), D("DNEIX"),
            L("LREQ"),       N("XDTECL", 7, 2), C("LIRPF", 1),      M("MNOTES")};
}

dbf::Values client(int code, const char* nom, const char* propi = "", const char* genere = "Home") {
    return {dbf::Value(code),  dbf::Value(nom), dbf::Value(propi), dbf::Value(genere), dbf::Value(),
            dbf::Value(false), dbf::Value(0.0), dbf::Value("N"),   dbf::Value()};
}

class DataSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto t = std::make_unique<MemoryTable>(
            clientFields(),
            std::vector<dbf::Values>{client(12, "SOLER", "JOAN"), client(3, "PUIG", "ANNA", "Dona"),
                                     client(7, "VIDAL SA", "", "Entitat")});
        table = t.get();
        ds.setCursor(std::move(t));
        ds.setIndexName("NCODICL");
        ds.Open();
    }
    QString names() {
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.FieldByName("CNOM").AsString();
        return out.join(",");
    }
    DataSet ds;
    MemoryTable* table = nullptr;
};

TEST_F(DataSetTest, OpensOnTheFirstRowOfItsOrder) {
    EXPECT_EQ(ds.State(), DataSetState::dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.FieldByName("ncodicl").AsInteger(), 3);
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(names(), "PUIG,VIDAL SA,SOLER");
    ds.setIndexName("CNOM");
    EXPECT_EQ(names(), "PUIG,SOLER,VIDAL SA");
    EXPECT_THROW(ds.FieldByName("NOPE"), EDatabaseError);
    EXPECT_EQ(ds.FindField("NOPE"), nullptr);
}

TEST_F(DataSetTest, StatesOfEditInsertPostAndCancel) {
    ds.Edit();
    EXPECT_EQ(ds.State(), DataSetState::dsEdit);
    EXPECT_FALSE(ds.Modified());
    ds.FieldByName("CNOM").setAsString("PUIG I FILL");
    EXPECT_TRUE(ds.Modified());
    ds.Cancel();
    EXPECT_EQ(ds.State(), DataSetState::dsBrowse);
    EXPECT_EQ(ds.FieldByName("CNOM").AsString(), "PUIG");
    ds.Append();
    EXPECT_EQ(ds.State(), DataSetState::dsInsert);
    ds.FieldByName("NCODICL").setAsInteger(5);
    ds.FieldByName("CNOM").setAsString("MIR");
    ds.Post();
    EXPECT_EQ(ds.State(), DataSetState::dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(ds.FieldByName("CNOM").AsString(), "MIR"); // stands on the posted row
    EXPECT_EQ(names(), "PUIG,MIR,VIDAL SA,SOLER");
}

TEST_F(DataSetTest, WritingOutsideAnEditIsRefused) {
    EXPECT_THROW(ds.FieldByName("CNOM").setAsString("X"), EDatabaseError);
    EXPECT_THROW(ds.Post(), EDatabaseError);
    DataSet closed;
    EXPECT_THROW(closed.First(), EDatabaseError);
}

TEST_F(DataSetTest, NewRecordDefaultsAreNotAChange) {
    int afterInsert = 0;
    ds.OnNewRecord = [](DataSet& d) {
        d.FieldByName("XDTECL").setAsFloat(0);
        d.FieldByName("LREQ").setAsBoolean(false);
    };
    ds.AfterInsert = [&](DataSet&) { ++afterInsert; };
    ds.Append();
    EXPECT_FALSE(ds.Modified());
    EXPECT_EQ(afterInsert, 1);
    // An untouched new row is dropped by the next move.
    ds.First();
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(table->posts, 0);
}

TEST_F(DataSetTest, AFailingNewRecordCancelsTheInsert) {
    ds.OnNewRecord = [](DataSet&) { throw ECamps("sense comptador", "sin contador"); };
    EXPECT_THROW(ds.Append(), ECamps);
    EXPECT_EQ(ds.State(), DataSetState::dsBrowse);
}

TEST_F(DataSetTest, MovingPostsAChangedEditAndCancelsAnUnchangedOne) {
    ds.Edit();
    ds.FieldByName("CNOM").setAsString("PUIG NOU");
    ds.Next();
    EXPECT_EQ(ds.State(), DataSetState::dsBrowse);
    EXPECT_EQ(table->posts, 1);
    ds.Edit();
    ds.Prior();
    EXPECT_EQ(table->posts, 1);
    EXPECT_EQ(ds.FieldByName("CNOM").AsString(), "PUIG NOU");
}

TEST_F(DataSetTest, ACheckInBeforePostKeepsTheRowInEdit) {
    ScopedMessageResponder answers;
    ds.BeforePost = [](DataSet& d) {
        if (d.FieldByName("CNOM").AsString().isEmpty()) throw ECamps("Falta el nom", "Falta el nombre");
    };
    int afterPost = 0;
    ds.AfterPost = [&](DataSet&) { ++afterPost; };
    ds.Append();
    ds.FieldByName("NCODICL").setAsInteger(40);
    EXPECT_THROW(ds.Post(), ECamps);
    EXPECT_EQ(ds.State(), DataSetState::dsInsert);
    EXPECT_TRUE(ds.Modified());
    EXPECT_EQ(ds.FieldByName("NCODICL").AsInteger(), 40);
    EXPECT_EQ(table->posts, 0);
    EXPECT_EQ(afterPost, 0);
    // A move cannot leave the row either: the post it makes is refused the same way.
    EXPECT_THROW(ds.First(), ECamps);
    EXPECT_EQ(ds.State(), DataSetState::dsInsert);
    ds.FieldByName("CNOM").setAsString("NOU");
    ds.Post();
    EXPECT_EQ(afterPost, 1);
    EXPECT_EQ(ds.RecordCount(), 4);
}

TEST_F(DataSetTest, AFieldCheckKeepsTheOldValue) {
    Field& dte = ds.FieldByName("XDTECL");
    std::vector<double> seen;
    dte.OnValidate = [&](Field& f, const dbf::Value& v) {
        seen.push_back(f.AsFloat()); // inside the check the field reads the new value
        if (v.toDouble() > 100) throw ECamps("Descompte massa alt", "Descuento demasiado alto");
    };
    int changes = 0;
    dte.OnChange = [&](Field&) { ++changes; };
    ds.Edit();
    dte.setAsString("12,5");
    EXPECT_THROW(dte.setAsString("150"), ECamps);
    EXPECT_DOUBLE_EQ(dte.AsFloat(), 12.5);
    EXPECT_EQ(ds.State(), DataSetState::dsEdit);
    EXPECT_EQ(seen, (std::vector<double>{12.5, 150}));
    EXPECT_EQ(changes, 1);
}

TEST_F(DataSetTest, AnEngineFailureOnPostKeepsTheEdit) {
    ds.Edit();
    ds.FieldByName("CNOM").setAsString("X");
    table->failPost = true;
    EXPECT_THROW(ds.Post(), dbf::Error);
    EXPECT_EQ(ds.State(), DataSetState::dsEdit);
    table->failPost = false;
    ds.Post();
    EXPECT_EQ(ds.FieldByName("CNOM").AsString(), "X");
}

TEST_F(DataSetTest, ALockedRowStaysInBrowse) {
    table->editLocked = true;
    EXPECT_THROW(ds.Edit(), dbf::LockError);
    EXPECT_EQ(ds.State(), DataSetState::dsBrowse);
}

TEST_F(DataSetTest, DeleteAndItsGuard) {
    ds.BeforeDelete = [](DataSet& d) {
        if (d.FieldByName("NCODICL").AsInteger() == 3) Abort(); // the code is in use
    };
    EXPECT_THROW(ds.Delete(), EAbort);
    EXPECT_EQ(ds.RecordCount(), 3);
    ds.Next();
    ds.Delete();
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(names(), "PUIG,SOLER");
    ds.Append();
    ds.Delete(); // deleting a new row only cancels it
    EXPECT_EQ(ds.State(), DataSetState::dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 2);
}

TEST_F(DataSetTest, EditOnAnEmptyTableAppends) {
    auto t = std::make_unique<MemoryTable>(clientFields());
    DataSet empty;
    empty.setCursor(std::move(t));
    empty.Open();
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(empty.FieldByName("CNOM").IsNull());
    empty.Edit();
    EXPECT_EQ(empty.State(), DataSetState::dsInsert);
    EXPECT_THROW(DataSet().Delete(), EDatabaseError);
}

struct TextCase {
    const char* field;
    const char* text;
    const char* asString; // nullptr: a conversion error
};

TEST_F(DataSetTest, TextsConvertByTheFieldType) {
    const TextCase cases[] = {
        {"XDTECL", "12,5", "12,5"},
        {"XDTECL", "12.5", "12,5"},
        {"XDTECL", "", ""},
        {"XDTECL", "abc", nullptr},
        {"NCODICL", "0012", "12"},
        {"DNEIX", "15/06/1980", "15/06/1980"},
        {"DNEIX", "  /  /    ", ""},
        {"DNEIX", "", ""},
        {"DNEIX", "12/  /    ", nullptr},
        {"DNEIX", "31/02/1980", nullptr},
        {"LREQ", "S", "True"},
        {"LREQ", "n", "False"},
        {"LREQ", "T", "True"},
        {"LREQ", "x", nullptr},
        {"CNOM", "UN NOM MOLT LLARG QUE NO HI CAP", "UN NOM MOLT LLARG QU"},
        {"MNOTES", "línia 1\nlínia 2", "línia 1\nlínia 2"},
    };
    ds.Edit();
    for (const TextCase& c : cases) {
        Field& f = ds.FieldByName(c.field);
        f.Clear();
        if (!c.asString) {
            EXPECT_THROW(f.setAsString(QString::fromUtf8(c.text)), EConvertError) << c.field << " " << c.text;
            continue;
        }
        f.setAsString(QString::fromUtf8(c.text));
        EXPECT_EQ(f.AsString(), QString::fromUtf8(c.asString)) << c.field << " " << c.text;
    }
    ds.FieldByName("DNEIX").setAsString("15/06/1980");
    EXPECT_EQ(ds.FieldByName("DNEIX").AsDate(), QDate(1980, 6, 15));
    ds.FieldByName("DNEIX").setAsDate(QDate());
    EXPECT_TRUE(ds.FieldByName("DNEIX").IsNull());
}

TEST_F(DataSetTest, DisplayFormatAndAlignment) {
    Field& dte = ds.FieldByName("XDTECL");
    dte.DisplayFormat = "#,##0.00";
    ds.Edit();
    dte.setAsFloat(1234.5);
    EXPECT_EQ(dte.DisplayText(), "1.234,50");
    EXPECT_EQ(dte.Text(), "1234,5");
    EXPECT_EQ(dte.effectiveAlignment(), Alignment::taRightJustify);
    EXPECT_EQ(ds.FieldByName("CNOM").effectiveAlignment(), Alignment::taLeftJustify);
    EXPECT_EQ(ds.FieldByName("CNOM").displayWidth(), 20);
    EXPECT_EQ(ds.FieldByName("DNEIX").displayWidth(), 10);
}

TEST_F(DataSetTest, DeclaredFieldsKeepTheirSettingsAcrossOpen) {
    DataSet d;
    Field& label = d.DeclareField("CNOM");
    label.DisplayLabel = "Nombre";
    label.Visible = false;
    d.setCursor(std::make_unique<MemoryTable>(clientFields(), std::vector<dbf::Values>{client(1, "A")}));
    d.Open();
    EXPECT_EQ(&d.FieldByName("CNOM"), &label);
    EXPECT_EQ(label.displayLabel(), "Nombre");
    EXPECT_EQ(label.AsString(), "A");
    d.Close();
    d.Open();
    EXPECT_EQ(d.FieldByName("cnom").displayLabel(), "Nombre");
}

TEST(CalcFields, ComputedOnEveryRowAndOnlyInsideTheEvent) {
    DataSet d;
    Field& nomTot = d.AddCalcField("NomTot", dbf::FieldType::Character, 50);
    d.OnCalcFields = [](DataSet& s) {
        const QString g = s.FieldByName("CGENERE").AsString();
        const QString nom = s.FieldByName("CNOM").AsString();
        s.FieldByName("NomTot").setAsString(
            g == "Entitat" ? nom : nom + ", " + s.FieldByName("CNOMPROPI").AsString());
    };
    d.setCursor(std::make_unique<MemoryTable>(
        clientFields(),
        std::vector<dbf::Values>{client(1, "SOLER", "JOAN"), client(2, "VIDAL SA", "", "Entitat")}));
    d.Open();
    EXPECT_EQ(nomTot.AsString(), "SOLER, JOAN");
    d.Next();
    EXPECT_EQ(nomTot.AsString(), "VIDAL SA");
    EXPECT_TRUE(nomTot.IsCalculated());
    EXPECT_THROW(nomTot.setAsString("x"), EDatabaseError);
    d.Edit();
    d.FieldByName("CGENERE").setAsString("Home");
    EXPECT_EQ(nomTot.AsString(), "VIDAL SA, "); // recalculated when a field changes
}

TEST_F(DataSetTest, SeeksByKeyAndNearest) {
    ds.SetKey();
    EXPECT_EQ(ds.State(), DataSetState::dsSetKey);
    ds.FieldByName("NCODICL").setAsString("7");
    EXPECT_TRUE(ds.GotoKey());
    EXPECT_EQ(ds.FieldByName("CNOM").AsString(), "VIDAL SA");
    ds.SetKey();
    ds.FieldByName("NCODICL").setAsString("8");
    EXPECT_FALSE(ds.GotoKey());
    ds.SetKey();
    ds.FieldByName("NCODICL").setAsString("8");
    ds.GotoNearest();
    EXPECT_EQ(ds.FieldByName("NCODICL").AsInteger(), 12);
    ds.setIndexName("CNOM");
    ds.SetKey();
    ds.FieldByName("CNOM").setAsString("S");
    ds.GotoNearest();
    EXPECT_EQ(ds.FieldByName("CNOM").AsString(), "SOLER");
    EXPECT_TRUE(ds.FindKey({dbf::Value("PUIG")}));
    EXPECT_EQ(ds.FieldByName("NCODICL").AsInteger(), 3);
    EXPECT_EQ(ds.IndexFieldNames(), QStringList({"CNOM"}));
}

TEST_F(DataSetTest, GotoCurrentFindsTheSameRowInAnotherDataSetOnTheFile) {
    DataSet other;
    other.Attach(*table);
    other.Open();
    ds.Last();
    other.GotoCurrent(ds);
    EXPECT_EQ(other.FieldByName("CNOM").AsString(), "SOLER");
}

// Counts the notifications a data source passes on.
struct Watcher {
    explicit Watcher(DataSet& ds) : source(nullptr, &ds) {
        source.OnDataChange = [this](Field* f) { f ? ++fieldChanges : ++rowChanges; };
        source.OnStateChange = [this] { ++stateChanges; };
    }
    DataSource source;
    int rowChanges = 0, fieldChanges = 0, stateChanges = 0;
};

TEST_F(DataSetTest, NotificationsAndDisabledControls) {
    Watcher w(ds);
    w.rowChanges = w.stateChanges = 0;
    ds.Next();
    EXPECT_EQ(w.rowChanges, 1);
    ds.Edit();
    EXPECT_EQ(w.stateChanges, 1);
    ds.FieldByName("CNOM").setAsString("X");
    EXPECT_EQ(w.fieldChanges, 1);
    ds.Cancel();
    ds.DisableControls();
    ds.DisableControls();
    const int rows = w.rowChanges, states = w.stateChanges;
    for (int i = 0; i < 3; ++i)
        ds.Next();
    ds.Edit();
    ds.Cancel();
    EXPECT_EQ(w.rowChanges, rows);
    EXPECT_EQ(w.stateChanges, states);
    EXPECT_TRUE(ds.ControlsDisabled());
    ds.EnableControls();
    EXPECT_EQ(w.rowChanges, rows);
    ds.EnableControls();
    EXPECT_EQ(w.rowChanges, rows + 1);
    EXPECT_FALSE(ds.ControlsDisabled());
}

TEST_F(DataSetTest, AutoEditOfTheSource) {
    DataSource s(nullptr, &ds);
    s.AutoEdit = false;
    s.Edit();
    EXPECT_EQ(ds.State(), DataSetState::dsBrowse);
    s.AutoEdit = true;
    s.Edit();
    EXPECT_EQ(ds.State(), DataSetState::dsEdit);
}

TEST(ReadOnlyDataSet, AQueryResultBrowsesButNeverEdits) {
    dbf::MemoryDataset rows("select", {N("NNUMFRA", 7), N("SUM_OF_NBA", 12, 2)},
                            {{dbf::Value(1), dbf::Value(10.5)}, {dbf::Value(2), dbf::Value(20.25)}});
    DataSet q;
    q.Attach(rows);
    q.Open();
    EXPECT_FALSE(q.CanModify());
    double total = 0;
    for (q.First(); !q.Eof(); q.Next())
        total += q.FieldByName("SUM_OF_NBA").AsFloat();
    EXPECT_DOUBLE_EQ(total, 30.75);
    EXPECT_THROW(q.Edit(), EDatabaseError);
    EXPECT_THROW(q.Append(), EDatabaseError);
    EXPECT_THROW(q.setIndexName("X"), EDatabaseError);
    DataSource s(nullptr, &q);
    s.Edit(); // auto-edit does nothing on a read-only result
    EXPECT_EQ(q.State(), DataSetState::dsBrowse);
}

} // namespace
