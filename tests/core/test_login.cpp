// The login dialog and the change of password, driven as a user drives them: typing into the edits
// and pressing the buttons of the modal dialog, with the message boxes answered by a responder.
#include "core/camins.h"
#include "core/contrasenya.h"
#include "core/empreses.h"
#include "core/globals.h"
#include "core/ordres.h"
#include "core/cfg.h"
#include "core/passw.h"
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

#include "core_fixture.h"
#include "forms_fixture.h"

#include <functional>
#include <memory>

using namespace core;
using namespace formsfixture;

namespace {

constexpr const char* kAdminPassword = "SECRET";

struct Usuari {
    QString nom, contrasenya;
    int nivell = 9;
    double id = 0;
};

class Login : public ::testing::Test {
protected:
    void SetUp() override {
        prog_ = tmp_.path() + "/prog";
        copiaArbre(model(), prog_);
        ValorsInicials();
        IntentsEntrada = 0;
        G().Idioma = "C";
        G().DirPrograma = prog_ + "/";
        G().DirDbgen = Cami(G().DirPrograma, "DBGEN");
        G().SonsActius = true; // the sound files of a fresh installation play silently here
        RegistraOrdresEmpreses();
    }

    static void afegeix(const Usuari& u, const QString& cpass) {
        dbf::Table t;
        t.open(s(G().DirDbgen), "ZAX.DLL");
        t.append();
        t.setValue("CUSER", s(u.nom));
        t.setValue("CNOMUS", "USUARI " + s(u.nom));
        t.setValue("CPASS", s(cpass));
        t.setValue("NNIVELL", u.nivell);
        t.setValue("NIDINTERN", u.id);
        t.setValue("CACTIU", "N");
        t.post();
    }
    static QString camp(const QString& usuari, const char* nom) {
        dbf::Table t;
        t.open(s(G().DirDbgen), "ZAX.DLL");
        return LocalitzaValor(t, "CUSER", usuari) ? q(t.asString(nom)) : QStringLiteral("<no row>");
    }

    // Types each (user, password) pair and presses OK, in one go; returns the dialog's result.
    static int entra(const std::vector<std::pair<QString, QString>>& intents, int tag = 0) {
        QuanObert<TPasswordDlg>([=](TPasswordDlg& d) {
            for (const auto& [usuari, contrasenya] : intents) {
                if (tag == 0) escriu(d.EdUser, usuari);
                escriu(d.EdPass, contrasenya);
                d.OKBtn->Click();
            }
            if (intents.empty()) d.CancelBtn->Click();
        });
        TPasswordDlg dlg;
        dlg.Tag = tag;
        return dlg.ShowModal();
    }

