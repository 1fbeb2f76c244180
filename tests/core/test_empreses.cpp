// Companies: opening, creation from the templates through the company forms, sharing files,
// hiding, modifying, deleting and the initial company, with the message boxes answered by a
// responder and the modal forms driven from the event loop.
#include "core/afdades.h"
#include "core/arxius.h"
#include "core/camins.h"
#include "core/dempre.h"
#include "core/empreses.h"
#include "core/globals.h"
#include "core/mempre.h"
#include "core/ordres.h"
#include "core/taules.h"
#include "install/setup.h"
#include "ui/application.h"
#include "ui/exceptions.h"
#include "ui/format.h"
#include "ui/messages.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "forms_fixture.h"

#include <functional>
#include <memory>

using namespace core;
using namespace formsfixture;

namespace {

// Every file and directory under a directory, with the size of each file.
QStringList contingut(const QString& dir) {
    // Entries come sorted by name, so two snapshots compare with a plain equality. A 10-byte
    // FRES.DBF in AAA gives "AAA/" and then "AAA/FRES.DBF:10". A rewrite that keeps a file's size
    // does not show in the list.
    QStringList out;
    const QDir d(dir);
    for (const QFileInfo& f :
         d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)) {
        // A link to a directory is not descended into. It is listed like a file, so a snapshot
        // stays within the tree it was asked for and a link loop cannot make the recursion
        // endless.
        if (f.isDir() && !f.isSymLink()) {
            out << f.fileName() + "/";
            for (const QString& x : contingut(f.filePath()))
                out << f.fileName() + "/" + x;
        } else {
            out << f.fileName() + ":" + QString::number(f.size());
        }
    }
    return out;
}

// One row for crea(). By default the company has its own client and article files, stock control
// on and no kind; a code in carxcli or carxart names the company whose files it uses instead.
struct Empresa {
    Empresa(QString c, QString n, QString cli = {}, QString art = {}, bool e = true, QString t = {})
        : codi(std::move(c)), nom(std::move(n)), carxcli(std::move(cli)), carxart(std::move(art)), estoc(e),
          tipus(std::move(t)) {}
    QString codi, nom, carxcli, carxart;
    bool estoc;
    QString tipus;
};

// Gives each test its own copy of the model program tree in a temporary directory, with the
// globals pointing at it, so tests may delete templates, swap directories or damage tables without
// affecting one another.
class Companies : public ::testing::Test {
protected:
    void SetUp() override {
        prog_ = tmp_.path() + "/prog";
        copiaArbre(model(), prog_);
        // The initial values are set before the assignments below, so that the test's language and
        // directories are the ones left standing.
        ValorsInicials();
        G().Idioma = "C";
        // DirPrograma ends in a slash while prog_ does not. Expected paths are therefore built
        // either with Cami() or as prog_ + "/...".
        G().DirPrograma = prog_ + "/";
        G().DirDbgen = Cami(G().DirPrograma, "DBGEN");
        arx_ = std::make_unique<TFArx>();
        FArx() = arx_.get();
        RegistraOrdresEmpreses();
    }
    // TearDown runs before the fixture's members are destroyed, so the global pointer is cleared
    // while arx_ still exists and is not left dangling for the next test.
    void TearDown() override { FArx() = nullptr; }

