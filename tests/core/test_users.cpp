// The users list and the user record form, driven through their buttons and edits with the message
// boxes answered by a responder.
#include "core/camins.h"
#include "core/contrasenya.h"
#include "core/duser.h"
#include "core/empreses.h"
#include "core/globals.h"
#include "core/muser.h"
#include "core/ordres.h"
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

// One row of the users table. The tests fill it with braces, so the order of the members matters:
// code, name, password, level and internal number. posaFiles writes these five columns and files
// reads the same five back.
struct Fila {
    QString usuari, nom, cpass;
    int nivell;
    double id;
};

// Each test works on its own copy of the program tree, so the rows it writes or deletes do not
// reach the model or the other tests. The globals are assigned after ValorsInicials so that these
// values are the ones that stand, and DirPrograma comes before DirDbgen, which is built from it.
class Users : public ::testing::Test {
protected:
    void SetUp() override {
        prog_ = tmp_.path() + "/prog";
        copiaArbre(model(), prog_);
        ValorsInicials();
        G().Idioma = "C";
        G().DirPrograma = prog_ + "/";
        G().DirDbgen = Cami(G().DirPrograma, "DBGEN");
        RegistraOrdresEmpreses();
    }

    // Replaces every row of the users table.
    static void posaFiles(const std::vector<Fila>& files) {
        dbf::Table t;
        t.open(s(G().DirDbgen), "ZAX.DLL", dbf::OpenMode::Exclusive);
        t.emptyTable();
        for (const Fila& f : files) {
            t.append();
            t.setValue("CUSER", s(f.usuari));
            t.setValue("CNOMUS", s(f.nom));
            t.setValue("CPASS", s(f.cpass));
            t.setValue("NNIVELL", f.nivell);
            t.setValue("NIDINTERN", f.id);
            t.post();
        }
    }
    // Opens the table anew on each call, so the tests compare what was really stored and not what
    // a form still holds in its edits.
    static std::vector<Fila> files() {
        std::vector<Fila> out;
        dbf::Table t;
        t.open(s(G().DirDbgen), "ZAX.DLL");
        for (t.first(); !t.eof(); t.next())
            out.push_back({q(t.asString("CUSER")), q(t.asString("CNOMUS")), q(t.asString("CPASS")),
                           int(t.asInteger("NNIVELL")), t.asFloat("NIDINTERN")});
        return out;
    }
    // The result points into the vector that was passed, so it is valid only while that vector
    // lives; it is null when no code matches exactly, capitals included.
    static const Fila* fila(const std::vector<Fila>& fs, const QString& usuari) {
        for (const Fila& f : fs)
            if (f.usuari == usuari) return &f;
        return nullptr;
    }

    // Opens the list through its menu command and runs `f` on it; the list is closed afterwards.
    static void ambLlista(std::function<void(TFrmMUser&)> f) {
        // The callback is set before the command that opens the list. Callers read the table as
        // soon as ambLlista returns, so they count on f having run by then.
        QuanObert<TFrmMUser>([f](TFrmMUser& l) {
            f(l);
            l.bbn_sortir->Click();
        });
        ExecutaOrdre("Usuaris1");
    }

    QTemporaryDir tmp_;
    QString prog_;
};

