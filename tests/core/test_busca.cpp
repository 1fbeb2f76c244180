// The general search dialog on small tables made from the data dictionary: opening on a key in
// another order, incremental positioning by number and by name, selecting, the maintenance button,
// the titles of each kind in both languages and the calculated columns.
#include "core_fixture.h"

#include "core/busca.h"
#include "core/globals.h"
#include "core/ordres.h"
#include "ui/application.h"
#include "ui/exceptions.h"
#include "ui/messages.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace core;

namespace {

// One row of CLIENTS.DBF. propi and genere matter for the calculated name column: Home and Dona
// show the first name too, Entitat does not.
struct Client {
    int codi;
    const char* nom;
    const char* propi;
    const char* genere;
};

// Codes and names in different orders, with two names that differ only after a blank.
const Client kClients[] = {
    {10, "SOLER", "JOAN", "Home"},   {20, "ABELLA", "", "Entitat"},   {25, "MIRO", "ANNA", "Dona"},
    {120, "GARCIA", "PERE", "Home"}, {200, "BOSCH", "MARTA", "Dona"}, {7, "DE LA FONT", "ROSA", "Dona"},
    {30, "DEBORA", "", "Entitat"},
};

// Fills one directory with a table for each kind of search and collects in errors the exceptions
// that reach the application's handler. Tests that expect no trouble check that errors is still
// empty at the end.
struct Search : ::testing::Test {
    QTemporaryDir dir;
    std::string d;
    std::vector<QString> errors;
    ui::ExceptionHandler previous;

    void SetUp() override {
        ValorsInicials();
        G().Idioma = "C";
        ASSERT_TRUE(dir.isValid());
        d = dir.path().toStdString();
        for (const char* f : {"GRCLI.DBF", "GRART.DBF", "GREOS.DBF", "VDORS.DBF", "CLIENTS.DBF", "ARTIC.DBF",
                              "PROVEID.DBF", "FRES.DBF", "TIVA.DBF", "COMPRES.DBF", "PLAN.DBF", "ALBA.DBF"})
            fixture::CreaTaula(d, f);
        for (const Client& c : kClients)
            fixture::Afegeix(
                d, "CLIENTS.DBF",
                {{"NCODICL", c.codi}, {"CNOM", c.nom}, {"CNOMPROPI", c.propi}, {"CGENERE", c.genere}});
        fixture::Afegeix(d, "PROVEID.DBF",
                         {{"NCODIPR", 4}, {"CNOM", "FERRER"}, {"CNOMPROPI", "LLUIS"}, {"CGENERE", "Home"}});
        // n is both the invoice number and the day of February 1999, so the newest invoice is also
        // the highest number, 5.
        for (int n = 1; n <= 5; ++n)
            fixture::Afegeix(d, "FRES.DBF",
                             {{"NNUMFRA", n}, {"DATFRA", dbf::Date{1999, 2, n}}, {"CNOMCLI", "SOLER"}});
        fixture::Afegeix(d, "COMPRES.DBF",
                         {{"NNUMC", 1}, {"NUMTRIM", 3}, {"NANYFIS", 1998}, {"CNOMP", "FERRER"}});
        fixture::Afegeix(d, "PLAN.DBF", {{"NNUMFRA", 1}, {"CNOMCLI", "QUOTA MENSUAL"}});
        fixture::Afegeix(d, "PLAN.DBF", {{"NNUMFRA", 2}, {"CNOMCLI", "MANTENIMENT"}});
        G().EmpresaActual = "ABC";
        // All the tables were made in one directory, so the three paths point to it.
        G().DirEmpresa = G().DirClients = G().DirArticles = dir.path();
        // The handler captures this fixture, so it must not outlive it: TearDown puts back the
        // handler saved here.
        previous = ui::SetApplicationExceptionHandler(
            [this](const std::exception& e) { errors.push_back(QString::fromUtf8(e.what())); });
    }
    void TearDown() override { ui::SetApplicationExceptionHandler(previous); }

    // What a caller sets on the dialog before showing it. ordreInicial is the order the rows are
    // shown in, ordrePosicio the order in which textPosicio is looked up; 0 is by code and 1 by
    // name. An empty textPosicio asks for the first row.
    struct Params {
        int tag = TipusCerca::Client;
        int ordreInicial = 0;
        int ordrePosicio = 0;
        QString textPosicio = {};
        QString campResultat = "NCODICL";
    };

