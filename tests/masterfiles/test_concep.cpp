// Automatic concepts: the substitution rule on typed texts, in a plain and in a data-aware edit, and
// the concepts list and record form (typed codes only, the duplicate message, the catalogue guard).
#include "fixture.h"

#include "core/ordres.h"
#include "masterfiles/concepte.h"
#include "masterfiles/dconcep.h"
#include "masterfiles/grups_registre.h"
#include "masterfiles/mconcep.h"
#include "ui/dbcontrols.h"
#include "ui/messages.h"

using namespace masterfiles;
using namespace mftest;

namespace {

class Concepts : public Companies {
protected:
    // The concepts go into the general directory, not into a company's. Codes 12 and 123 check how
    // many digits are read, 5 leads to 6 by its text, and the last pair forms a loop.
    void SetUp() override {
        Companies::SetUp();
        addConcept(12, "PORTS I EMBALATGE");
        addConcept(123, "MA D'OBRA");
        addConcept(5, "006 SEGUEIX");
        addConcept(6, "FINAL DE CADENA");
        // Two concepts that name each other.
        addConcept(7, "008 SET");
        addConcept(8, "007 VUIT");
    }
    void addConcept(double code, const char* text) {
        append(core::G().DirDbgen, "CONCEP.DBF", {{"NCODIC", code}, {"CONCEPTE", text}});
    }
    // Reads the file back keyed by code, so a test can ask for one concept or check that it is
    // gone.
    std::map<double, QString> stored() {
        std::map<double, QString> out;
        for (const Row& r : rows(core::G().DirDbgen, "CONCEP.DBF"))
            out[r.at("NCODIC").toDouble()] = QString::fromStdString(r.at("CONCEPTE").toString());
        return out;
    }
    // The caller owns the list and must keep it alive while it clicks its buttons; it closes when
    // the pointer goes out of scope.
    std::unique_ptr<TFrmMCONCEP> showList() {
        auto l = std::make_unique<TFrmMCONCEP>();
        l->show();
        l->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(l.get()));
        return l;
    }
    static QStringList texts(const ui::ScopedMessageResponder& answers) {
        QStringList out;
        for (const ui::MessageRequest& r : answers.requests())
            out << r.text;
        return out;
    }
};

TEST_F(Concepts, TheRuleReadsACodeInTheFirstThreeCharacters) {
    dbf::Table concep;
    concep.open(core::G().DirDbgen.str().toStdString(), "CONCEP.DBF");
    struct Case {
        const char* text;
        std::optional<QString> expected;
    };
    // All of the first three characters must be digits, so a code below 100 needs its zeros: "012"
    // is concept 12, while "12" and "12 portes" are plain text. Anything after the third character
    // is ignored, and 000 is not a code.
    const Case cases[] = {
        {"012", "PORTS I EMBALATGE"}, {"012 i més", "PORTS I EMBALATGE"},
        {"12 portes", std::nullopt},                         // the third character is a blank
        {"12", std::nullopt},         {"1234", "MA D'OBRA"}, // read on its first three: 123
        {"000 res", std::nullopt},    {"ABC", std::nullopt},
        {"1A2", std::nullopt},        {"999", std::nullopt}, // no such concept
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ConcepteAutomatic(QString::fromUtf8(c.text), concep), c.expected);
    }
}