TEST_F(Users, AddingGivesTheNextInternalNumberAndStoresOnlyTheHash) {
    struct Cas {
        const char* nom;
        std::vector<Fila> abans;
        double id;
    };
    // The new number is the highest one plus 1: with 1, 7 and 2 it is 8. Number 7 sits in the
    // middle row on purpose, since the last row plus 1 would give 3 and a count of the rows plus 1
    // would give 4. With no rows the numbering starts at 0.
    const std::vector<Cas> casos = {
        {"numbers 1, 2 and 7", {{"A", "A", "", 0, 1}, {"B", "B", "", 9, 7}, {"C", "C", "", 9, 2}}, 8},
        {"empty table", {}, 0},
    };
    for (const Cas& c : casos) {
        SCOPED_TRACE(c.nom);
        posaFiles(c.abans);
        ui::ScopedMessageResponder respostes;
        ambLlista([](TFrmMUser& l) {
            QuanObert<TFrmDUser>([](TFrmDUser& d) {
                EXPECT_EQ(d.Caption(), "Afegir Usuari");
                // The name typed last still enables the save.
                escriu(d.EditCNOMUS, "joan riera");
                escriu(d.EditCPASS, "clau1");
                escriu(d.EditNNIVELL, "3");
                // Name, password and level are filled, but the save waits for the user code as
                // well.
                EXPECT_FALSE(d.bbn_gravar->isEnabled());
                escriu(d.EditCUSER, "joan");
                EXPECT_TRUE(d.bbn_gravar->isEnabled());
                d.bbn_gravar->Click();
                // The form stays for the next user, with the save disabled again.
                EXPECT_EQ(d.TM.State(), ui::DataSetState::dsInsert);
                EXPECT_FALSE(d.bbn_gravar->isEnabled());
                EXPECT_TRUE(d.EditCPASS->Text().isEmpty());
                d.bbn_Sortir->Click();
            });
            l.bbn_Afegir->Click();
            EXPECT_TRUE(l.bbn_Esborrar->isEnabled());
        });
        EXPECT_TRUE(respostes.empty());
        const auto fs = files();
        ASSERT_EQ(fs.size(), c.abans.size() + 1);
        // What was typed in lower case is expected in capitals: joan is found as JOAN, and the
        // password clau1 is checked below as CLAU1.
        const Fila* nou = fila(fs, "JOAN");
        ASSERT_TRUE(nou);
        EXPECT_EQ(nou->nom, "JOAN RIERA");
        EXPECT_EQ(nou->nivell, 3);
        EXPECT_EQ(nou->id, c.id);
        EXPECT_TRUE(EsHashContrasenya(nou->cpass));
        EXPECT_TRUE(VerificaContrasenya("CLAU1", nou->cpass));
    }
}

TEST_F(Users, AnExistingNameIsRefusedAndNothingIsSaved) {
    posaFiles({{"PERE", "PERE PUIG", "X", 9, 4}});
    ui::ScopedMessageResponder respostes;
    ambLlista([](TFrmMUser& l) {
        QuanObert<TFrmDUser>([](TFrmDUser& d) {
            escriu(d.EditCUSER, "PERE");
            escriu(d.EditCNOMUS, "UN ALTRE");
            escriu(d.EditCPASS, "Y");
            d.bbn_gravar->Click();
            // A widget has the focus only while its window is active, so the check is let through
            // where the platform did not activate the form.
            EXPECT_TRUE(d.EditCUSER->hasFocus() || !d.isActiveWindow());
            // The typed row is still there to be corrected; leaving drops it.
            EXPECT_EQ(d.TM.State(), ui::DataSetState::dsInsert);
            d.TM.Cancel();
            d.bbn_Sortir->Click();
        });
        l.bbn_Afegir->Click();
    });
    // Just one message is shown, and the name in it comes from the stored row that owns the code,
    // not from the UN ALTRE typed in the form.
    ASSERT_EQ(respostes.requests().size(), 1u);
    EXPECT_EQ(respostes.last().text, "El codi PERE ja existeix. Correspon a PERE PUIG.");
    ASSERT_EQ(files().size(), 1u);
    EXPECT_EQ(files()[0].nom, "PERE PUIG");
}

TEST_F(Users, ModifyingKeepsTheHashUnlessAPasswordIsTyped) {
    const QString hash = HashContrasenya("VELLA");
    struct Cas {
        const char* nom;
        QString contrasenya; // typed in the form ("" types none)
        QString valida;      // the password the stored value takes afterwards
    };
    for (const Cas& c : {Cas{"no password typed", "", "VELLA"}, Cas{"a new one typed", "nova", "NOVA"}}) {
        SCOPED_TRACE(c.nom);
        posaFiles({{"PERE", "PERE PUIG", hash, 9, 4}});
        ui::ScopedMessageResponder respostes;
        ambLlista([&](TFrmMUser& l) {
            QuanObert<TFrmDUser>([&](TFrmDUser& d) {
                EXPECT_TRUE(d.EditCUSER->isReadOnly());
                // The level changes in both cases, so there is something to save even when no
                // password is typed.
                escriu(d.EditNNIVELL, "1");
                if (!c.contrasenya.isEmpty()) escriu(d.EditCPASS, c.contrasenya);
                d.bbn_gravar->Click();
            });
            l.bbn_Modificar->Click();
        });
        EXPECT_TRUE(respostes.empty());
        const auto fs = files();
        ASSERT_EQ(fs.size(), 1u);
        EXPECT_EQ(fs[0].nivell, 1);
        // Besides the new password, this catches a stored hash being hashed again on saving: the
        // result would still look like a hash, but VELLA would no longer match it.
        EXPECT_TRUE(VerificaContrasenya(c.valida, fs[0].cpass));
        EXPECT_TRUE(EsHashContrasenya(fs[0].cpass));
    }
}