    // Sets the properties without showing the form, since the opening position depends on them.
    // The caller owns the form.
    std::unique_ptr<TFrmBusca> make(const Params& p) {
        auto f = std::make_unique<TFrmBusca>();
        f->Tag = p.tag;
        f->OrdreInicial = std::int16_t(p.ordreInicial);
        f->OrdrePosicio = std::int16_t(p.ordrePosicio);
        f->TextPosicio = p.textPosicio;
        f->CampResultat = p.campResultat;
        return f;
    }
    // Shown without a loop of its own, to look at it and type into it.
    std::unique_ptr<TFrmBusca> show(const Params& p) {
        auto f = make(p);
        f->Show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        QApplication::setActiveWindow(f.get());
        f->EdBuscar->setFocus(Qt::OtherFocusReason);
        return f;
    }
    // Queues inside before ShowModal() blocks, so it runs within the modal loop. It has to close
    // the form, or the call does not return. With &f as context the timer is dropped if the form
    // is destroyed first.
    static int modal(TFrmBusca& f, const std::function<void()>& inside) {
        QTimer::singleShot(0, &f, inside);
        return f.ShowModal();
    }
    // Reads the data set's current row, not the grid's selection, so it tells where the search
    // really stands.
    static int current(TFrmBusca& f, const char* field) { return f.Taula()->FieldByName(field).AsInteger(); }
    static QStringList headers(TFrmBusca& f) {
        QStringList out;
        for (int c = 0; c < f.DBGrid1->model()->columnCount(); ++c)
            out << f.DBGrid1->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return out;
    }
    // The displayed text of a cell, which is where calculated columns and formatted dates can be
    // seen.
    static QString cell(TFrmBusca& f, int row, int col) {
        return f.DBGrid1->model()->data(f.DBGrid1->model()->index(row, col), Qt::DisplayRole).toString();
    }
};

} // namespace

