// The groups list and record form for the three kinds of groups: which table each kind opens, the
// delete guard across the companies that share the files, the numbering and the required code.
#include "fixture.h"

#include "core/busca.h"
#include "core/ordres.h"
#include "masterfiles/dgrcli.h"
#include "masterfiles/grups_registre.h"
#include "masterfiles/mgrcli.h"
#include "ui/messages.h"

using namespace masterfiles;
using namespace mftest;

namespace {

// Adds companies that share the article files of another to those of the base, and reads or sets
// the numbering of a given company and table, since groups and counters may belong to a company
// other than the open one.
class Groups : public Companies {
protected:
    // A company that uses the article files of another.
    void articleCompany(const char* code, const char* articlesOf) {
        // The company's files are put in place first and its row in EMPRE.DBF is added afterwards.
        // CARXART in that row names the company whose article files it uses.
        core::ArxiusEmpresaNova nova(code, "", articlesOf);
        nova.Construeix();
        nova.Instal_la();
        nova.Conserva();
        append(core::G().DirDbgen, "EMPRE.DBF",
               {{"CODIE", code},
                {"EMPRE", std::string("Empresa ") + code},
                {"CARXART", articlesOf},
                {"NNUMDEC", 2},
                {"LCTLSTOC", true}});
    }
    // Rewrites the numbering row of one table: whether numbers are automatic and the last one
    // given. It stops at the first match.
    void setNumbering(const char* company, const char* table, const char* cauto, double last) {
        dbf::Table t;
        t.open(dir(company).toStdString(), "NUMERA.DBF");
        for (t.first(); !t.eof(); t.next()) {
            if (QString::fromStdString(t.asString("CTAULA")).trimmed() != table) continue;
            t.edit();
            t.setValue("CAUTO", cauto);
            t.setValue("NULTIM", last);
            t.post();
            return;
        }
        // FAIL leaves only this helper, so the test goes on with the numbering unchanged but is
        // marked as failed.
        FAIL() << "no numbering row for " << table << " in " << company;
    }
    // -1 stands for no numbering row at all, which differs from a counter still at 0.
    double lastNumber(const char* company, const char* table) {
        for (const Row& r : rows(dir(company), "NUMERA.DBF"))
            if (QString::fromStdString(r.at("CTAULA").toString()).trimmed() == table)
                return r.at("NULTIM").toDouble();
        return -1;
    }
    std::unique_ptr<TFrmMGRCLI> showList(int kind) {
        auto l = std::make_unique<TFrmMGRCLI>();
        // The kind decides which table the list opens and its captions, so it is set before the
        // list is shown.
        l->Tag = kind;
        l->show();
        l->activateWindow();
        // An ASSERT cannot be used in a function that returns a value, so the list is returned
        // even when this fails.
        EXPECT_TRUE(QTest::qWaitForWindowActive(l.get()));
        return l;
    }
    static QStringList texts(const ui::ScopedMessageResponder& answers) {
        QStringList out;
        for (const ui::MessageRequest& r : answers.requests())
            out << r.text;
        return out;
    }
    static bool hasCode(const QString& d, const char* file, double code) {
        for (const Row& r : rows(d, file))
            if (r.at("CODIG").toDouble() == code) return true;
        return false;
    }
};

TEST_F(Groups, EachMenuCommandOpensItsKindOfGroups) {
    articleCompany("C03", "A01");
    // With C03 open, the client groups must come from its own directory and the other two kinds
    // from A01's. The captions name the company that owns the files, not the one that is open.
    open("C03"); // clients its own, articles A01's
    // The menu commands have to be registered before ExecutaOrdre can find them.
    RegistraGrupsIVA();
    struct Case {
        const char* command;
        const char* caption;
        const char* table;
        QString directory;
        int help;
        const char* recordCaption;
        int recordHelp;
    };
    const Case cases[] = {
        {"GrupsClients", "Manteniment de grups de clients (C03 )", "GRCLI.DBF", dir("C03"), 309,
         "Afegir grups de clients (C03 )", 3091},
        {"GrupsArticles", "Manteniment de grups d'articles (A01 )", "GRART.DBF", dir("A01"), 308,
         "Afegir grups d'articles (A01 )", 3081},
        {"GrupsDespeses", "Manteniment de grups de despeses (A01 )", "GREOS.DBF", dir("A01"), 310,
         "Afegir grups de despeses (A01 )", 3101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        QString caption, table, directory, recordCaption;
        int help = 0, recordHelp = 0;
        // Two scripts, one inside the other: the list's script presses its add button and the
        // record form's script answers it. The values are copied out because they are compared
        // after both windows have closed.
        whenUp<TFrmMGRCLI>([&](TFrmMGRCLI& l) {
            caption = l.Caption();
            table = l.TG.TableName;
            directory = l.TG.DatabaseName;
            help = l.HelpContext;
            whenUp<TFrmDGRCLI>([&](TFrmDGRCLI& f) {
                recordCaption = f.Caption();
                recordHelp = f.HelpContext;
                f.bbnSortir->Click();
            });
            l.bbnAfegir->Click();
            l.bbnSortir->Click();
        });
        core::ExecutaOrdre(c.command);
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(table, c.table);
        // The two paths may be written differently for the same directory, so both are normalised
        // first.
        EXPECT_EQ(QDir::cleanPath(directory), QDir::cleanPath(c.directory));
        EXPECT_EQ(help, c.help);
        EXPECT_EQ(recordCaption, c.recordCaption);
        EXPECT_EQ(recordHelp, c.recordHelp);
    }
}

TEST_F(Groups, TheSearchFormsMaintenanceButtonOpensTheArticleGroups) {
    RegistraGrupsIVA();
    append(dir("A01"), "GRART.DBF", {{"CODIG", 4.0}, {"NOMGRUP", "FERRETERIA"}});
    QString table;
    int help = 0;
    core::TFrmBusca search;
    search.Tag = core::TipusCerca::GrupArticles;
    whenUp<core::TFrmBusca>([&](core::TFrmBusca& b) {
        // The maintenance list opens on top of the search and must be closed by its own script
        // before the search can be cancelled.
        whenUp<TFrmMGRCLI>([&](TFrmMGRCLI& l) {
            table = l.TG.TableName;
            help = l.HelpContext;
            l.bbnSortir->Click();
        });
        b.BtnAltes->Click();
        b.CancelBtn->Click();
    });
    search.ShowModal();
    EXPECT_EQ(table, "GRART.DBF");
    EXPECT_EQ(help, 308);
}

// Each group but one is used in a single place, so a refusal shows which table and company were
// looked into. Groups 2, 4 and 7 are used only by a company sharing the files; looking in the
// owner alone would let them be deleted.
TEST_F(Groups, ADeleteIsRefusedWhileTheGroupIsInUseByAnyCompanySharingTheFiles) {
    articleCompany("C03", "A01");
    // Client groups of A01, shared with B02.
    append(dir("A01"), "GRCLI.DBF", {{"CODIG", 1.0}, {"NOMGRUP", "PROPI"}});
    append(dir("A01"), "GRCLI.DBF", {{"CODIG", 2.0}, {"NOMGRUP", "FACTURAT"}});
    append(dir("A01"), "GRCLI.DBF", {{"CODIG", 3.0}, {"NOMGRUP", "LLIURE"}});
    addClient(10, "CLIENT", "Entitat", "", {{"CODIG", 1.0}});
    // The invoice carries group 2 itself while its client has group 1, so the refusal can only
    // come from the invoice.
    append(dir("B02"), "FRES.DBF", {{"NNUMFRA", 77.0}, {"NCODICL", 10.0}, {"CODIG", 2.0}});
    // Article and expense groups of A01, shared with C03.
    append(dir("A01"), "GRART.DBF", {{"CODIG", 4.0}, {"NOMGRUP", "COMPRAT"}});
    append(dir("A01"), "GRART.DBF", {{"CODIG", 5.0}, {"NOMGRUP", "DE CATALEG"}});
    append(dir("C03"), "FRESLPRO.DBF", {{"NNUMFRA", 31.0}, {"NNUMLIN", 10.0}, {"CODIG", 4.0}});
    append(dir("A01"), "ARTIC.DBF", {{"CCODIART", "TORN"}, {"CODIG", 5.0}});
    append(dir("A01"), "GREOS.DBF", {{"CODIG", 6.0}, {"NOMGRUP", "LLOGUERS"}});
    append(dir("A01"), "GREOS.DBF", {{"CODIG", 7.0}, {"NOMGRUP", "TELEFON"}});
    // Suppliers and purchase vouchers keep the expense group in NCTEEOS, not in CODIG as clients
    // and articles do.
    append(dir("A01"), "PROVEID.DBF", {{"NCODIPR", 40.0}, {"CNOM", "IMMOBLES"}, {"NCTEEOS", 6.0}});
    append(dir("C03"), "COMPRES.DBF", {{"NNUMC", 52.0}, {"NCTEEOS", 7.0}});
    struct Case {
        const char* name;
        int kind;
        double code;
        QString refusal; // empty: deleted
        const char* file;
        const char* dir;
    };
    const Case cases[] = {
        {"client group of a client of the owner", 1, 1,
         "Hi ha registres a CLIENTS (Codi: 10) de l'empresa: A01\namb aquesta clau.", "GRCLI.DBF", "A01"},
        {"client group of an invoice of a sharing company", 1, 2,
         "Hi ha registres a FACTURES (Codi: 77) de l'empresa: B02\namb aquesta clau.", "GRCLI.DBF", "A01"},
        {"client group used nowhere", 1, 3, {}, "GRCLI.DBF", "A01"},
        {"article group of a purchase line of a sharing company", 2, 4,
         "Hi ha registres a Compres (Codi: 31) de l'empresa: C03\namb aquesta clau.", "GRART.DBF", "A01"},
        {"article group of an article", 2, 5,
         "Hi ha registres a Articles (Codi: TORN) de l'empresa: A01\namb aquesta clau.", "GRART.DBF", "A01"},
        {"expense group of a supplier", 3, 6,
         QString::fromUtf8("Hi ha registres a Proveïdors (Codi: 40) de l'empresa: A01\namb aquesta clau."),
         "GREOS.DBF", "A01"},
        {"expense group of a voucher of a sharing company", 3, 7,
         "Hi ha registres a Compres (Codi: 52) de l'empresa: C03\namb aquesta clau.", "GREOS.DBF", "A01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto l = showList(c.kind);
        // The first order is by code, the value that FindKey is given on the next line.
        l->rgrOrdre->setItemIndex(0);
        ASSERT_TRUE(l->TG.FindKey({dbf::Value(c.code)}));
        // Yes to the question before the delete, so that only the guard can stop it.
        ui::ScopedMessageResponder answers(ui::mrYes);
        focus(l->GridTG);
        QTest::keyClick(l->GridTG, Qt::Key_Delete);
        const QStringList got = texts(answers);
        ASSERT_GE(got.size(), 1);
        EXPECT_TRUE(got[0].startsWith("Esborrar el registre corresponent a ")) << got[0].toStdString();
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(got.size(), 1);
            EXPECT_FALSE(hasCode(dir(c.dir), c.file, c.code));
        } else {
            // The question comes first and the refusal after it, with nothing more. The row stays
            // in the file and the list remains on it.
            EXPECT_EQ(got.mid(1), QStringList({c.refusal}));
            EXPECT_TRUE(hasCode(dir(c.dir), c.file, c.code));
            EXPECT_EQ(l->TG.FieldByName("CODIG").AsFloat(), c.code);
        }
    }
}

TEST_F(Groups, ACompanyUsingOtherArticleFilesNumbersExpenseGroupsFromTheOwner) {
    articleCompany("C03", "A01");
    // The owner's last number is 4, so the group added from C03 must get 5 and move A01's counter.
    setNumbering("A01", "GREOS.DBF", "S", 4);
    open("C03");
    auto l = showList(TipusGrups::Despeses);
    ui::ScopedMessageResponder answers;
    whenUp<TFrmDGRCLI>([&](TFrmDGRCLI& f) {
        EXPECT_FALSE(f.EditCODIG->isEnabled());
        type(f.EditNOMGRUP, "LLOGUERS");
        QTest::mouseClick(f.bbnGravar, Qt::LeftButton);
        f.bbnSortir->Click();
    });
    l->bbnAfegir->Click();
    EXPECT_EQ(texts(answers), QStringList({"Registre Gravat amb el codi: 5"}));
    EXPECT_TRUE(hasCode(dir("A01"), "GREOS.DBF", 5));
    EXPECT_EQ(lastNumber("A01", "GREOS.DBF"), 5);
    // The company using the files keeps neither the groups nor their counter.
    EXPECT_FALSE(QFile::exists(dir("C03") + "/GREOS.DBF"));
    EXPECT_EQ(lastNumber("C03", "GREOS.DBF"), -1);
}

TEST_F(Groups, ATypedGroupCodeMustBeAboveZeroAndTheNameGiven) {
    // Typed codes, so the edit is enabled and has the focus when the form opens.
    setNumbering("A01", "GRCLI.DBF", "N", 0);
    auto l = showList(TipusGrups::Clients);
    struct Case {
        const char* code;
        const char* name;
        bool canSave;
    };
    const Case cases[] = {
        {"", "MAJORISTES", false}, {"0", "MAJORISTES", false}, {"3", "", false}, {"3", "MAJORISTES", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + "/" + c.name);
        // Begins as the opposite of the expected value, so a form that did not come up fails the
        // case.
        bool enabled = !c.canSave;
        whenUp<TFrmDGRCLI>([&](TFrmDGRCLI& f) {
            EXPECT_EQ(f.focusWidget(), f.EditCODIG);
            type(f.EditCODIG, c.code);
            type(f.EditNOMGRUP, c.name);
            enabled = f.bbnGravar->isEnabled();
            // Only the last case gets this far; the first three are dropped on leaving by the Yes
            // below.
            if (enabled) QTest::mouseClick(f.bbnGravar, Qt::LeftButton);
            ui::ScopedMessageResponder answers(ui::mrYes);
            f.bbnSortir->Click();
        });
        l->bbnAfegir->Click();
        EXPECT_EQ(enabled, c.canSave);
    }
    const std::vector<Row> stored = rows(dir("A01"), "GRCLI.DBF");
    // One row in all: the three incomplete groups left nothing behind, although two of them had a
    // name and one a valid code.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].at("CODIG").toDouble(), 3);
    EXPECT_EQ(stored[0].at("NOMGRUP").toString(), "MAJORISTES");
}

TEST_F(Groups, ModifyingAGroupAsksBeforeLosingTheChange) {
    append(dir("A01"), "GRART.DBF", {{"CODIG", 4.0}, {"NOMGRUP", "FERRETERIA"}});
    auto l = showList(TipusGrups::Articles);
    // No keeps the form open on the first attempt to leave, with PINTURA still typed in. The save
    // then closes it without asking again, so a single question is expected.
    ui::ScopedMessageResponder answers(ui::mrNo);
    whenUp<TFrmDGRCLI>([&](TFrmDGRCLI& f) {
        EXPECT_EQ(f.Caption(), "Modificar grups d'articles (A01 )");
        EXPECT_TRUE(f.EditCODIG->isReadOnly());
        retype(f.EditNOMGRUP, "PINTURA");
        f.bbnSortir->Click();
        EXPECT_TRUE(f.isVisible());
        QTest::mouseClick(f.bbnGravar, Qt::LeftButton);
        EXPECT_FALSE(f.isVisible());
    });
    l->bbnModificar->Click();
    EXPECT_EQ(texts(answers), QStringList({QString::fromUtf8("¿Perdre les modificacions?")}));
    // The file holds the name typed before the refused exit, so the change survived the question.
    EXPECT_EQ(rows(dir("A01"), "GRART.DBF").at(0).at("NOMGRUP").toString(), "PINTURA");
}

} // namespace