TEST_F(Users, AFailedLevelCheckStopsMovingOnlyUntilTheLevelIsRight) {
    posaFiles({{"A", "PRIMER", "", 9, 1}, {"B", "SEGON", "", 9, 2}});
    // Yes is the standing answer for the boxes of this test, so nothing has to be queued before
    // each click.
    ui::ScopedMessageResponder respostes(ui::mrYes);
    ambLlista([](TFrmMUser& l) {
        // Starts from B, the last row, so that there is a previous one to move to.
        l.TG.Last();
        QuanObert<TFrmDUser>([](TFrmDUser& d) {
            EXPECT_EQ(d.TM.FieldByName("CUSER").AsString(), "B");
            // A lone minus sign is not a level from 0 to 9, so the move is refused and the form
            // stays on B.
            escriu(d.EditNNIVELL, "-");
            d.bbn_Anterior->Click();
            EXPECT_FALSE(d.ContinuaNavegant);
            EXPECT_EQ(d.TM.FieldByName("CUSER").AsString(), "B");
            // The second try shows that the refusal does not stick: with a valid level
            // ContinuaNavegant is true again and the same button reaches A.
            escriu(d.EditNNIVELL, "5");
            d.bbn_Anterior->Click(); // asks to save: answered Yes
            EXPECT_TRUE(d.ContinuaNavegant);
            EXPECT_EQ(d.TM.FieldByName("CUSER").AsString(), "A");
            d.bbn_Sortir->Click();
        });
        l.bbn_Modificar->Click();
    });
    QStringList textos;
    for (const auto& r : respostes.requests())
        textos << r.text;
    // The order matters, and so does the length: the refused move shows only the level message,
    // and the question about saving comes once the level is valid.
    EXPECT_EQ(textos, QStringList({"Nivell ha d'estar entre 0 i 9", "Gravar les modificacions?"}));
    // The level went to B, the row being left, although the form ended on A.
    EXPECT_EQ(fila(files(), "B")->nivell, 5);
}

TEST_F(Users, DeletingTheLastUserDisablesTheButtonsThatNeedOne) {
    posaFiles({{"A", "PRIMER", "", 9, 1}, {"B", "SEGON", "", 9, 2}});
    struct Cas {
        int resposta;
        size_t queden;
        bool actius;
    };
    ui::ScopedMessageResponder respostes;
    ambLlista([&](TFrmMUser& l) {
        // The three cases run in turn on the same open list, so each starts from the rows the one
        // before left: No keeps 2, the first Yes leaves 1 and the second leaves 0. Only then do
        // the three buttons go off.
        for (const Cas& c : {Cas{ui::mrNo, 2, true}, Cas{ui::mrYes, 1, true}, Cas{ui::mrYes, 0, false}}) {
            // The answer is queued before the click because the question is asked while the click
            // is being handled.
            respostes.queue(c.resposta);
            l.bbn_Esborrar->Click();
            EXPECT_EQ(files().size(), c.queden);
            EXPECT_EQ(l.bbn_Esborrar->isEnabled(), c.actius);
            EXPECT_EQ(l.bbn_Modificar->isEnabled(), c.actius);
            EXPECT_EQ(l.bbn_Consultar->isEnabled(), c.actius);
        }
    });
    ASSERT_EQ(respostes.requests().size(), 3u);
    // The question names the user by CNOMUS, PRIMER, and not by the code A.
    EXPECT_EQ(respostes.requests()[0].text, "Esborrar el registre corresponent a PRIMER");
}

TEST_F(Users, ConsultingNeitherSavesNorEdits) {
    posaFiles({{"A", "PRIMER", "", 9, 1}});
    ui::ScopedMessageResponder respostes;
    ambLlista([](TFrmMUser& l) {
        QuanObert<TFrmDUser>([](TFrmDUser& d) {
            EXPECT_EQ(d.Caption(), "Consultar Usuari");
            EXPECT_FALSE(d.bbn_gravar->isEnabled());
            // The text is put in the edit, but the dataset must stay in browse state and the save
            // disabled, so the stored name is still PRIMER at the end.
            escriu(d.EditCNOMUS, "ALTRE");
            EXPECT_EQ(d.TM.State(), ui::DataSetState::dsBrowse);
            EXPECT_FALSE(d.bbn_gravar->isEnabled());
            d.bbn_Sortir->Click();
        });
        l.bbn_Consultar->Click();
    });
    EXPECT_EQ(files()[0].nom, "PRIMER");
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Qt widgets need an application object before the first of them is made, so one is created
    // here for the whole run. Google Test goes first and takes its own options out of argc and
    // argv before the application sees them.
    ui::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
