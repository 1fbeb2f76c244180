// The dialog that copies data from another company into a new one, driven as a user drives it.
#include "core/afdades.h"
#include "core/camins.h"
#include "core/copies.h"
#include "core/empreses.h"
#include "core/globals.h"
#include "core/taules.h"
#include "install/setup.h"
#include "ui/application.h"
#include "ui/messages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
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

// Lists each plain file of dir as name:size in name order, so two snapshots stop being equal as
// soon as a file is added, removed or resized.
QStringList contingut(const QString& dir) {
    QStringList out;
    for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files, QDir::Name))
        out << f.fileName() + ":" + QString::number(f.size());
    return out;
}

// A company as the tests create it. carxcli and carxart hold the code of the company whose clients
// or articles it uses; an empty one means that it has its own. {"SHC", "Usa clients", "SRC", {}}
// therefore shares the clients of SRC and keeps its own articles.
struct Empresa {
    Empresa(QString c, QString n, QString cli = {}, QString art = {}, bool e = true)
        : codi(std::move(c)), nom(std::move(n)), carxcli(std::move(cli)), carxart(std::move(art)), estoc(e) {}
    QString codi, nom, carxcli, carxart;
    bool estoc;
};

// What the user does in the dialog.
struct Tria {
    // The tests fill these members by position, so their order matters: {"SRC", false, false,
    // false, false, true} ticks just the numbering box and leaves the date at its default.
    QString origen;
    bool clients = false, articles = false, tiva = false, estoc = false, numera = false;
    QString data = "01011999"; // typed into the date mask
};

// Each test works on its own copy of the laid-out installation, so the companies it creates and
// the rows it changes do not reach the next test.
class CopyDialog : public ::testing::Test {
protected:
    void SetUp() override {
        prog_ = tmp_.path() + "/prog";
        copiaArbre(model(), prog_);
        ValorsInicials();
        G().Idioma = "C";
        G().DirPrograma = prog_ + "/";
        // Derived from DirPrograma, so it has to follow the line that sets it. crea() opens
        // EMPRE.DBF through this path.
        G().DirDbgen = Cami(G().DirPrograma, "DBGEN");
    }

    // Builds the company's files through ArxiusEmpresaNova, in this order of steps, and then
    // appends its row to EMPRE.DBF. It takes the directory from G(), so SetUp must have run.
    static void crea(const Empresa& e) {
        // Answers the boxes of the creation within this scope, so that a responder made afterwards
        // by a test counts only the boxes of the copy.
        ui::ScopedMessageResponder silenci;
        ArxiusEmpresaNova nova(e.codi, e.carxcli, e.carxart);
        nova.Construeix();
        nova.Instal_la();
        nova.Conserva();
        dbf::Table t;
        t.open(s(G().DirDbgen), "EMPRE.DBF");
        t.append();
        t.setValue("CODIE", s(e.codi));
        t.setValue("EMPRE", s(e.nom));
        t.setValue("CARXCLI", s(e.carxcli));
        t.setValue("CARXART", s(e.carxart));
        t.setValue("LCTLSTOC", e.estoc);
        t.post();
    }
    void afegeix(const QString& codi, const char* taula,
                 const std::vector<std::pair<const char*, dbf::Value>>& vals) {
        dbf::Table t;
        t.open(s(prog_ + "/" + codi), taula);
        t.append();
        for (const auto& [camp, v] : vals)
            t.setValue(camp, v);
        t.post();
    }
    // Walks the numbering rows until CTAULA matches, changes NULTIM in that row alone and returns.
    // When no row matches, FAIL() records the failure but leaves just this helper, not the calling
    // test; it needs a function that returns void.
    void posaUltim(const QString& codi, const char* taula, double ultim) {
        dbf::Table t;
        t.open(s(prog_ + "/" + codi), "NUMERA.DBF");
        for (t.first(); !t.eof(); t.next())
            if (t.asString("CTAULA") == taula) {
                t.edit();
                t.setValue("NULTIM", ultim);
                t.post();
                return;
            }
        FAIL() << "no numbering row for " << taula;
    }
    // Reads the rows back without naming an index tag, each as its fields joined by "|". An empty
    // field leaves an empty piece, so article A2 with no stock value reads "A2|".
    QStringList files(const QString& codi, const char* taula, const QStringList& camps) {
        QStringList out;
        dbf::Table t;
        t.open(s(prog_ + "/" + codi), taula);
        for (t.first(); !t.eof(); t.next()) {
            QStringList fila;
            for (const QString& c : camps)
                fila << q(t.asString(s(c)));
            out << fila.join("|");
        }
        return out;
    }