TEST_F(Concepts, TypingACodeReplacesTheWholeTextAndFollowsChainsOnce) {
    ui::Edit edit;
    // The rule runs at every change, so it acts on the third digit, before the user has finished
    // the line.
    edit.OnChange = [&] { SubstitueixConcepte(&edit); };
    edit.show();
    struct Case {
        const char* keys;
        const char* expected;
    };
    // Typing "005" gives "006 SEGUEIX", whose own first three characters lead to "FINAL DE
    // CADENA". "007" goes to "008 SET" and then to "007 VUIT", where 007 has been seen already and
    // the text stays.
    const Case cases[] = {
        {"012", "PORTS I EMBALATGE"},
        {"012 X", "PORTS I EMBALATGE X"}, // keys after the replacement are typed on the new text
        {"12 X", "12 X"},
        {"005", "FINAL DE CADENA"}, // a concept whose text starts with another code goes on to it
        {"007", "007 VUIT"},        // a loop stops when a code comes round again
        {"000", "000"},
        {"ABC", "ABC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // The edit is shared by all the cases, so each starts from an empty text.
        edit.setText("");
        QTest::keyClicks(&edit, c.keys);
        EXPECT_EQ(edit.Text(), c.expected);
    }
}

// A data-aware edit: the replaced text is what the record stores, and a record only shown is left.
TEST_F(Concepts, TheReplacedTextReachesTheRecord) {
    ui::Form form;
    ui::Table table;
    ui::DataSource ds(nullptr, &table);
    table.DatabaseName = dir("A01");
    table.TableName = "MAGAT.DBF";
    table.Open();
    ui::DBEdit* descri = ui::NewDBEdit(&form, "EditCDESCRI", {8, 8, 300, 21}, &ds, "CDESCRI", 40);
    ui::DBEdit* other = ui::NewDBEdit(&form, "EditCCODIART", {8, 40, 100, 21}, &ds, "CCODIART", 15);
    // The same handler as in the plain edit, but here the change also has to reach the field
    // behind it.
    descri->OnChange = [&] { SubstitueixConcepte(descri); };
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    table.Append();
    type(other, "TORN");
    type(descri, "012");
    EXPECT_EQ(descri->Text(), "PORTS I EMBALATGE");
    // The focus leaves the description before the post, as it would for a user, so the replaced
    // text is in the record when it is written.
    focus(other);
    table.Post();
    const std::vector<Row> saved = rows(dir("A01"), "MAGAT.DBF");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].at("CDESCRI").toString(), "PORTS I EMBALATGE");

    // A stored text that starts with a code is shown as it is, with no edit started.
    append(dir("A01"), "MAGAT.DBF", {{"CCODIART", "FRESA"}, {"CDESCRI", "012 TAL QUAL"}});
    // The row was added through another table object, so this one has to read the file again
    // before Last can reach it.
    table.Refresh();
    table.Last();
    EXPECT_EQ(descri->Text(), "012 TAL QUAL");
    // Showing a record also changes the edit's text. If the rule acted on that, merely browsing
    // would put the table into edit and alter old records.
    EXPECT_EQ(table.State(), ui::DataSetState::dsBrowse);
    table.Close();
}

TEST_F(Concepts, TheMenuCommandShowsTheSharedTable) {
    RegistraGrupsIVA();
    // B02 is opened on purpose, a company that these concepts were not written for: it must still
    // see the six added by SetUp.
    open("B02");
    QString caption;
    long count = -1;
    int help = 0;
    whenUp<TFrmMCONCEP>([&](TFrmMCONCEP& l) {
        caption = l.Caption();
        count = l.TG.RecordCount();
        help = l.HelpContext;
        l.bbnSortir->Click();
    });
    core::ExecutaOrdre("Concepautom1");
    EXPECT_EQ(caption, QString::fromUtf8("Manteniment de Conceptes automàtics"));
    EXPECT_EQ(count, 6);
    EXPECT_EQ(help, 63);
}

TEST_F(Concepts, AddingTakesTypedCodesAndAnExistingCodeKeepsTheForm) {
    auto l = showList();
    ui::ScopedMessageResponder answers(ui::mrYes);
    whenUp<TFrmDCONCEP>([&](TFrmDCONCEP& f) {
        EXPECT_EQ(f.Caption(), QString::fromUtf8("Afegir Conceptes automàtics"));
        EXPECT_TRUE(f.EditNCODIC->isEnabled());
        EXPECT_EQ(f.focusWidget(), f.EditNCODIC);
        // Code 12 is taken. The refusal must quote the existing concept, keep what was typed and
        // return to the code.
        retype(f.EditNCODIC, "12");
        type(f.EditCONCEPTE, "UN ALTRE");
        QTest::mouseClick(f.bbnGravar, Qt::LeftButton);
        EXPECT_EQ(texts(answers), QStringList({"El codi 12 ja existeix. Correspon a PORTS I EMBALATGE."}));
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.EditCONCEPTE->Text(), "UN ALTRE");
        EXPECT_EQ(f.focusWidget(), f.EditNCODIC);
        // Zero does not count as a code, so the save button goes off until a real one is typed.
        retype(f.EditNCODIC, "0");
        EXPECT_FALSE(f.bbnGravar->isEnabled());
        retype(f.EditNCODIC, "40");
        EXPECT_TRUE(f.bbnGravar->isEnabled());
        QTest::mouseClick(f.bbnGravar, Qt::LeftButton);
        f.bbnSortir->Click();
    });
    l->bbnAfegir->Click();
    // The new concept is stored and the one whose code was first tried keeps its text.
    EXPECT_EQ(stored().at(40), "UN ALTRE");
    EXPECT_EQ(stored().at(12), "PORTS I EMBALATGE");
    EXPECT_EQ(texts(answers).size(), 1); // a typed code is saved without telling its number
}