TEST_F(Search, OpensOnThePositionKeyInTheInitialOrder) {
    struct Case {
        const char* name;
        Params p;
        const char* tag;
        int codi;
    };
    // Sorted by name ABELLA (20) comes first, by code 7 does. The last case looks GARCIA up by
    // name and must stand on its row, 120, although the grid is in code order.
    const Case cases[] = {
        {"code 120 shown in name order", {TipusCerca::Client, 1, 0, "120"}, "NOM", 120},
        {"no key: the first row by name", {TipusCerca::Client, 1, 0, ""}, "NOM", 20},
        {"no key: the first row by code", {TipusCerca::Client, 0, 0, ""}, "CODICL", 7},
        {"a name shown in code order", {TipusCerca::Client, 0, 1, "GARCIA"}, "CODICL", 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = show(c.p);
        EXPECT_EQ(f->CbOrdre->ItemIndex(), c.p.ordreInicial);
        EXPECT_EQ(f->Taula()->IndexName(), c.tag);
        EXPECT_EQ(current(*f, "NCODICL"), c.codi);
        // The grid must stand on a row too, not just the data set.
        EXPECT_EQ(f->DBGrid1->gridModel().currentRow() >= 0, true);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(Search, TypingMovesToTheNearestKey) {
    // Keys to type, the text the box must then hold and the code of the row it must stand on.
    // Steps build on each other within a case.
    struct Step {
        const char* keys; // "\b" is Backspace
        const char* text;
        int codi;
    };
    struct Case {
        const char* name;
        int order;
        std::vector<Step> steps;
    };
    // A search lands on the first key not below the text. The codes run 7, 10, 20, 25, 30, 120,
    // 200, yet "2" expects 7: no order by plain characters would give that, since the code is
    // compared as a number. By name, "DE" finds DE LA FONT, "DEB" finds DEBORA, and "DE " goes
    // back to DE LA FONT because a blank sorts before B.
    const Case cases[] = {
        {"by code",
         0,
         {{"2", "2", 7},
          {"5", "25", 25},
          {"\b", "2", 25}, // Backspace edits without moving
          {"0", "20", 20},
          {"0", "200", 200},
          {"-", "200-", 200}}},
        {"by name",
         1,
         {{"M", "M", 25},
          {"\b", "", 25},
          {"DE", "DE", 7},
          {"B", "DEB", 30},
          {"\b", "DE", 30},
          {" ", "DE ", 7}}}, // a blank positions
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new form for each case, so the text and row of the last case do not carry over.
        auto f = show({TipusCerca::Client, c.order});
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.keys);
            for (const char* k = s.keys; *k; ++k) {
                if (*k == '\b')
                    QTest::keyClick(f->EdBuscar, Qt::Key_Backspace);
                else
                    QTest::keyClick(f->EdBuscar, *k);
            }
            EXPECT_EQ(f->EdBuscar->Text(), s.text);
            EXPECT_EQ(current(*f, "NCODICL"), s.codi);
        }
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(Search, LettersForANumericCodeAreReportedAndTheDialogCarriesOn) {
    auto f = show({TipusCerca::Client, 0});
    QTest::keyClick(f->EdBuscar, '2');
    // 7 is the first code not below 2. The failing search that follows must leave the data set on
    // this same row.
    ASSERT_EQ(current(*f, "NCODICL"), 7);
    QTest::keyClick(f->EdBuscar, 'A');
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(f->EdBuscar->Text(), "2A");
    // Back in browse state, the data set is not left halfway through a search after the exception.
    EXPECT_EQ(f->Taula()->State(), ui::DataSetState::dsBrowse);
    EXPECT_EQ(current(*f, "NCODICL"), 7);
    // Still usable: another order, another search.
    f->CbOrdre->setFocus();
    // One step down goes from code order to name order. That also empties the box, so the next key
    // searches for "B" alone and finds BOSCH, 200.
    QTest::keyClick(f->CbOrdre, Qt::Key_Down);
    QTest::keyClick(f->EdBuscar, 'B');
    EXPECT_EQ(current(*f, "NCODICL"), 200);
}

TEST_F(Search, ChangingTheOrderEmptiesTheSearchAndKeepsTheRow) {
    auto f = show({TipusCerca::Client, 0});
    QTest::keyClicks(f->EdBuscar, "120");
    ASSERT_EQ(current(*f, "NCODICL"), 120);
    f->CbOrdre->setFocus();
    QTest::keyClick(f->CbOrdre, Qt::Key_Down);
    EXPECT_EQ(f->CbOrdre->ItemIndex(), 1);
    EXPECT_EQ(f->EdBuscar->Text(), "");
    EXPECT_EQ(f->Taula()->IndexName(), "NOM");
    // Same client under another index: the row is kept by its identity, not by its place in the
    // list, which differs between the two orders.
    EXPECT_EQ(current(*f, "NCODICL"), 120);
}

TEST_F(Search, ChoosingHandsBackTheResultField) {
    enum How { Enter, Escape, DoubleClick };
    struct Case {
        const char* name;
        const char* keys;
        How how;
        QString campResultat;
        int result;
        QString valor;
    };
    const Case cases[] = {
        {"Enter on a code", "25", Enter, "NCODICL", ui::mrOk, "25"},
        {"Enter returning another field", "120", Enter, "CNOM", ui::mrOk, "GARCIA"},
        {"Esc leaves the result empty", "25", Escape, "NCODICL", ui::mrCancel, ""},
        {"double click on the current row", "20", DoubleClick, "NCODICL", ui::mrOk, "20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Params p;
        p.campResultat = c.campResultat;
        p.textPosicio = "10"; // a result from an earlier use must not survive
        auto f = make(p);
        // Set beforehand so that the Escape case proves the dialog clears it: the expected result
        // there is empty.
        f->ValorResultat = "stale";
        // The lambda may capture by reference, because modal() returns only after it has run and
        // the form has closed.
        const int r = modal(*f, [&] {
            QTest::keyClicks(f->EdBuscar, c.keys);
            switch (c.how) {
            case Enter:
                QTest::keyClick(f->EdBuscar, Qt::Key_Return);
                break;
            case Escape:
                QTest::keyClick(f->EdBuscar, Qt::Key_Escape);
                break;
            case DoubleClick: {
                const auto& m = f->DBGrid1->gridModel();
                // Finds the cell of the current row on screen, so the double click hits the row
                // that was searched for and not simply the first one.
                const QRect rect = f->DBGrid1->visualRect(m.index(int(m.currentRow()), 0));
                // Mouse events of an item view go to its viewport, and rect is in viewport
                // coordinates.
                QTest::mouseDClick(f->DBGrid1->viewport(), Qt::LeftButton, {}, rect.center());
                break;
            }
            }
        });
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(f->ValorResultat.str(), c.valor);
    }
}

TEST_F(Search, MaintenanceOpensTheListAndStandsOnItsRow) {
    bool ran = false;
    // Stands in for the client list under the name that the button looks up. It adds a row as a
    // user would there and notes it for the dialog.
    RegistraOrdre("Clients1", [&] {
        ran = true;
        dbf::Table t;
        t.open(d, "CLIENTS.DBF");
        t.append();
        t.setValue("NCODICL", 300);
        t.setValue("CNOM", "NOU");
        t.post();
        // Tells the dialog which row the maintenance ended on. The search must then move from 20
        // to 300.
        AnotaFilaManteniment(t);
    });
    ui::ScopedMessageResponder boxes;
    auto f = show({TipusCerca::Client, 1});
    ASSERT_EQ(current(*f, "NCODICL"), 20);
    f->BtnAltes->Click();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(current(*f, "NCODICL"), 300);
    // 7 seeded clients plus the new one. The data set and the grid are checked apart, since both
    // have to notice a row written through another table object.
    EXPECT_EQ(f->Taula()->RecordCount(), 8);
    EXPECT_EQ(f->DBGrid1->model()->rowCount(), 8);
    // The registered function captures locals of this test by reference, so it is replaced with an
    // empty one before they go out of scope.
    RegistraOrdre("Clients1", {});
}

TEST_F(Search, MaintenanceOfEachKind) {
    struct Case {
        int tag;
        const char* item; // empty: the button does nothing
    };
    // Clients are left to the test above, which registers a list for them. Invoices, purchases and
    // delivery notes have no maintenance, so their button must stay silent.
    const Case cases[] = {
        {TipusCerca::GrupClients, "GrupsClients"},
        {TipusCerca::GrupArticles, "GrupsArticles"},
        {TipusCerca::GrupDespeses, "GrupsDespeses"},
        {TipusCerca::Venedor, "Venedors1"},
        {TipusCerca::Article, "Articles1"},
        {TipusCerca::Proveidor, "Proveidors1"},
        {TipusCerca::TipusIVA, "TipusIVA1"},
        {TipusCerca::Plantilla, "Plantilles1"},
        {TipusCerca::Factura, ""},
        {TipusCerca::Compra, ""},
        {TipusCerca::Albara, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(TFrmBusca::OrdreManteniment(c.tag), c.item);
        // A new responder for each kind, so the count of boxes starts at zero every time.
        ui::ScopedMessageResponder boxes;
        auto f = show({c.tag, 0});
        f->BtnAltes->Click();
        // No list registers itself in this test: a kind with a list says it is not available yet.
        EXPECT_EQ(boxes.requests().size(), *c.item ? 1u : 0u);
        EXPECT_TRUE(f->isVisible());
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(Search, TitlesOfEachKindInBothLanguages) {
    struct Case {
        int tag;
        const char* captionCa;
        QStringList ordersCa, columnsCa;
        const char* captionEs;
        QStringList ordersEs, columnsEs;
    };
    // The expected texts are exact, down to the blank at the end of the Catalan caption of kind
    // 24. Order names and column titles are listed apart because they can differ, as they do for
    // kind 9 in Catalan.
    const Case cases[] = {
        {3,
         "Seleccioneu un grup de clients",
         {"Codi", "Grup"},
         {"Codi", "Grup"},
         "Seleccione un grupo de clientes",
         {"Código", "Grupo"},
         {"Código", "Grupo"}},
        {4,
         "Seleccioneu un grup d'articles",
         {"Codi", "Grup"},
         {"Codi", "Grup d'articles"},
         "Seleccione un grupo de artículos",
         {"Código", "Grupo"},
         {"Código", "Grupo"}},
        {5,
         "Seleccioneu un grup de despeses",
         {"Codi", "Grup"},
         {"Codi", "Grup de despeses"},
         "Seleccione un grupo de gastos",
         {"Código", "Grupo"},
         {"Código", "Grupo"}},
        {7,
         "Seleccioneu un venedor",
         {"Codi", "Venedor"},
         {"Codi", "Venedor"},
         "Seleccione un vendedor",
         {"Código", "Vendedor"},
         {"Código", "Vendedor"}},
        {8,
         "Seleccioneu un client",
         {"Codi", "Client"},
         {"Codi", "Client"},
         "Seleccione un cliente",
         {"Código", "Cliente"},
         {"Código", "Cliente"}},
        {9,
         "Seleccioneu un article o servei",
         {"Codi", "Article o servei"},
         {"Codi", "Article"},
         "Seleccione un artículo o servicio",
         {"Código", "Artículo o servicio"},
         {"Código", "Artículo o servicio"}},
        {10,
         "Seleccioneu un proveïdor",
         {"Codi", "Proveïdor"},
         {"Codi", "Proveïdor"},
         "Seleccione un proveedor",
         {"Código", "Proveedor"},
         {"Código", "Proveedor"}},
        {12,
         "Seleccioneu una factura",
         {"Número", "Client"},
         {"Número", "Data", "Client"},
         "Seleccione una factura",
         {"Número", "Cliente"},
         {"Número", "Fecha", "Cliente"}},
        {16,
         "Seleccioneu un tipus d'IVA",
         {"Codi IVA", "Descripció"},
         {"Codi IVA", "Descripció IVA"},
         "Seleccione un tipo de IVA",
         {"Código IVA", "Descripción"},
         {"Código", "Descripción"}},
        {18,
         "Seleccioneu una factura",
         {"Número", "Proveïdor"},
         {"Número", "Data", "Proveïdor", "trim"},
         "Seleccione una factura",
         {"Número", "Proveedor"},
         {"Número", "Data", "Proveedor", "trim"}},
        {24,
         "Selecció de Plantilles factures ",
         {"Número", "Descripció"},
         {"Plantilla", "Descripció"},
         "Selección de Plantillas facturas",
         {"Número", "Descripción"},
         {"Plantilla", "Descripción"}},
        {27,
         "Seleccioneu un albarà",
         {"Número", "Client"},
         {"Número", "Data", "Client"},
         "Seleccione un albarán",
         {"Número", "Cliente"},
         {"Número", "Fecha", "Cliente"}},
    };
    for (const char* idioma : {"C", "E"}) {
        // Set before the form is made, so that its texts come out in this language.
        G().Idioma = idioma;
        const bool es = G().Idioma == "E";
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << idioma << " " << c.tag);
            auto f = show({c.tag, 0});
            EXPECT_EQ(f->Caption(), QString::fromUtf8(es ? c.captionEs : c.captionCa));
            EXPECT_EQ(f->CbOrdre->Items(), es ? c.ordersEs : c.ordersCa);
            EXPECT_EQ(headers(*f), es ? c.columnsEs : c.columnsCa);
            EXPECT_EQ(f->BtnAltes->Caption(), es ? "&Mantenimiento" : "&Manteniment");
            EXPECT_EQ(f->CancelBtn->Caption(), es ? "&Cancelar" : "&Cancel.lar");
            EXPECT_EQ(f->LblOrdre->Caption(), es ? "Ordenado por" : "Ordenar per:");
        }
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(Search, CalculatedColumnsAndDates) {
    struct Case {
        const char* name;
        int tag;
        int order;
        int row, col;
        const char* text;
    };
    // Rows count from 0 in the chosen order: of the seven clients by name, ABELLA is row 0 and
    // SOLER row 6. The quarter joins NUMTRIM 3 and NANYFIS 1998 into "3/1998".
    const Case cases[] = {
        {"a person: surname, first name", TipusCerca::Client, 1, 6, 1, "SOLER, JOAN"},
        {"an entity: its name alone", TipusCerca::Client, 1, 0, 1, "ABELLA"},
        {"a supplier", TipusCerca::Proveidor, 0, 0, 1, "FERRER, LLUIS"},
        {"the quarter of a purchase", TipusCerca::Compra, 0, 0, 3, "3/1998"},
        {"invoices newest first, with their date", TipusCerca::Factura, 0, 0, 1, "05/02/1999"},
        {"the templates of the company", TipusCerca::Plantilla, 1, 0, 1, "MANTENIMENT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = show({c.tag, c.order});
        EXPECT_EQ(cell(*f, c.row, c.col), QString::fromUtf8(c.text));
    }
    auto plan = show({TipusCerca::Plantilla, 0});
    EXPECT_EQ(plan->DBGrid1->model()->rowCount(), 2);
}

TEST_F(Search, InvoiceNumbersOnTheirDescendingOrder) {
    auto f = show({TipusCerca::Factura, 0, 0, "", "NNUMFRA"});
    // In descending order the first row is the highest number.
    EXPECT_EQ(current(*f, "NNUMFRA"), 5);
    QTest::keyClick(f->EdBuscar, '3');
    // Typing 3 must find invoice 3 itself, although the keys run 5, 4, 3, 2, 1.
    EXPECT_EQ(current(*f, "NNUMFRA"), 3);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Search, AMissingTableLeavesAnEmptyGridThatSelectsNothing) {
    QTemporaryDir empty;
    // Only the company directory changes, to one with no tables, so opening the invoices fails.
    G().DirEmpresa = empty.path();
    auto f = make({TipusCerca::Factura, 0, 0, "", "NNUMFRA"});
    bool stayed = false;
    const int r = modal(*f, [&] {
        EXPECT_EQ(f->DBGrid1->model()->rowCount(), 0);
        f->BtnSelec->Click();
        // Lets a close that was merely queued by the button take effect before the visibility is
        // read; otherwise the form could look open when it was about to close.
        QCoreApplication::processEvents();
        stayed = f->isVisible();
        f->CancelBtn->Click();
    });
    // The failed opening reaches the handler once, and the form still shows and can be cancelled.
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(r, ui::mrCancel);
    EXPECT_EQ(f->ValorResultat.str(), "");
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Built before the tests because they show real forms and install their handler on the
    // application.
    ui::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
