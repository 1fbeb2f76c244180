/*
 * Checks how the main window turns the global settings into its caption, menu texts and item
 * states, and how a menu item reaches its command. The fixture resets the globals; a test then
 * changes what it needs, builds the window and calls FormShow where captions or items matter. That
 * order counts, since a setting changed after FormShow need not reach an item. The main function
 * creates the QApplication that the widgets need.
 */
#include "core/globals.h"
#include "core/ordres.h"
#include "core/ppal.h"
#include "ui/messages.h"

#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

using namespace core;

namespace {

// Disabled without a company and enabled with one, whatever stock control, user level, password
// setting or variant the tests below try.
const QStringList kCompanyItems = {"Clients1",    "Vendes1",     "Albarans1",    "Proveidors1",   "Compres1",
                                   "Articles1",   "Venedors1",   "Grups",        "TipusIVA1",     "Plantilles1",
                                   "Processos1",  "Llistats1",   "Estadistica1", "Numeracions1",  "DissenyarFactures1",
                                   "DissenyarAlbarans1", "Actualitzarpreus1"};
// With a company open these follow the stock control setting; Articlescaducats1 shows only in
// variant 102, so its state is compared only there.
const QStringList kStockItems = {"Magatzem1", "Llismovarti", "RecalcularEstoc1", "Articlescaducats1"};
const QStringList kAlwaysItems = {"Sortir1", "Empresa1", "ObreEmp", "MantenimentEmpre", "EmpresaInicial1",
                                  "Preferencies", "Concepautom1", "DissenyarRebuts1", "Ajuda1", "Contingut1",
                                  "SobreKORVELD1"};

// The globals outlive a single test, so each one starts again from the initial values, with
// language "C" for the expected texts.
struct MainWindow : ::testing::Test {
    void SetUp() override {
        ValorsInicials();
        G().Idioma = "C";
    }
};

}  // namespace

TEST_F(MainWindow, NoCompanyLeavesOnlyTheAlwaysItems) {
    TFrmPpal w;
    w.FormShow();
    EXPECT_EQ(w.Caption(), "Sense empresa: Menú Principal");
    for (const QString& n : kCompanyItems + kStockItems) EXPECT_FALSE(w.Item(n)->isEnabled()) << n.toStdString();
    for (const QString& n : kAlwaysItems) EXPECT_TRUE(w.Item(n)->isEnabled()) << n.toStdString();
    // These two follow the user level and the password setting, not the company; the initial
    // values leave both enabled.
    EXPECT_TRUE(w.Item("Usuaris1")->isEnabled());
    EXPECT_TRUE(w.Item("CanviarContrasenya1")->isEnabled());
}

TEST_F(MainWindow, ErrorsBeforeTheLoginNameNoUser) {
    // The start value "ADM01" is nobody at work yet: a record then carries no user line.
    {
        TFrmPpal w;
        EXPECT_EQ(w.AppException1.UserName(), "");
    }
    G().UsuariEntrat = true;
    G().UsuariActual = "PERE";
    TFrmPpal w;
    EXPECT_EQ(w.AppException1.UserName(), "PERE");
}

TEST_F(MainWindow, SpanishCaptionAndMenu) {
    G().Idioma = "E";
    TFrmPpal w;
    w.FormShow();
    EXPECT_EQ(w.Caption(), "Sin Empresa: Menú Principal");
    EXPECT_EQ(w.Item("Clients1")->text(), "&Clientes");
    EXPECT_EQ(w.Item("SobreKORVELD1")->text(), "KORVELD");  // no Spanish text: stays as designed
}

TEST_F(MainWindow, EnablingByCompanyStockLevelPasswordAndVariant) {
    struct Case {
        const char* name;
        QString company;
        bool stock;
        int level;
        bool passwords;
        int variant;
    };
    // Each row after the first changes one setting of that first row, so a failure points at the
    // setting that caused it.
    for (const Case& c : {Case{"company with stock", "ABC", true, 0, true, 0},
                          Case{"company without stock", "ABC", false, 0, true, 0},
                          Case{"level 1", "ABC", true, 1, true, 0},
                          Case{"passwords off", "ABC", true, 0, false, 0},
                          Case{"variant 102", "ABC", true, 0, true, 102},
                          Case{"variant 104", "ABC", true, 0, true, 104},
                          Case{"variant 105", "ABC", true, 0, true, 105}}) {
        SCOPED_TRACE(c.name);
        // Without this reset a value from the previous row would carry over; it comes before the
        // assignments because it would overwrite them.
        ValorsInicials();
        G().Idioma = "C";
        G().EmpresaActual = c.company;
        G().ControlEstoc = c.stock;
        G().NivellUsuari = std::int16_t(c.level);
        G().DemanaContrasenya = c.passwords;
        G().CodiVariant = std::int16_t(c.variant);
        TFrmPpal w;
        w.FormShow();
        EXPECT_EQ(w.Caption(), c.company + ": Menú Principal");
        for (const QString& n : kCompanyItems) EXPECT_TRUE(w.Item(n)->isEnabled()) << n.toStdString();
        for (const QString& n : kStockItems) {
            // Qt reports a hidden action as disabled; only a shown item's state means anything.
            if (w.Item(n)->isVisible()) EXPECT_EQ(w.Item(n)->isEnabled(), c.stock) << n.toStdString();
        }
        EXPECT_EQ(w.Item("Usuaris1")->isEnabled(), c.level == 0);
        EXPECT_EQ(w.Item("CanviarContrasenya1")->isEnabled(), c.passwords);
        EXPECT_EQ(w.Item("Articlescaducats1")->isVisible(), c.variant == 102);
        EXPECT_EQ(w.Item("eTIQUETESARTICLES1")->isVisible(), c.variant == 104);
    }
}

TEST_F(MainWindow, PasswordSettingChangesTheItemOnlyAtTheNextStart) {
    TFrmPpal w;
    w.FormShow();
    // FormShow has already enabled the item under the old setting, and PosaCaption must leave it
    // alone.
    G().DemanaContrasenya = false;
    w.PosaCaption();
    EXPECT_TRUE(w.Item("CanviarContrasenya1")->isEnabled());
}

TEST_F(MainWindow, CommandsRunOrSayTheyAreNotAvailable) {
    G().EmpresaActual = "ABC";
    TFrmPpal w;
    w.FormShow();
    {
        // Takes the message in place of a user and records it, so the trigger returns and the text
        // can be compared.
        ui::ScopedMessageResponder answers;
        w.Item("Vendes1")->trigger();
        ASSERT_EQ(answers.requests().size(), 1u);
        EXPECT_EQ(answers.last().text, "Aquesta funció encara no està disponible.");
    }
    int opened = 0;
    // The window already exists when the command is registered, so the lookup has to happen at the
    // trigger. The handler refers to a local counter and may run only while this test does.
    RegistraOrdre("Vendes1", [&] { ++opened; });
    w.Item("Vendes1")->trigger();
    EXPECT_EQ(opened, 1);
    int groups = 0;
    RegistraOrdre("GrupsDespeses", [&] { ++groups; });
    w.Item("GrupsDespeses")->trigger();
    EXPECT_EQ(groups, 1);
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