TEST_F(Concepts, ConsultingShowsTheSaveButtonDisabled) {
    core::G().Idioma = "E";
    auto l = showList();
    l->rgrOrdre->setItemIndex(0);
    // The search is by number, which needs the code order selected on the line before.
    ASSERT_TRUE(l->TG.FindKey({dbf::Value(12.0)}));
    QString caption, save;
    bool enabled = true;
    whenUp<TFrmDCONCEP>([&](TFrmDCONCEP& f) {
        caption = f.Caption();
        save = f.bbnGravar->Caption();
        // Collected inside the script because the form no longer exists once the click returns.
        enabled = f.bbnGravar->isEnabled();
        f.bbnSortir->Click();
    });
    l->bbnConsultar->Click();
    EXPECT_EQ(caption, QString::fromUtf8("Consultar Conceptos automáticos"));
    EXPECT_EQ(save, "&Grabar");
    EXPECT_FALSE(enabled);
}

TEST_F(Concepts, ARelationRuleOfTheCatalogueGuardsTheDelete) {
    // A table of the general directory that names concepts, with a rule that forbids the delete.
    const std::string dbgen = core::G().DirDbgen.str().toStdString();
    // The guard is driven by data: this table is unknown to the program and takes part only
    // through the catalogue rows added below.
    dbf::Table::createTable(dbgen, "USACONC.DBF", {{"NCODIC", dbf::FieldType::Numeric, 3, 0}});
    {
        dbf::Table t;
        // Opened in exclusive mode to add the index, in a block of its own so that the table is
        // closed before rows are appended.
        t.open(dbgen, "USACONC.DBF", dbf::OpenMode::Exclusive);
        t.addIndex({"CODIC", "NCODIC"});
    }
    append(core::G().DirDbgen, "USACONC.DBF", {{"NCODIC", 12.0}});
    // The rule ties NCODIC of USACONC.DBF to CONCEP.DBF through the index CODIC. The second
    // catalogue row gives the table its readable name, "Usos", which is the one the refusal shows.
    append(core::G().DirDbgen, "ZERKLIZP.DBF",
           {{"NOMDB", "USACONC.DBF"},
            {"NOMCAMP", "NCODIC"},
            {"KALIEDBF", "CONCEP.DBF"},
            {"TAGCAMP", "CODIC"},
            {"TIPIR", 1.0}});
    append(core::G().DirDbgen, "ZUMPLIZP.DBF",
           {{"NOMDB", "USACONC.DBF"}, {"UNOM", "Usos"}, {"UNOMESP", "Usos"}});
    auto l = showList();
    struct Case {
        double code;
        QStringList messages;
        bool deleted;
    };
    // Only 12 is used in USACONC.DBF, so it is refused after the question. 123 begins with the
    // same digits but is another code, and it is deleted with the question alone.
    const Case cases[] = {
        {12,
         {"Esborrar el registre corresponent a PORTS I EMBALATGE",
          "Hi han registres a Usos\namb aquesta clau."},
         false},
        {123, {"Esborrar el registre corresponent a MA D'OBRA"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        l->rgrOrdre->setItemIndex(0);
        ASSERT_TRUE(l->TG.FindKey({dbf::Value(c.code)}));
        ui::ScopedMessageResponder answers(ui::mrYes);
        l->bbnEsborrar->Click();
        EXPECT_EQ(texts(answers), c.messages);
        EXPECT_EQ(stored().count(c.code) == 0, c.deleted);
    }
}

} // namespace