    // A source company with a row of every kind the dialog copies; its client groups come from an
    // older file whose code is text, one of them not a number.
    void preparaOrigen() {
        crea({"SRC", "Origen"});
        afegeix("SRC", "CLIENTS.DBF", {{"NCODICL", 1}, {"CNOM", "SOLER"}});
        afegeix("SRC", "CLIENTS.DBF", {{"NCODICL", 2}, {"CNOM", "PUIG"}});
        afegeix("SRC", "VDORS.DBF", {{"NCODIVEN", 3}, {"CNOMVEN", "MARTA"}});
        // The index goes together with the table, because the table created next has a CODIG of
        // another type and the old index was built for the old one.
        for (const char* f : {"GRCLI.DBF", "GRCLI.mdx"})
            QFile::remove(Cami(prog_ + "/SRC", f));
        dbf::Table::createTable(
            s(prog_ + "/SRC"), "GRCLI.DBF",
            {{"CODIG", dbf::FieldType::Character, 5, 0}, {"NOMGRUP", dbf::FieldType::Character, 50, 0}});
        // "7" can be turned into a number and "X7" cannot, so the copy should give one converted
        // group and one rejected row.
        afegeix("SRC", "GRCLI.DBF", {{"CODIG", "7"}, {"NOMGRUP", "MAJORISTES"}});
        afegeix("SRC", "GRCLI.DBF", {{"CODIG", "X7"}, {"NOMGRUP", "ERRONI"}});
        afegeix("SRC", "ARTIC.DBF", {{"CCODIART", "A1"}, {"CNOMART", "CARGOL"}});
        afegeix("SRC", "ARTIC.DBF", {{"CCODIART", "A2"}, {"CNOMART", "FEMELLA"}});
        // One article with stock and one at zero: only the first should lead to a warehouse entry.
        afegeix("SRC", "ARTIEM.DBF", {{"CCODIART", "A1"}, {"NSTOCAC", 5.0}});
        afegeix("SRC", "ARTIEM.DBF", {{"CCODIART", "A2"}, {"NSTOCAC", 0.0}});
        afegeix("SRC", "TIVA.DBF", {{"NTIPIVA", 1}, {"CNOMIVA", "GENERAL"}, {"XIVA", 21.0}});
        // Values other than zero let the tests tell a copied counter from an untouched one.
        posaUltim("SRC", "FRES.DBF", 42);
        posaUltim("SRC", "ARTIC.DBF", 9);
    }

    // Shows the dialog prepared for the new company and does what the user chose; the dialog is
    // cancelled when the copy leaves it open. Returns the dialog's result.
    static int copia(const QString& nova, const Empresa& e, const Tria& t) {
        TFrmAfegirdades dlg;
        // The two isEmpty() calls turn the shared codes into flags: true means that the new
        // company has clients or articles of its own.
        dlg.Prepara(nova, e.nom, e.carxcli.isEmpty(), e.carxart.isEmpty(), e.estoc);
        QPointer<TFrmAfegirdades> p(&dlg);
        // Queued before ShowModal() because that call blocks until the dialog closes; the timer
        // then fires inside its event loop. p and t are captured by copy, and the QPointer becomes
        // null if the dialog is already gone.
        QTimer::singleShot(0, [p, t] {
            if (!p) return;
            escriu(p->EdCEMPRE, t.origen);
            // The exit handler is called directly, so the lookup of the typed code does not depend
            // on the focus really moving.
            p->EdCEMPREExit();
            p->ChkClients->setChecked(t.clients);
            p->ChkArticles->setChecked(t.articles);
            p->ChkTIVA->setChecked(t.tiva);
            p->ChkEstoc->setChecked(t.estoc);
            p->ChkNumera->setChecked(t.numera);
            // Comes after the check boxes, because the mask's enabled state is read at this
            // moment. A disabled mask gets no text.
            if (p->MaskData->isEnabled()) escriu(p->MaskData, t.data);
            p->bbn_gravar->Click();
            // A refused copy leaves the result at mrNone and the dialog open. Pressing bbn_Sortir
            // ends the modal loop, which is why the refused cases come back as mrCancel instead of
            // waiting forever.
            if (p->ModalResult() == ui::mrNone) p->bbn_Sortir->Click();
        });
        return dlg.ShowModal();
    }

    QTemporaryDir tmp_;
    QString prog_;
};