    // A company made the way the record form makes it, without the forms.
    static void crea(const Empresa& e) {
        // Takes the message boxes raised while the company is being made. It lasts just for this
        // call, so a responder that a test creates afterwards starts with an empty record.
        ui::ScopedMessageResponder silenci;
        ArxiusEmpresaNova nova(e.codi, e.carxcli, e.carxart);
        // The order matters: the files are built, moved into place, the EMPRE row is posted, and
        // Conserva() comes last. An exception at an earlier step skips Conserva(), and a company
        // that is merely built leaves nothing behind, as the progress test checks.
        nova.Construeix();
        nova.Instal_la();
        dbf::Table t;
        t.open(s(G().DirDbgen), "EMPRE.DBF");
        t.append();
        t.setValue("CODIE", s(e.codi));
        t.setValue("EMPRE", s(e.nom));
        t.setValue("CARXCLI", s(e.carxcli));
        t.setValue("CARXART", s(e.carxart));
        t.setValue("LCTLSTOC", e.estoc);
        t.setValue("CTIP", s(e.tipus));
        // Two decimals is the top of the range that the record form accepts, which is 0 to 2.
        t.setValue("NNUMDEC", 2);
        t.post();
        nova.Conserva();
    }
    static QStringList codis() { return LlistaCodisEmpresa(); }
    // Appends one row straight to a company's table, without the forms. Fields not named in vals
    // keep what append() gives them.
    static void afegeixFila(const QString& codi, const char* taula,
                            const std::vector<std::pair<const char*, dbf::Value>>& vals) {
        dbf::Table t;
        t.open(s(DirectoriEmpresa(codi)), taula);
        t.append();
        for (const auto& [camp, v] : vals)
            t.setValue(camp, v);
        t.post();
    }
    // Reads one field of every row as text, in the order the table gives without naming an index.
    // A number never filled in comes back as an empty string, not as "0", which is what the
    // NSTOCAC checks rely on.
    static QStringList columna(const QString& dir, const char* taula, const char* camp) {
        QStringList out;
        dbf::Table t;
        t.open(s(dir), taula);
        for (t.first(); !t.eof(); t.next())
            out << q(t.asString(camp));
        return out;
    }
    // Lists entries of the program directory whose names start with ".nova". The tests expect none
    // once a creation has finished, failed or been abandoned. The Hidden filter is needed because
    // names with a leading dot count as hidden on Unix.
    QStringList obres() const {
        QStringList out;
        for (const QString& n : QDir(prog_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            if (n.startsWith(".nova")) out << n;
        return out;
    }

    // Runs `f` on the company list opened by a menu command; the list is closed afterwards.
    static void ambLlista(const char* ordre, std::function<void(TFrmMEmpre&)> f) {
        // The handler must be registered before the command runs: ExecutaOrdre() opens a modal
        // form and does not return until it closes, so code placed after it could not drive the
        // form. The handler keeps its own copy of f.
        QuanObert<TFrmMEmpre>([f](TFrmMEmpre& l) {
            f(l);
            // The action under test may have closed the list itself, so the exit button is clicked
            // just when the form is still showing.
            if (l.isVisible()) l.bbn_sortir->Click();
        });
        ExecutaOrdre(ordre);
    }
    // Moves the list's cursor to the code and leaves it there, so that the button clicked next
    // acts on that row. The comparison is exact, which lets a test tell "ab" from "AB". When the
    // code is not found the cursor ends past the last row.
    static bool selecciona(TFrmMEmpre& l, const QString& codi) {
        for (l.TG.First(); !l.TG.Eof(); l.TG.Next())
            if (l.CodiSeleccionat() == codi) return true;
        return false;
    }

    // Members are destroyed in reverse order, so arx_ goes before the temporary directory that
    // holds the tables it may have open.
    QTemporaryDir tmp_;
    QString prog_;
    std::unique_ptr<TFArx> arx_;
};

TEST_F(Companies, CreatesTwoCompaniesTheSecondUsingTheFirstsArticleFiles) {
    ui::ScopedMessageResponder respostes;
    ambLlista("MantenimentEmpre", [&](TFrmMEmpre& l) {
        // Handlers nest as the forms do: the one for the record form is set before the click on
        // bbn_Afegir further down, and the one for the data form before the click on bbn_gravar.
        QuanObert<TFrmDEmpre>([&](TFrmDEmpre& d) {
            EXPECT_EQ(d.Caption(), "Afegir Empresa");
            EXPECT_FALSE(d.bbn_gravar->isEnabled());
            // Typed in lower case on purpose: the next form shows "AAA" and the directory and row
            // carry the capitals too.
            escriu(d.EditCODIE, "aaa");
            EXPECT_FALSE(d.bbn_gravar->isEnabled()); // the name is required too
            escriu(d.EditEMPRE, "Primera");
            EXPECT_TRUE(d.bbn_gravar->isEnabled());
            // This click turns stock control on for AAA. BBB is saved without it, and both values
            // are read back from EMPRE below.
            d.ChkLCTLSTOC->click();
            QuanObert<TFrmAfegirdades>([](TFrmAfegirdades& a) {
                EXPECT_EQ(a.LEmpresa->Caption(), "AAA");
                EXPECT_EQ(a.LNomEmpresa->Caption(), "Primera");
                EXPECT_TRUE(a.ChkClients->isEnabled() && a.ChkClients->Checked());
                EXPECT_TRUE(a.ChkArticles->isEnabled() && a.ChkArticles->Checked());
                EXPECT_TRUE(a.ChkEstoc->isEnabled() && a.ChkEstoc->Checked());
                // With stock of its own to load, the form proposes today's date. For BBB, where
                // the stock box is disabled, the date must be blank, or just the two slashes of
                // the mask.
                EXPECT_EQ(a.MaskData->Text(), ui::DateToStr(QDate::currentDate()));
                EXPECT_FALSE(a.ChkTIVA->Checked() || a.ChkNumera->Checked());
                a.bbn_Sortir->Click();
            });
            d.bbn_gravar->Click();
            // Ready for the next company.
            EXPECT_EQ(d.TM.State(), ui::DataSetState::dsInsert);
            EXPECT_FALSE(d.bbn_gravar->isEnabled());
            EXPECT_TRUE(d.EditCODIE->Text().isEmpty());

            // These articles must exist before BBB is saved, because creating a company that uses
            // AAA's articles gives it one stock row per article: A1 and A2 here, checked in ARTIEM
            // further down.
            afegeixFila("AAA", "ARTIC.DBF", {{"CCODIART", "A1"}});
            afegeixFila("AAA", "ARTIC.DBF", {{"CCODIART", "A2"}});
            escriu(d.EditCODIE, "BBB");
            escriu(d.EditEMPRE, "Segona");
            escriu(d.EditCARXART, "aaa");
            QuanObert<TFrmAfegirdades>([](TFrmAfegirdades& a) {
                EXPECT_TRUE(a.ChkClients->isEnabled() && a.ChkClients->Checked());
                // BBB uses AAA's articles, so neither the article nor the stock option may be
                // offered: both must be disabled and unchecked. Its client files are its own and
                // stay available.
                EXPECT_FALSE(a.ChkArticles->isEnabled() || a.ChkArticles->Checked());
                EXPECT_FALSE(a.ChkEstoc->isEnabled() || a.ChkEstoc->Checked());
                EXPECT_TRUE(a.MaskData->Text().trimmed().isEmpty() || a.MaskData->Text() == "  /  /    ");
                a.bbn_Sortir->Click();
            });
            d.bbn_gravar->Click();
            d.bbn_Sortir->Click();
        });
        l.bbn_Afegir->Click();
        EXPECT_EQ(l.TG.RecordCount(), 2);
    });
    EXPECT_EQ(textos(respostes), QStringList({"Arxius de l'empresa creats.", "Arxius de l'empresa creats."}));
    EXPECT_EQ(codis(), QStringList({"AAA", "BBB"}));
    EXPECT_TRUE(obres().isEmpty());

    const QString aaa = Cami(G().DirPrograma, "AAA"), bbb = Cami(G().DirPrograma, "BBB");
    // Both companies have their own client files, so these tables must be in both directories. The
    // article tables in the next loop must be in AAA alone.
    for (const QString& t : TaulesPropies() + ArxiusClients()) {
        EXPECT_TRUE(dbf::Table::exists(s(aaa), s(t))) << t.toStdString();
        EXPECT_TRUE(dbf::Table::exists(s(bbb), s(t))) << t.toStdString();
    }
    for (const QString& t : ArxiusArticles()) {
        EXPECT_TRUE(dbf::Table::exists(s(aaa), s(t))) << t.toStdString();
        EXPECT_FALSE(dbf::Table::exists(s(bbb), s(t))) << t.toStdString();
    }
    // Its production index came with each table.
    EXPECT_TRUE(QFileInfo::exists(bbb + "/ARTIEM.MDX"));
    EXPECT_EQ(columna(bbb, "ARTIEM.DBF", "CCODIART"), QStringList({"A1", "A2"}));
    // The rows copied for the shared articles carry the code but no stock figure, hence two empty
    // strings.
    EXPECT_EQ(columna(bbb, "ARTIEM.DBF", "NSTOCAC"), QStringList({"", ""}));
    EXPECT_EQ(columna(aaa, "NUMERA.DBF", "CTAULA"),
              QStringList({"FRES.DBF", "COMPRES.DBF", "TIVA.DBF", "PLAN.DBF", "ALBA.DBF", "CLIENTS.DBF",
                           "GRCLI.DBF", "VDORS.DBF", "ARTIC.DBF", "GRART.DBF", "PROVEID.DBF", "GREOS.DBF"}));
    // BBB's counters lack the last four of AAA's twelve, ARTIC, GRART, PROVEID and GREOS, because
    // those tables belong to the company that owns the article files.
    EXPECT_EQ(columna(bbb, "NUMERA.DBF", "CTAULA"),
              QStringList({"FRES.DBF", "COMPRES.DBF", "TIVA.DBF", "PLAN.DBF", "ALBA.DBF", "CLIENTS.DBF",
                           "GRCLI.DBF", "VDORS.DBF"}));
    {
        dbf::Table e;
        e.open(s(G().DirDbgen), "EMPRE.DBF", dbf::OpenMode::Shared, "CODIE");
        ASSERT_TRUE(e.findKey({"BBB"}));
        EXPECT_EQ(e.asString("CARXART"), "AAA");
        // No user was set in this test, so the row is stamped with ADM01. The modification test
        // sets UsuariActual and finds that name instead.
        EXPECT_EQ(e.asString("CUSER"), "ADM01");
        EXPECT_EQ(e.asInteger("NUMCOPF"), 2);
        EXPECT_TRUE(e.asBoolean("LIMPFAL"));
        EXPECT_FALSE(e.asBoolean("LCTLSTOC"));
        const QDate avui = QDate::currentDate();
        EXPECT_EQ(e.asDate("DCANVI"), (dbf::Date{avui.year(), avui.month(), avui.day()}));
        ASSERT_TRUE(e.findKey({"AAA"}));
        EXPECT_TRUE(e.asBoolean("LCTLSTOC"));
    }

    // Opening each company points the globals, and the shared tables, at its directories.
    struct Cas {
        QString codi, dirEmpresa, dirClients, empresaClients, dirArticles, empresaArticles;
        bool estoc;
    };
    for (const Cas& c :
         {Cas{"AAA", aaa, aaa, "AAA", aaa, "AAA", true}, Cas{"BBB", bbb, bbb, "BBB", aaa, "AAA", false}}) {
        SCOPED_TRACE(c.codi.toStdString());
        // Both tables are opened on AAA beforehand so that the checks at the end of the loop can
        // show that ObreEmpresa() closes them. Left open, they would go on reading AAA's stock
        // after a change to BBB.
        arx_->TableArtiem.open(s(prog_ + "/AAA"), "ARTIEM.DBF");
        arx_->TableCompoa.open(s(prog_ + "/AAA"), "COMPOA.DBF");
        ui::ScopedMessageResponder cap;
        ObreEmpresa(c.codi);
        EXPECT_TRUE(cap.empty());
        EXPECT_EQ(G().EmpresaActual.str(), c.codi);
        EXPECT_EQ(G().DirEmpresa.str(), c.dirEmpresa);
        EXPECT_EQ(G().DirClients.str(), c.dirClients);
        EXPECT_EQ(G().EmpresaClients.str(), c.empresaClients);
        // For BBB the directories differ: DirClients is its own while DirArticles is AAA's,
        // following the CARXART of its row.
        EXPECT_EQ(G().DirArticles.str(), c.dirArticles);
        EXPECT_EQ(G().EmpresaArticles.str(), c.empresaArticles);
        EXPECT_EQ(G().ControlEstoc, c.estoc);
        EXPECT_EQ(G().CopiesFactura, 2);
        EXPECT_FALSE(arx_->TableArtiem.isOpen());
        EXPECT_FALSE(arx_->TableCompoa.isOpen());
    }
}

TEST_F(Companies, ACodeThatIsNoDirectoryNameIsRefusedWithAClearMessage) {
    // Taken before any attempt, and compared after each code, so a refused code must leave no
    // directory, file or change of size anywhere under the program directory.
    const QStringList antes = contingut(prog_);
    for (const QString& codi :
         {QString(" AB"), QString("A.B"), QString("A/B"), QString(".."), QString("Ñ")}) {
        SCOPED_TRACE(codi.toStdString());
        ui::ScopedMessageResponder respostes;
        ambLlista("MantenimentEmpre", [&](TFrmMEmpre& l) {
            QuanObert<TFrmDEmpre>([&](TFrmDEmpre& d) {
                escriu(d.EditCODIE, codi);
                escriu(d.EditEMPRE, "Mala");
                d.bbn_gravar->Click();
                EXPECT_EQ(d.TM.State(), ui::DataSetState::dsInsert); // kept to be corrected
                // The refused record is still being inserted, so it is cancelled before the form
                // is closed.
                d.TM.Cancel();
                d.bbn_Sortir->Click();
            });
            l.bbn_Afegir->Click();
        });
        EXPECT_EQ(textos(respostes), QStringList({TextCodiNoValid(codi)}));
        EXPECT_TRUE(codis().isEmpty());
        EXPECT_EQ(contingut(prog_), antes);
    }
    // Opening takes the same care with a code that comes from the settings file.
    for (const QString& codi : {QString("../"), QString("ABCD")}) {
        ui::ScopedMessageResponder respostes;
        // A marker value, not a real path: finding it unchanged shows that the refusal came before
        // any directory was assigned.
        G().DirEmpresa = "anterior";
        ObreEmpresa(codi);
        EXPECT_EQ(textos(respostes), QStringList({TextCodiNoValid(codi)}));
        EXPECT_TRUE(G().EmpresaActual.isEmpty());
        EXPECT_EQ(G().DirEmpresa.str(), "anterior");
    }
}

TEST_F(Companies, AFailedCreationLeavesNoHalfMadeCompany) {
    crea({"OWN", "Propietaria"});
    // The expected messages are functions so that their text is built when the case is checked.
    // They use prog_ and dir, which keep the same paths throughout because each case puts the tree
    // back where it was.
    struct Cas {
        const char* nom;
        std::function<void()> prepara;
        QString carxart;
        std::function<QStringList()> missatges;
    };
    const QString dir = prog_ + "/CCC";
    const std::vector<Cas> casos = {
        {"a template is missing",
         [&] { QFile::remove(Cami(G().DirPrograma, "dbstru/TIVA.DBF")); },
         {},
         [&] {
             return QStringList({"ERROR: Plantilla no existeix: " + prog_ + "/dbstru/TIVA.DBF",
                                 "No s'ha creat l'empresa CCC: Falta la plantilla de la taula TIVA.DBF"});
         }},
        {"the directory exists already",
         [&] {
             // The directory holds a file that the creation did not make. Its size is in the
             // snapshot, so a failed creation that cleaned up by removing CCC would be noticed.
             QDir().mkdir(dir);
             QFile f(dir + "/nota.txt");
             f.open(QIODevice::WriteOnly);
             f.write("dades d'algú");
         },
         {},
         [&] { return QStringList({"No s'ha creat l'empresa CCC: Ja existeix el directori " + dir + "."}); }},
        {"the owner's article table is gone", [&] { QFile::remove(Cami(prog_ + "/OWN", "ARTIC.DBF")); },
         "OWN",
         [&] {
             const QString artic = prog_ + "/OWN/ARTIC.DBF";
             return QStringList(
                 {"Arxiu no existeix " + artic,
                  "No s'ha creat l'empresa CCC: No s'han pogut llegir els articles de " + artic});
         }},
    };
    for (const Cas& c : casos) {
        SCOPED_TRACE(c.nom);
        const QString copia = tmp_.path() + "/copia";
        copiaArbre(prog_, copia); // to put things back for the next case
        c.prepara();
        // The snapshot is taken after prepara(), so it already includes the removed template, the
        // extra directory or the missing table. What is checked is that the failed creation adds
        // or removes nothing more.
        const QStringList abans = contingut(prog_);
        ui::ScopedMessageResponder respostes;
        ambLlista("MantenimentEmpre", [&](TFrmMEmpre& l) {
            QuanObert<TFrmDEmpre>([&](TFrmDEmpre& d) {
                escriu(d.EditCODIE, "CCC");
                escriu(d.EditEMPRE, "Tercera");
                if (!c.carxart.isEmpty()) escriu(d.EditCARXART, c.carxart);
                d.bbn_gravar->Click();
                // The form must still be inserting after the failure, with the record kept, and
                // not be ready for the next company as it is after a successful save.
                EXPECT_EQ(d.TM.State(), ui::DataSetState::dsInsert);
                d.TM.Cancel();
                d.bbn_Sortir->Click();
            });
            l.bbn_Afegir->Click();
        });
        EXPECT_EQ(textos(respostes), c.missatges());
        EXPECT_EQ(codis(), QStringList({"OWN"}));
        EXPECT_EQ(contingut(prog_), abans);
        EXPECT_TRUE(obres().isEmpty());
        // The tree is replaced by the copy, which is moved and not copied, so tmp_/copia is free
        // again for the next case.
        QDir(prog_).removeRecursively();
        QDir().rename(copia, prog_);
    }
}

TEST_F(Companies, DeletingIsRefusedWhileATableIsInUseAndThenRemovesFilesAndRow) {
    crea({"DEL", "Esborrable"});
    const QString dir = prog_ + "/DEL";
    const QStringList abans = contingut(dir);
    // Queues the two Yes answers before the click, because the deletion asks twice and the boxes
    // are answered while Click() is still running. It takes the responder as a parameter so that
    // the caller can read the boxes afterwards.
    auto esborra = [&](ui::ScopedMessageResponder& respostes) {
        ambLlista("MantenimentEmpre", [&](TFrmMEmpre& l) {
            ASSERT_TRUE(selecciona(l, "DEL"));
            respostes.queue(ui::mrYes);
            respostes.queue(ui::mrYes);
            l.bbn_Esborrar->Click();
        });
    };
    {
        // The cursor lives until the end of this block. The second deletion, after it, has no
        // table in use and goes through.
        dbf::Table enUs; // another station's cursor
        enUs.open(s(dir), "FRES.DBF");
        ui::ScopedMessageResponder respostes;
        esborra(respostes);
        const QStringList vistos = textos(respostes);
        ASSERT_EQ(vistos.size(), 3);
        EXPECT_EQ(vistos[0], "Esborrar el registre corresponent a Esborrable");
        EXPECT_EQ(vistos[1], "ATENCIÓ: S'esborrara l'empresa i TOTS ELS SEUS ARXIUS. Continuar?");
        EXPECT_TRUE(vistos[2].startsWith("No es pot esborrar l'empresa: la taula FRES.DBF està en ús"))
            << vistos[2].toStdString();
        EXPECT_EQ(codis(), QStringList({"DEL"}));
        EXPECT_EQ(contingut(dir), abans);
    }
    ui::ScopedMessageResponder respostes;
    esborra(respostes);
    // Two boxes, the questions themselves: a successful deletion adds no third one.
    EXPECT_EQ(respostes.requests().size(), 2u);
    EXPECT_TRUE(codis().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir));
}

TEST_F(Companies, DeletingIsRefusedForTheOpenCompanyAndForFilesOthersUse) {
    crea({"DEL", "Esborrable"});
    crea({"ALT", "Altra"});
    const QString dir = prog_ + "/DEL";
    const QStringList abans = contingut(dir);
    struct Cas {
        const char* nom;
        std::function<void()> prepara;
        std::deque<int> respostes;
        QString missatge; // the last box ("" when only the questions show)
    };
    // Builds a step that makes ALT's row name DEL, or the code given, as the owner of its client
    // or article files. It changes the row and nothing on disk. Holding bare pointers is sound
    // because the arguments are string literals, which outlive the lambda.
    auto comparteix = [](const char* camp, const char* codi = "DEL") {
        return [camp, codi] {
            dbf::Table e;
            e.open(s(G().DirDbgen), "EMPRE.DBF", dbf::OpenMode::Shared, "CODIE");
            e.findKey({"ALT"});
            e.edit();
            e.setValue(camp, codi);
            e.post();
        };
    };
    // Puts back whatever a case may have changed, in ALT's row and in the open company, so that
    // each case is refused for its own reason and not for the previous one's.
    auto desfes = [] {
        dbf::Table e;
        e.open(s(G().DirDbgen), "EMPRE.DBF", dbf::OpenMode::Shared, "CODIE");
        e.findKey({"ALT"});
        e.edit();
        e.setValue("CARXCLI", "");
        e.setValue("CARXART", "");
        e.post();
        G().EmpresaActual = "";
    };
    const std::vector<Cas> casos = {
        {"first question answered No", [] {}, {ui::mrNo}, ""},
        {"second question answered No", [] {}, {ui::mrYes, ui::mrNo}, ""},
        {"the open company",
         [] { G().EmpresaActual = "DEL"; },
         {ui::mrYes, ui::mrYes},
         "No es pot esborrar l'empresa actual."},
        {"its client files are used",
         comparteix("CARXCLI"),
         {ui::mrYes, ui::mrYes},
         "Hi ha altres empreses que utilitzen l'arxiu de clients de la que es vol donar de baixa."},
        {"its article files are used",
         comparteix("CARXART"),
         {ui::mrYes, ui::mrYes},
         "Hi ha altres empreses que utilitzen l'arxiu d'articles de la que es vol donar de baixa."},
        // Codes name directories, found without regard to case.
        {"the open company in another case",
         [] { G().EmpresaActual = "del"; },
         {ui::mrYes, ui::mrYes},
         "No es pot esborrar l'empresa actual."},
        {"its client files are used under the code in another case",
         comparteix("CARXCLI", "del"),
         {ui::mrYes, ui::mrYes},
         "Hi ha altres empreses que utilitzen l'arxiu de clients de la que es vol donar de baixa."},
    };
    for (const Cas& c : casos) {
        SCOPED_TRACE(c.nom);
        c.prepara();
        // The listed answers go to the questions in order, and mrOk is left for the refusal box
        // that may follow.
        ui::ScopedMessageResponder respostes(ui::mrOk, c.respostes);
        ambLlista("MantenimentEmpre", [&](TFrmMEmpre& l) {
            ASSERT_TRUE(selecciona(l, "DEL"));
            l.bbn_Esborrar->Click();
        });
        const QStringList vistos = textos(respostes);
        // One box for each answer given, plus the refusal when there is one: a first No gives 1,
        // Yes and No give 2, and a refusal after two Yes gives 3.
        ASSERT_EQ(vistos.size(), int(c.respostes.size() + (c.missatge.isEmpty() ? 0 : 1)));
        if (!c.missatge.isEmpty()) {
            EXPECT_EQ(vistos.last(), c.missatge);
        }
        // The codes come sorted, ALT before DEL, although DEL was created first.
        EXPECT_EQ(codis(), QStringList({"ALT", "DEL"}));
        EXPECT_EQ(contingut(dir), abans);
        desfes();
    }
}

TEST_F(Companies, DeletingTouchesOnlyThePlainFilesOfTheCompanysOwnDirectory) {
    crea({"DEL", "Esborrable"});
    crea({"LNK", "Enllaçada"});
    const QString dir = prog_ + "/DEL";
    const QString fora = tmp_.path() + "/fora.txt";
    {
        QFile f(fora);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("fora de la instal·lació");
    }
    // DEL gets three things that a deletion must leave alone: a subdirectory, a file inside it,
    // and a link to a file outside the program directory.
    QDir().mkdir(dir + "/sub");
    QFile::copy(fora, dir + "/sub/dins.txt");
    ASSERT_TRUE(QFile::link(fora, dir + "/enllac.txt"));
    // A company whose directory is a link to somewhere else.
    const QString altre = tmp_.path() + "/altre";
    // LNK's real directory is moved out of the program tree and a link is left under its name.
    // Emptying it through that link would destroy files elsewhere, so the snapshot of the moved
    // directory must not change.
    QDir(prog_ + "/LNK").rename(prog_ + "/LNK", altre);
    ASSERT_TRUE(QFile::link(altre, prog_ + "/LNK"));
    const QStringList altreAbans = contingut(altre);

    ui::ScopedMessageResponder respostes(ui::mrYes);
    ambLlista("MantenimentEmpre", [&](TFrmMEmpre& l) {
        ASSERT_TRUE(selecciona(l, "LNK"));
        l.bbn_Esborrar->Click();
        ASSERT_TRUE(selecciona(l, "DEL"));
        l.bbn_Esborrar->Click();
    });
    const QStringList vistos = textos(respostes);
    // Three boxes for each company: two questions and one message. LNK's is at index 2 and DEL's
    // at index 5.
    ASSERT_EQ(vistos.size(), 6);
    EXPECT_EQ(vistos[2], "El directori de l'empresa " + prog_ + "/LNK és un enllaç: no s'esborra res.");
    EXPECT_EQ(vistos[5], "No s'ha pogut esborrar el directori " + dir + ".");
    EXPECT_EQ(contingut(altre), altreAbans);
    // The two outcomes differ. LNK was refused outright and keeps its row, while DEL lost its
    // tables and its row even though its directory could not be removed.
    EXPECT_EQ(codis(), QStringList({"LNK"}));
    // The tables went; the subdirectory, the link and what they lead to stayed.
    EXPECT_EQ(contingut(dir), QStringList({"enllac.txt:" + QString::number(QFileInfo(fora).size()), "sub/",
                                           "sub/dins.txt:" + QString::number(QFileInfo(fora).size())}));
    EXPECT_TRUE(QFileInfo::exists(fora));
}

TEST_F(Companies, ACodeInAnotherCaseIsTheSameCompany) {
    crea({"AB", "Primera"});
    const QString dir = prog_ + "/AB";
    const QStringList abans = contingut(dir);
    {
        // A row of older data whose code differs only in case: it names AB's directory.
        dbf::Table e;
        // Written straight to the table, so the code stays in lower case and no directory is
        // created for it.
        e.open(s(G().DirDbgen), "EMPRE.DBF");
        e.append();
        e.setValue("CODIE", "ab");
        e.setValue("EMPRE", "Segona");
        e.post();
    }
    ui::ScopedMessageResponder respostes(ui::mrYes);
    ambLlista("MantenimentEmpre", [&](TFrmMEmpre& l) {
        ASSERT_TRUE(selecciona(l, "ab"));
        l.bbn_Esborrar->Click();
    });
    const QStringList vistos = textos(respostes);
    ASSERT_EQ(vistos.size(), 3);
    EXPECT_EQ(vistos[2],
              "No es pot esborrar l'empresa ab: l'empresa AB té el mateix codi i els mateixos arxius. "
              "No s'ha esborrat res.");
    // Deleting "ab" would have removed the files that AB uses, so neither the files nor either of
    // the two rows may change.
    EXPECT_EQ(contingut(dir), abans);
    EXPECT_EQ(codis(), QStringList({"AB", "ab"}));

    // Opening and sharing find the company whatever the case the code is typed in.
    EXPECT_TRUE(MateixCodi("ab ", "AB"));
    // With both "AB" and "ab" in the table, typing "Ab" must open AB, under the code as its row
    // spells it.
    ObreEmpresa("Ab");
    EXPECT_EQ(G().EmpresaActual, "AB");
    EXPECT_EQ(G().NomEmpresa, "Primera");
}

TEST_F(Companies, DeletingWorksThroughTheDirectoryHeldNotItsPathAgain) {
    crea({"DEL", "Esborrable"});
    const QString dir = prog_ + "/DEL";
    const QString victima = tmp_.path() + "/victima";
    QDir().mkpath(victima);
    {
        QFile f(victima + "/valuosa.dbf");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no s'ha de tocar");
    }
    ReservaEmpresa reserva;
    QString motiu;
    // Reserva() must succeed on the real directory first. The swap that follows then happens
    // between the check and the deletion, the moment this test is about.
    ASSERT_TRUE(reserva.Reserva("DEL", &motiu)) << motiu.toStdString();
    // Once the checks are done, the directory is swapped for a link to somewhere else.
    const QString apartat = tmp_.path() + "/apartat";
    ASSERT_TRUE(QDir().rename(dir, apartat));
    ASSERT_TRUE(QFile::link(victima, dir));
    // The files removed are those of the directory that was reserved, now called apartat. If the
    // path were looked up again, it would lead through the link to victima and delete valuosa.dbf.
    reserva.EsborraArxius();
    EXPECT_TRUE(QFile::exists(victima + "/valuosa.dbf"));
    EXPECT_TRUE(QDir(apartat).entryList(QDir::Files).isEmpty()); // the files of the directory held went
    // The company's path now names a link and not the directory held, so removing it must throw
    // and leave both the link and the moved directory in place.
    EXPECT_THROW(reserva.EsborraDirectori(), ui::Exception);
    EXPECT_TRUE(QFileInfo(dir).isSymLink());
    EXPECT_TRUE(QFileInfo(apartat).isDir());
}

TEST_F(Companies, DeletingIsRefusedWhileAnotherStationEditsTheRow) {
    crea({"DEL", "Esborrable"});
    const QString dir = prog_ + "/DEL";
    const QStringList abans = contingut(dir);
    dbf::Table altre; // another station editing the company's row
    altre.open(s(G().DirDbgen), "EMPRE.DBF", dbf::OpenMode::Shared, "CODIE");
    ASSERT_TRUE(altre.findKey({"DEL"}));
    // An edit begun and not posted keeps the row busy for others. It is cancelled after the list
    // has closed, so it covers the whole attempt.
    altre.edit();
    ui::ScopedMessageResponder respostes(ui::mrYes);
    ambLlista("MantenimentEmpre", [&](TFrmMEmpre& l) {
        ASSERT_TRUE(selecciona(l, "DEL"));
        l.bbn_Esborrar->Click();
    });
    altre.cancel();
    const QStringList vistos = textos(respostes);
    ASSERT_EQ(vistos.size(), 3);
    EXPECT_TRUE(vistos[2].startsWith("No es pot esborrar l'empresa: un altre usuari"))
        << vistos[2].toStdString();
    EXPECT_EQ(codis(), QStringList({"DEL"}));
    EXPECT_EQ(contingut(dir), abans);
}

TEST_F(Companies, TheProgressOfACreationEndsAtThirtyWhateverIsShared) {
    crea({"OWN", "Propietaria"});
    struct Cas {
        QString codi, carxcli, carxart;
    };
    // The four ways of sharing: nothing, clients, articles, and both. Sharing leaves fewer tables
    // to create, yet the steps reported must still add up to 30, or a progress bar of that length
    // would stop short or overrun.
    for (const Cas& c :
         {Cas{"C1", {}, {}}, Cas{"C2", "OWN", {}}, Cas{"C3", {}, "OWN"}, Cas{"C4", "OWN", "OWN"}}) {
        SCOPED_TRACE(c.codi.toStdString());
        int passos = 0;
        ui::ScopedMessageResponder respostes;
        // The object is destroyed at the end of each turn without Instal_la() or Conserva(), and
        // its destruction must clear away what Construeix() made.
        ArxiusEmpresaNova nova(c.codi, c.carxcli, c.carxart);
        nova.Construeix([&](int n) { passos += n; });
        EXPECT_EQ(passos, ArxiusEmpresaNova::kPassos);
        EXPECT_EQ(ArxiusEmpresaNova::kPassos, 30);
        EXPECT_TRUE(respostes.empty());
        // Not moved into place: nothing of it stays.
    }
    EXPECT_TRUE(obres().isEmpty());
    EXPECT_EQ(QDir(prog_).entryList({"C?"}, QDir::Dirs), QStringList());
}

TEST_F(Companies, KindXIsHiddenUntilCtrlF5AndStillCountsAsAUsedCode) {
    crea({"VIS", "Visible"});
    crea({"AMA", "Amagada", {}, {}, true, "X"});
    ui::ScopedMessageResponder respostes;
    ambLlista("MantenimentEmpre", [&](TFrmMEmpre& l) {
        EXPECT_EQ(l.TG.RecordCount(), 1);
        EXPECT_EQ(l.CodiSeleccionat(), "VIS");
        // The key toggles: the list starts with 1 row, and three presses give 2, 1 and 2.
        for (int esperat : {2, 1, 2}) {
            QTest::keyClick(l.dgr_Taula_a_Mantenir, Qt::Key_F5, Qt::ControlModifier);
            EXPECT_EQ(l.TG.RecordCount(), esperat);
        }
        // A fourth press hides AMA again, so the code typed next belongs to a company that the
        // list is not showing.
        QTest::keyClick(l.dgr_Taula_a_Mantenir, Qt::Key_F5, Qt::ControlModifier);
        QuanObert<TFrmDEmpre>([](TFrmDEmpre& d) {
            escriu(d.EditCODIE, "AMA");
            escriu(d.EditEMPRE, "Una altra");
            d.bbn_gravar->Click();
            d.TM.Cancel();
            d.bbn_Sortir->Click();
        });
        l.bbn_Afegir->Click();
        // Coming back from the record form must leave the hiding in force: the range is still
        // active and VIS is still the one row listed.
        EXPECT_TRUE(l.RangActiu);
        EXPECT_EQ(l.TG.RecordCount(), 1);
    });
    EXPECT_EQ(textos(respostes), QStringList({"El codi AMA ja existeix. Correspon a Amagada."}));
}

TEST_F(Companies, ModifyingAnotherCompanyButNotTheOpenOne) {
    crea({"ACT", "Actual"});
    crea({"MOD", "Modificable"});
    G().EmpresaActual = "ACT";
    G().UsuariActual = "PERE";
    ui::ScopedMessageResponder respostes;
    ambLlista("MantenimentEmpre", [&](TFrmMEmpre& l) {
        ASSERT_TRUE(selecciona(l, "ACT"));
        // No handler for the record form is set yet, because the open company must be refused with
        // a message before that form appears.
        l.bbn_Modificar->Click();
        ASSERT_TRUE(selecciona(l, "MOD"));
        QuanObert<TFrmDEmpre>([](TFrmDEmpre& d) {
            EXPECT_EQ(d.Caption(), "Modificar Empresa");
            EXPECT_TRUE(d.EditCODIE->isReadOnly());
            EXPECT_TRUE(d.EditCARXCLI->isReadOnly());
            escriu(d.EditCPERIODE, "2024");
            escriu(d.EditNNUMDEC, "3"); // refused by the field: 0 to 2 only
            d.bbn_gravar->Click();
            // The save with 3 decimals was refused, so the form must stay open for the value to be
            // corrected. The next save, with 1, goes through, and the row read below has 1
            // decimal.
            EXPECT_TRUE(d.isVisible());
            escriu(d.EditNNUMDEC, "1");
            d.bbn_gravar->Click();
        });
        l.bbn_Modificar->Click();
    });
    const QStringList vistos = textos(respostes);
    ASSERT_EQ(vistos.size(), 2);
    EXPECT_EQ(vistos[0], "No es pot modificar l'empresa actual.");
    EXPECT_TRUE(vistos[1].contains("L'interval permès és de 0 a 2")) << vistos[1].toStdString();
    dbf::Table e;
    e.open(s(G().DirDbgen), "EMPRE.DBF", dbf::OpenMode::Shared, "CODIE");
    ASSERT_TRUE(e.findKey({"MOD"}));
    EXPECT_EQ(e.asString("CPERIODE"), "2024");
    EXPECT_EQ(e.asInteger("NNUMDEC"), 1);
    EXPECT_EQ(e.asString("CUSER"), "PERE");
}

TEST_F(Companies, TheInitialCompanyIsChosenClearedAndOpened) {
    crea({"INI", "Inicial"});
    // No company has this code; it just has to appear in the caption of the list.
    G().EmpresaInicial = "OLD";
    ui::ScopedMessageResponder respostes;
    // This command opens the same list form with its buttons given other work: bbn_Consultar makes
    // the selected company the initial one and bbn_Modificar clears it, while adding, deleting and
    // opening are hidden.
    ambLlista("EmpresaInicial1", [](TFrmMEmpre& l) {
        EXPECT_EQ(l.Caption(), "Seleccionar empresa inicial. Actual: OLD");
        EXPECT_EQ(l.bbn_Consultar->Caption(), "&Inicial");
        EXPECT_EQ(l.bbn_Modificar->Caption(), "&Sense");
        EXPECT_FALSE(l.bbn_Afegir->isVisible() || l.bbn_Esborrar->isVisible() || l.BtnObrir->isVisible());
        l.bbn_Consultar->Click();
    });
    EXPECT_EQ(G().EmpresaInicial.str(), "INI");
    ExecutaOrdre("ObreEmpresaInicial");
    EXPECT_EQ(G().EmpresaActual.str(), "INI");
    EXPECT_EQ(G().DirEmpresa.str(), prog_ + "/INI");
    ambLlista("EmpresaInicial1", [](TFrmMEmpre& l) { l.bbn_Modificar->Click(); });
    EXPECT_TRUE(G().EmpresaInicial.isEmpty());
    EXPECT_EQ(textos(respostes),
              QStringList({" Empresa inicial canviada per:INI", " S'ha tret l'empresa inicial."}));
    // Opening from the menu's list.
    G().EmpresaActual = "";
    // EmpresaActual was emptied just above, so finding INI in it at the end can come from nothing
    // but this opening.
    ambLlista("ObreEmp", [](TFrmMEmpre& l) {
        EXPECT_EQ(l.Caption(), "Obrir una empresa");
        l.BtnObrir->Click();
    });
    EXPECT_EQ(G().EmpresaActual.str(), "INI");
}

TEST_F(Companies, OpeningAnUnknownCodeLeavesThePreviousCompanysDirectories) {
    crea({"OWN", "Propietaria"});
    // OWN is opened first so that there are real directories to keep. After the unknown code the
    // current company is empty, while DirEmpresa and DirArticles still name OWN.
    ObreEmpresa("OWN");
    ui::ScopedMessageResponder respostes;
    ObreEmpresa("ZZZ");
    EXPECT_EQ(textos(respostes), QStringList({"ZZZ Empresa no Existeix."}));
    EXPECT_TRUE(G().EmpresaActual.isEmpty());
    EXPECT_EQ(G().DirEmpresa.str(), prog_ + "/OWN");
    EXPECT_EQ(G().DirArticles.str(), prog_ + "/OWN");
}

TEST_F(Companies, SharedFilesRoutines) {
    crea({"OWN", "Propietaria"});
    crea({"SH1", "Usa tot", "OWN", "OWN"});
    crea({"SH2", "Usa articles, amagada", {}, "OWN", true, "X"});
    struct Cas {
        QString tipus, codi;
        QStringList esperat;
    };
    // Kind "A" asks who uses a company's article files and "C" who uses its client files; "Z"
    // matches nobody. For OWN, "A" gives SH1 and SH2, the hidden one included, and "C" gives SH1.
    // An empty code must give nothing, although OWN's own CARXART is empty.
    for (const Cas& c : {Cas{"A", "OWN", {"SH1", "SH2"}}, Cas{"C", "OWN", {"SH1"}}, Cas{"Z", "OWN", {}},
                         Cas{"A", "SH1", {}}, Cas{"A", "", {}}}) {
        SCOPED_TRACE((c.tipus + " " + c.codi).toStdString());
        EXPECT_EQ(EmpresesCompartides(c.tipus, c.codi), c.esperat);
    }
    EXPECT_EQ(LlistaCodisEmpresa(), QStringList({"OWN", "SH1", "SH2"}));

    // Stock rows follow the article into every company that uses the files, keeping existing ones.
    G().EmpresaArticles = "OWN";
    // SH1 already has the article, with a stock of 4. After the synchronisation its column must
    // hold a single "4": neither a second row nor a figure reset.
    afegeixFila("SH1", "ARTIEM.DBF", {{"CCODIART", "X1"}, {"NSTOCAC", 4.0}});
    SincronitzaEstocArticle("A", "X1");
    EXPECT_EQ(columna(prog_ + "/OWN", "ARTIEM.DBF", "CCODIART"), QStringList({"X1"}));
    EXPECT_EQ(columna(prog_ + "/SH1", "ARTIEM.DBF", "NSTOCAC"), QStringList({"4"}));
    EXPECT_EQ(columna(prog_ + "/SH2", "ARTIEM.DBF", "CCODIART"), QStringList({"X1"}));
    // "B" removes the article's stock rows in the three companies. The repeated call finds nothing
    // left to remove and must do no harm.
    SincronitzaEstocArticle("B", "X1");
    SincronitzaEstocArticle("B", "X1");
    for (const char* c : {"OWN", "SH1", "SH2"})
        EXPECT_TRUE(columna(prog_ + "/" + c, "ARTIEM.DBF", "CCODIART").isEmpty()) << c;

    afegeixFila("SH1", "FRES.DBF", {{"NNUMFRA", 99}, {"NCODICL", 12}});
    ui::ScopedMessageResponder respostes;
    // Client 12 is used by invoice 99, so the call returns true and names the invoice in its
    // message. Client 13 is not used: it returns false and adds no box, which is why one message
    // is expected for the two calls.
    EXPECT_TRUE(CodiUsatEnArxiu("SH1", "FRES.DBF", "12", "CODICL", "FACTURES", "NNUMFRA"));
    EXPECT_FALSE(CodiUsatEnArxiu("SH1", "FRES.DBF", "13", "CODICL", "FACTURES", "NNUMFRA"));
    EXPECT_EQ(textos(respostes),
              QStringList({"Hi ha registres a FACTURES (Codi: 99) de l'empresa: SH1\namb aquesta clau."}));
}

TEST_F(Companies, ATableFromItsTemplateWhateverTheDirectorysEnding) {
    for (const QString& fi : {QString(), QString("/"), QString("\\")}) {
        SCOPED_TRACE(fi.toStdString());
        // Gives each ending its own directory: t0 for none, t1 for the slash and t1b for the
        // backslash, which has the same length as the slash and so needs the extra letter.
        const QString dir = tmp_.path() + "/t" + QString::number(fi.size()) + (fi == "\\" ? "b" : "");
        QDir().mkdir(dir);
        ui::ScopedMessageResponder respostes;
        EXPECT_TRUE(CreaTaulaDePlantilla(dir + fi, "CLIENTS.DBF"));
        EXPECT_TRUE(respostes.empty());
        // The index and the memo file come along with the table. Capitals sort before small
        // letters, so the .dbt is listed last.
        EXPECT_EQ(QDir(dir).entryList(QDir::Files, QDir::Name),
                  QStringList({"CLIENTS.DBF", "CLIENTS.MDX", "CLIENTS.dbt"}));
        dbf::Table t;
        // Opening by CODICL needs the copied index to be usable, not merely present. The table
        // must start with no rows.
        t.open(s(dir), "CLIENTS.DBF", dbf::OpenMode::Shared, "CODICL");
        EXPECT_EQ(t.recordCount(), 0);
        EXPECT_FALSE(CreaTaulaDePlantilla(dir, "NOEXIST.DBF"));
        EXPECT_EQ(textos(respostes),
                  QStringList({"ERROR: Plantilla no existeix: " + prog_ + "/dbstru/NOEXIST.DBF"}));
    }
}

} // namespace

// The tests need their own main because widgets require an application object before any of them
// is created. GoogleTest is initialised first so that it takes its own options out of argv before
// the application reads the rest.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ui::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