    QTemporaryDir tmp_;
    QString prog_;
};

TEST_F(Login, AttemptsDecideTheRunAndTheThirdOkPressEndsTheDialog) {
    afegeix({"PERE", "", 4, 7}, HashContrasenya("CLAU"));
    const QString noExisteix = "Usuari no existeix.";
    const QString incorrecta = "Contrasenya incorrecte";
    struct Cas {
        const char* nom;
        std::vector<std::pair<QString, QString>> intents;
        int resultat;
        QStringList missatges;
        QString usuari; // UsuariActual afterwards
        int nivell, id;
    };
    const std::vector<Cas> casos = {
        {"right at once, typed in lower case", {{"pere", "clau"}}, ui::mrOk, {}, "PERE", 4, 7},
        {"two wrong then right",
         {{"PERE", "X"}, {"PERE", "Y"}, {"PERE", "CLAU"}},
         ui::mrOk,
         {incorrecta, incorrecta},
         "PERE",
         4,
         7},
        {"three wrong",
         {{"PERE", "X"}, {"PERE", "Y"}, {"PERE", "Z"}},
         ui::mrCancel,
         {incorrecta, incorrecta, incorrecta},
         "ADM01",
         0,
         1},
        {"an unknown name counts as an attempt",
         {{"NINGU", "CLAU"}, {"PERE", "X"}, {"PERE", "CLAU"}},
         ui::mrOk,
         {noExisteix, incorrecta},
         "PERE",
         4,
         7},
        {"three unknown names",
         {{"A", ""}, {"B", ""}, {"C", ""}},
         ui::mrCancel,
         {noExisteix, noExisteix, noExisteix},
         "ADM01",
         0,
         1},
        {"the administrator of the installation", {{"ADM01", kAdminPassword}}, ui::mrOk, {}, "ADM01", 0, 1},
        {"cancelled", {}, ui::mrCancel, {}, "ADM01", 0, 1},
    };
    for (const Cas& c : casos) {
        SCOPED_TRACE(c.nom);
        ValorsInicials();
        G().Idioma = "C";
        G().DirPrograma = prog_ + "/";
        G().DirDbgen = Cami(G().DirPrograma, "DBGEN");
        IntentsEntrada = 0;
        ui::ScopedMessageResponder respostes;
        EXPECT_EQ(entra(c.intents), c.resultat);
        QStringList vistos;
        for (const auto& r : respostes.requests())
            vistos << r.text;
        EXPECT_EQ(vistos, c.missatges);
        EXPECT_EQ(G().UsuariActual.str(), c.usuari);
        EXPECT_EQ(G().NivellUsuari, c.nivell);
        EXPECT_EQ(G().IdUsuari, c.id);
        if (c.resultat == ui::mrOk) {
            EXPECT_EQ(camp(c.usuari, "CACTIU"), "S");
        }
    }
}

TEST_F(Login, PasswordsOffTakeAnyExistingNameAndKeepTheStartUser) {
    afegeix({"PERE", "", 4, 7}, HashContrasenya("CLAU"));
    G().DemanaContrasenya = false;
    ui::ScopedMessageResponder respostes;
    QuanObert<TPasswordDlg>([](TPasswordDlg& d) {
        EXPECT_FALSE(d.EdPass->isVisible());
        escriu(d.EdUser, "PERE");
        d.OKBtn->Click();
    });
    TPasswordDlg dlg;
    EXPECT_EQ(dlg.ShowModal(), ui::mrOk);
    EXPECT_TRUE(respostes.empty());
    EXPECT_EQ(G().UsuariActual.str(), "ADM01");
    EXPECT_EQ(G().NivellUsuari, 0);
    EXPECT_EQ(G().IdUsuari, 1);
    EXPECT_EQ(camp("PERE", "CACTIU"), "S");
}

TEST_F(Login, APlainPasswordOfOlderDataLogsInAndIsReplacedByItsHash) {
    afegeix({"VELL", "", 2, 3}, "ANTIGA");
    ui::ScopedMessageResponder respostes;
    EXPECT_EQ(entra({{"VELL", "ANTIGA"}}), ui::mrOk);
    const QString guardada = camp("VELL", "CPASS");
    EXPECT_TRUE(EsHashContrasenya(guardada)) << guardada.toStdString();
    EXPECT_NE(guardada, "ANTIGA");
    EXPECT_TRUE(VerificaContrasenya("ANTIGA", guardada));
    EXPECT_FALSE(VerificaContrasenya("ALTRA", guardada));
    // The hash logs in as the plain value did.
    IntentsEntrada = 0;
    EXPECT_EQ(entra({{"VELL", "ANTIGA"}}), ui::mrOk);
}

// Users table of older data: CPASS of 10 characters, too narrow for a hash.
void creaTaulaEstreta() {
    const QString dbgen = G().DirDbgen;
    for (const char* f : {"ZAX.DLL", "ZAX.DLX"})
        QFile::remove(Cami(dbgen, f));
    dbf::Table::createTable(s(dbgen), "ZAX.DLL",
                            {{"CUSER", dbf::FieldType::Character, 10, 0},
                             {"CNOMUS", dbf::FieldType::Character, 45, 0},
                             {"CPASS", dbf::FieldType::Character, 10, 0},
                             {"NNIVELL", dbf::FieldType::Numeric, 1, 0},
                             {"NIDINTERN", dbf::FieldType::Float, 5, 0},
                             {"CUSERMOD", dbf::FieldType::Character, 10, 0},
                             {"DCANVI", dbf::FieldType::Date, 8, 0},
                             {"HCANVI", dbf::FieldType::Character, 8, 0},
                             {"CACTIU", dbf::FieldType::Character, 1, 0}});
}

TEST_F(Login, ATableWithTheOldNarrowPasswordColumnStillLogsIn) {
    creaTaulaEstreta();
    afegeix({"VELL", "", 0, 2}, "ANTIGA");
    ui::ScopedMessageResponder respostes;
    EXPECT_EQ(entra({{"VELL", "ANTIGA"}}), ui::mrOk);
    EXPECT_TRUE(respostes.empty());
    EXPECT_EQ(camp("VELL", "CPASS"), "ANTIGA");
    EXPECT_EQ(camp("VELL", "CACTIU"), "S");
}

TEST_F(Login, TheNarrowPasswordColumnRefusesChangesUntilTheTableIsWidened) {
    creaTaulaEstreta();
    afegeix({"VELL", "", 0, 2}, "ANTIGA");
    afegeix({"ALTRE", "", 9, 3}, "ALTRA");
    G().UsuariActual = "VELL";
    auto canvia = [] {
        ui::ScopedMessageResponder respostes;
        QuanObert<TPasswordDlg>([](TPasswordDlg& d) {
            escriu(d.EdPass, "ANTIGA");
            escriu(d.EdNouPas, "NOVA");
            escriu(d.EdVerifi, "NOVA");
            d.OKBtn->Click();
            if (d.ModalResult() == ui::mrNone) d.CancelBtn->Click();
        });
        TPasswordDlg dlg;
        dlg.Tag = 1;
        dlg.ShowModal();
        return respostes.empty() ? QString() : respostes.last().text;
    };
    // Refused with a message of its own, not the engine's "does not fit", and nothing changed.
    EXPECT_EQ(canvia(), TextTaulaUsuarisAntiga());
    EXPECT_EQ(camp("VELL", "CPASS"), "ANTIGA");

    {
        // Another station holding the table: nothing is touched.
        dbf::Table altra;
        altra.open(s(G().DirDbgen), "ZAX.DLL");
        EXPECT_THROW(ActualitzaTaulaUsuaris(G().DirDbgen), dbf::LockError);
    }
    EXPECT_TRUE(ActualitzaTaulaUsuaris(G().DirDbgen));
    EXPECT_FALSE(ActualitzaTaulaUsuaris(G().DirDbgen)); // once is enough
    {
        dbf::Table t;
        t.open(s(G().DirDbgen), "ZAX.DLL");
        EXPECT_GE(t.fields()[size_t(t.fieldIndex("CPASS"))].width, 127);
        EXPECT_EQ(t.recordCount(), 2);
        EXPECT_TRUE(QDir(G().DirDbgen)
                        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                        .filter(".obra-")
                        .isEmpty());
    }
    EXPECT_EQ(camp("ALTRE", "CPASS"), "ALTRA");
    EXPECT_EQ(camp("ALTRE", "NNIVELL"), "9");
    EXPECT_EQ(canvia(), "Contrasenya Canviada.");
    EXPECT_TRUE(VerificaContrasenya("NOVA", camp("VELL", "CPASS")));
}

TEST_F(Login, ChangingThePasswordStoresOnlyItsHash) {
    afegeix({"PERE", "", 4, 7}, "VELLA"); // a plain value: the change must hash the new one
    G().UsuariActual = "PERE";
    struct Cas {
        const char* nom;
        QString actual, nova, verificacio;
        int resultat;
        QString missatge;
        QString entra; // the password that logs in afterwards
    };
    const std::vector<Cas> casos = {
        {"wrong current password", "ALTRA", "NOVA", "NOVA", ui::mrCancel, "Contrasenya incorrecte", "VELLA"},
        {"empty new password", "VELLA", "", "", ui::mrCancel, "Nova contrasenya esta buida.", "VELLA"},
        {"verification differs", "VELLA", "NOVA", "NOVB", ui::mrCancel,
         "Contrasenya Nova i verificació no coincideixen", "VELLA"},
        {"changed", "VELLA", "nova", "nova", ui::mrOk, "Contrasenya Canviada.", "NOVA"},
    };
    for (const Cas& c : casos) {
        SCOPED_TRACE(c.nom);
        ui::ScopedMessageResponder respostes;
        QuanObert<TPasswordDlg>([&](TPasswordDlg& d) {
            EXPECT_EQ(d.EdUser->Text(), "PERE");
            EXPECT_FALSE(d.EdUser->isEnabled());
            escriu(d.EdPass, c.actual);
            escriu(d.EdNouPas, c.nova);
            escriu(d.EdVerifi, c.verificacio);
            d.OKBtn->Click();
            if (d.ModalResult() == ui::mrNone) d.CancelBtn->Click();
        });
        TPasswordDlg dlg;
        dlg.Tag = 1;
        EXPECT_EQ(dlg.ShowModal(), c.resultat);
        ASSERT_EQ(respostes.requests().size(), 1u);
        EXPECT_EQ(respostes.last().text, c.missatge);
        const QString guardada = camp("PERE", "CPASS");
        EXPECT_TRUE(VerificaContrasenya(c.entra, guardada));
        if (c.resultat == ui::mrOk) {
            EXPECT_TRUE(EsHashContrasenya(guardada));
            EXPECT_FALSE(guardada.contains("NOVA"));
        }
    }
    EXPECT_EQ(IntentsEntrada, 0); // changing a password is no login attempt
    EXPECT_EQ(G().UsuariActual.str(), "PERE");
}

TEST_F(Login, TheMenuCommandChangesTheCurrentUsersPassword) {
    G().UsuariActual = "ADM01";
    ui::ScopedMessageResponder respostes;
    QuanObert<TPasswordDlg>([](TPasswordDlg& d) {
        EXPECT_EQ(d.Tag, 1);
        escriu(d.EdPass, kAdminPassword);
        escriu(d.EdNouPas, "ALTRA");
        escriu(d.EdVerifi, "ALTRA");
        d.OKBtn->Click();
    });
    ExecutaOrdre("CanviarContrasenya1");
    ASSERT_FALSE(respostes.empty());
    EXPECT_EQ(respostes.last().text, "Contrasenya Canviada.");
    EXPECT_TRUE(VerificaContrasenya("ALTRA", camp("ADM01", "CPASS")));
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ui::Application app(argc, argv);
    return RUN_ALL_TESTS();
}

TEST_F(Login, EscClosesTheDialogsThatHaveACancelOrExitButton) {
    const QString empresa = prog_ + "/EMP/";
    QDir().mkpath(empresa);
    fixture::CreaTaula(s(empresa), "NUMERA.DBF");
    fixture::Afegeix(s(empresa), "NUMERA.DBF", {{"CTAULA", "FRES.DBF"}, {"CAUTO", "S"}, {"NULTIM", 10.0}});
    G().DirEmpresa = empresa;
    G().EmpresaActual = "EMP";
    struct Cas {
        const char* nom;
        std::function<std::unique_ptr<ui::Form>()> crea;
    };
    const Cas casos[] = {
        {"login", [] { return std::make_unique<TPasswordDlg>(); }},
        {"password change",
         [] {
             auto d = std::make_unique<TPasswordDlg>();
             d->Tag = 1;
             return d;
         }},
        {"preferences", [] { return std::make_unique<TFrmCFG>(); }},
        {"numbering", [] { return std::make_unique<TFrmNumera>(); }},
    };
    for (const char* idioma : {"C", "E"})
        for (const Cas& c : casos) {
            SCOPED_TRACE(std::string(c.nom) + " " + idioma);
            G().Idioma = idioma;
            ui::ScopedMessageResponder respostes(ui::mrNo);
            auto f = c.crea();
            bool visible = false;
            QuanObert<ui::Form>([&](ui::Form& w) {
                visible = w.isVisible();
                QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
                QTest::keyClick(focus, Qt::Key_Escape);
            });
            EXPECT_EQ(f->ShowModal(), ui::mrCancel);
            EXPECT_TRUE(visible);
            EXPECT_FALSE(f->isVisible());
            EXPECT_TRUE(respostes.requests().empty());
        }
}