// Ticks every box and then reads each destination table. The group that cannot be converted must
// land in a problem table without stopping the tables that follow.
TEST_F(CopyDialog, CopiesEveryKindOfDataAndReportsTheRowThatDoesNotConvert) {
    preparaOrigen();
    const Empresa nova{"NEW", "Nova"};
    crea(nova);
    ui::ScopedMessageResponder respostes;
    EXPECT_EQ(copia("NEW", nova, {"SRC", true, true, true, true, true}), ui::mrOk);
    // The name of the problem table is not known beforehand, so it is found by pattern and then
    // used twice: in the expected message and to read the rejected row.
    const QStringList problemes = QDir(prog_ + "/NEW").entryList({"problem*.dbf"}, QDir::Files);
    ASSERT_EQ(problemes.size(), 1);
    EXPECT_EQ(textos(respostes),
              QStringList({prog_ + "/NEW.Appendfrom. Problemes de conversió: 1\nFiles rebutjades a: " +
                               prog_ + "/NEW/" + problemes[0],
                           "Dades copiades."}));

    EXPECT_EQ(files("NEW", "CLIENTS.DBF", {"NCODICL", "CNOM"}), QStringList({"1|SOLER", "2|PUIG"}));
    EXPECT_EQ(files("NEW", "GRCLI.DBF", {"CODIG", "NOMGRUP"}), QStringList({"7|MAJORISTES"}));
    EXPECT_EQ(files("NEW", s(problemes[0]).c_str(), {"CODIG", "NOMGRUP"}), QStringList({"X7|ERRONI"}));
    EXPECT_EQ(files("NEW", "VDORS.DBF", {"NCODIVEN", "CNOMVEN"}), QStringList({"3|MARTA"}));
    EXPECT_EQ(files("NEW", "ARTIC.DBF", {"CCODIART"}), QStringList({"A1", "A2"}));
    // One stock row per article; the stock copied as a warehouse entry for what is not zero.
    EXPECT_EQ(files("NEW", "ARTIEM.DBF", {"CCODIART", "NSTOCAC"}), QStringList({"A1|5", "A2|"}));
    EXPECT_EQ(files("NEW", "MAGAT.DBF", {"DATAL", "CCODIART", "QUANT", "CDESCRI"}),
              QStringList({"01/01/1999|A1|5|Estoc inicial a 01/01/1999"}));
    // The VAT types come once, with the articles, though their own box was ticked too.
    EXPECT_EQ(files("NEW", "TIVA.DBF", {"NTIPIVA", "CNOMIVA"}), QStringList({"1|GENERAL"}));
    const QStringList numera = files("NEW", "NUMERA.DBF", {"CTAULA", "NULTIM"});
    EXPECT_TRUE(numera.contains("FRES.DBF|42"));
    EXPECT_TRUE(numera.contains("ARTIC.DBF|9"));
    // The source's counter for ALBA.DBF was not raised by preparaOrigen(), so it stays at 0 beside
    // the copied 42 and 9.
    EXPECT_TRUE(numera.contains("ALBA.DBF|0"));
}

// NW2 uses the articles of SRC, so it must have no ARTIC.DBF row in its numbering, and the 9 set
// in SRC must not create one. FRES.DBF is numbered in both companies and becomes 42.
TEST_F(CopyDialog, NumberingReachesOnlyTablesBothCompaniesNumber) {
    preparaOrigen();
    const Empresa nova{"NW2", "Usa els articles d'origen", {}, "SRC"};
    crea(nova);
    ui::ScopedMessageResponder respostes;
    EXPECT_EQ(copia("NW2", nova, {"SRC", false, false, false, false, true}), ui::mrOk);
    EXPECT_EQ(textos(respostes), QStringList({"Dades copiades."}));
    const QStringList numera = files("NW2", "NUMERA.DBF", {"CTAULA", "NULTIM"});
    EXPECT_TRUE(numera.contains("FRES.DBF|42"));
    for (const QString& r : numera)
        EXPECT_FALSE(r.startsWith("ARTIC.DBF")) << r.toStdString();
    EXPECT_TRUE(files("NW2", "CLIENTS.DBF", {"NCODICL"}).isEmpty());
}

TEST_F(CopyDialog, RefusedCopiesChangeNothing) {
    preparaOrigen();
    crea({"SHC", "Usa clients", "SRC", {}});
    crea({"SHA", "Usa articles", {}, "SRC"});
    crea({"NOS", "Sense estoc", {}, {}, false});
    const Empresa nova{"NEW", "Nova"};
    crea(nova);
    // One snapshot serves all the cases, since NEW is the destination each time: whatever a
    // refusal left behind would differ from it.
    const QStringList abans = contingut(prog_ + "/NEW");
    struct Cas {
        const char* nom;
        Tria tria;
        QString missatge; // empty: any text (the conversion error of the date)
    };
    const std::vector<Cas> casos = {
        {"unknown company", {"ZZZ", true}, "Empresa no existeix:ZZZ"},
        {"clients of a company that shares them",
         {"SHC", true},
         "Empresa introduida no té arxiu de clients propi"},
        {"articles of a company that shares them",
         {"SHA", false, true},
         "Empresa introduida no té arxiu d'articles propi"},
        {"stock of a company that keeps none",
         {"NOS", false, false, false, true},
         "Empresa introduida no té control estoc activat."},
        {"no date for the initial stock", {"SRC", true, true, false, true, false, ""}, {}},
    };
    for (const Cas& c : casos) {
        SCOPED_TRACE(c.nom);
        ui::ScopedMessageResponder respostes;
        EXPECT_EQ(copia("NEW", nova, c.tria), ui::mrCancel);
        // Fatal on purpose: last() below needs a request to exist.
        ASSERT_EQ(respostes.requests().size(), 1u);
        if (!c.missatge.isEmpty()) {
            EXPECT_EQ(respostes.last().text, c.missatge);
        }
        EXPECT_EQ(respostes.last().type, ui::MsgDlgType::mtError);
        EXPECT_EQ(contingut(prog_ + "/NEW"), abans);
    }
}

TEST_F(CopyDialog, LeavingTheSourceCodeShowsItsName) {
    preparaOrigen();
    TFrmAfegirdades dlg;
    dlg.Prepara("NEW", "Nova", true, true, true);
    // SRC goes first, so the unknown ZZZ has to clear a name that is already on the label.
    for (const auto& [codi, nom] : {std::pair<QString, QString>{"SRC", "Origen"}, {"ZZZ", ""}}) {
        escriu(dlg.EdCEMPRE, codi);
        dlg.EdCEMPREExit();
        EXPECT_EQ(dlg.LEmpreOri->Caption(), nom);
    }
}

TEST_F(CopyDialog, BatchMoveHelpersTellWhatTheyCouldNotDo) {
    preparaOrigen();
    const QString src = prog_ + "/SRC", dir = tmp_.path() + "/copies";
    QDir().mkdir(dir);
    // A copy holding what the clause selects, in its order, and an empty copy with the same fields.
    CopiaConsultaATaula(src, "CLIENTS.DBF", dir, "XT1.dbf", "where NCODICL >= :des order by CNOM desc",
                        {{"des", dbf::Value(1)}});
    CreaCopiaBuida(src, "CLIENTS.DBF", dir, "XT2.dbf");
    dbf::Table plena, buida, clients;
    plena.open(s(dir), "XT1.dbf");
    buida.open(s(dir), "XT2.dbf");
    clients.open(s(src), "CLIENTS.DBF");
    QStringList noms;
    for (plena.first(); !plena.eof(); plena.next())
        noms << q(plena.asString("CNOM"));
    EXPECT_EQ(noms, QStringList({"SOLER", "PUIG"}));
    EXPECT_EQ(buida.recordCount(), 0);
    // Fatal on a mismatch, because the loop below indexes both field lists with the same i.
    ASSERT_EQ(buida.fields().size(), clients.fields().size());
    for (size_t i = 0; i < clients.fields().size(); ++i)
        EXPECT_EQ(buida.fields()[i].name, clients.fields()[i].name);

    dbf::Table::createTable(s(dir), "ALTRA.DBF", {{"RES", dbf::FieldType::Character, 4, 0}});
    struct Cas {
        const char* nom;
        QString origen;
        QString missatge;
    };
    for (const Cas& c : {Cas{"a missing source", src + "/CAP.DBF", "Arxiu no existeix " + src + "/CAP.DBF"},
                         Cas{"no field in common", dir + "/ALTRA.DBF",
                             dir + " no te camps amb el mateix nom que " + dir + "/ALTRA.DBF"}}) {
        SCOPED_TRACE(c.nom);
        ui::ScopedMessageResponder respostes;
        // buida stays open through both cases, so its count of 0 also shows that neither refusal
        // appended a row.
        const ResultatAfegir r = AfegeixArxiuATaula(buida, c.origen);
        EXPECT_FALSE(r.fet);
        EXPECT_EQ(textos(respostes), QStringList({c.missatge}));
        EXPECT_EQ(buida.recordCount(), 0);
    }
    // A source named with the stored separator and in another case, and a condition whose value is
    // bound.
    ui::ScopedMessageResponder respostes;
    const ResultatAfegir r =
        AfegeixArxiuATaula(buida, src + "\\clients.dbf", "CNOM = :nom", {{"nom", dbf::Value("PUIG")}});
    EXPECT_TRUE(respostes.empty());
    // Of the two clients in SRC just PUIG meets the condition, and buida was still empty, hence 1
    // row added and 1 in total.
    EXPECT_EQ(r.afegides, 1);
    EXPECT_EQ(buida.recordCount(), 1);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Widgets need an application object, so it exists before any test runs. InitGoogleTest goes
    // first and removes its own flags from argv.
    ui::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
