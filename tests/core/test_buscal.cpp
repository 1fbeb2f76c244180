// The fragment search: clients by a fragment of their address and articles by a fragment of their name,
// with texts that would change a statement pasted together (quotes, comment marks) staying data.
#include "core_fixture.h"

#include "core/busca.h"
#include "core/buscal.h"
#include "core/globals.h"
#include "ui/application.h"
#include "ui/exceptions.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace core;

namespace {

struct Fragment : ::testing::Test {
    QTemporaryDir dir;
    std::vector<QString> errors;
    ui::ExceptionHandler previous;

    void SetUp() override {
        ValorsInicials();
        G().Idioma = "C";
        ASSERT_TRUE(dir.isValid());
        const std::string d = dir.path().toStdString();
        fixture::CreaTaula(d, "CLIENTS.DBF");
        fixture::CreaTaula(d, "ARTIC.DBF");
        const std::pair<int, const char*> adreces[] = {
            {1, "C/ ROSSELLO 5"}, {2, "AV. DIAGONAL 10"}, {3, "PL. ROSES 3"},       {4, "c/ rosa 1"},
            {5, "C/ D'AMUNT 2"},  {6, "PG. O'BRIEN 4"},   {7, "C/ MAJOR 1 -- ESQ"},
        };
        for (const auto& [codi, adreca] : adreces)
            fixture::Afegeix(d, "CLIENTS.DBF", {{"NCODICL", codi}, {"CNOM", "CLIENT"}, {"CADRECA", adreca}});
        const std::pair<const char*, const char*> articles[] = {
            {"A1", "CARGOL 4MM"},
            {"A2", "CARGOL 6MM"},
            {"B1", "FEMELLA"},
            {"C1", "TUB 1/2\""},
        };
        for (const auto& [codi, nom] : articles)
            fixture::Afegeix(d, "ARTIC.DBF", {{"CCODIART", codi}, {"CNOMART", nom}});
        G().EmpresaActual = "ABC";
        G().DirEmpresa = G().DirClients = G().DirArticles = dir.path();
        previous = ui::SetApplicationExceptionHandler(
            [this](const std::exception& e) { errors.push_back(QString::fromUtf8(e.what())); });
    }
    void TearDown() override { ui::SetApplicationExceptionHandler(previous); }

    std::unique_ptr<TFrmBuscaL> show(int tag, const QString& camp) {
        auto f = std::make_unique<TFrmBuscaL>();
        f->Tag = tag;
        f->CampResultat = camp;
        f->Show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        return f;
    }
    // The values of a column of the rows shown, in order.
    static QStringList column(TFrmBuscaL& f, int col) {
        QStringList out;
        auto* m = f.DBGrid1->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->data(m->index(r, col), Qt::DisplayRole).toString();
        out.sort();
        return out;
    }
    static void search(TFrmBuscaL& f, const QString& text) {
        f.EdBuscar->setText(text);
        f.BtnBuscar->Click();
    }
};

} // namespace

TEST_F(Fragment, ClientsByAFragmentOfTheirAddress) {
    struct Case {
        const char* name;
        QString fragment;
        QStringList codes;
    };
    const Case cases[] = {
        {"anywhere in the address, letter case counting", "ROS", {"1", "3"}},
        {"a quote stays part of the text", "D'A", {"5"}},
        {"a quote that would close a pasted literal", "' or '1'='1", {}},
        {"a comment mark", "1 --", {"7"}},
        {"a statement after a quote", "'; drop table clients; --", {}},
    };
    auto f = show(TipusCerca::Client, "NCODICL");
    EXPECT_EQ(f->Caption(), "Seleccioneu un client");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        search(*f, c.fragment);
        EXPECT_EQ(column(*f, 0), c.codes);
        EXPECT_TRUE(f->BtnSelec->isEnabled());
    }
    EXPECT_TRUE(errors.empty());
    // The table is still there and whole.
    search(*f, " ");
    EXPECT_EQ(f->DBGrid1->model()->rowCount(), 7);
}

TEST_F(Fragment, ArticlesByAFragmentOfTheirName) {
    auto f = show(TipusCerca::Article, "CCODIART");
    EXPECT_EQ(f->Caption(), "Seleccioneu un article");
    search(*f, "CARGOL");
    EXPECT_EQ(column(*f, 0), QStringList({"A1", "A2"}));
    EXPECT_EQ(f->DBGrid1->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              "Article - Servei");
    search(*f, "1/2\"");
    EXPECT_EQ(column(*f, 0), QStringList({"C1"}));
    // A change of the text empties the article list at once.
    f->EdBuscar->setText("TUB");
    EXPECT_EQ(f->DBGrid1->model()->rowCount(), 0);
    EXPECT_FALSE(f->BtnSelec->isEnabled());
}

TEST_F(Fragment, SelectingOnlyAfterASearch) {
    auto f = std::make_unique<TFrmBuscaL>();
    f->Tag = TipusCerca::Client;
    f->CampResultat = "NCODICL";
    f->ValorResultat = "stale";
    struct Seen {
        bool buscarBefore = true, selecBefore = true, stillOpen = false, buscarWithText = false;
    } seen;
    QTimer::singleShot(0, f.get(), [&] {
        seen.buscarBefore = f->BtnBuscar->isEnabled();
        seen.selecBefore = f->BtnSelec->isEnabled();
        // Before a search the double click does nothing.
        f->DBGrid1DblClick();
        QCoreApplication::processEvents();
        seen.stillOpen = f->isVisible();
        QTest::keyClicks(f->EdBuscar, "ROSES");
        seen.buscarWithText = f->BtnBuscar->isEnabled();
        QTest::keyClick(f->EdBuscar, Qt::Key_Return); // runs the search
        f->BtnSelec->Click();
    });
    EXPECT_EQ(f->ShowModal(), ui::mrOk);
    EXPECT_FALSE(seen.buscarBefore);
    EXPECT_FALSE(seen.selecBefore);
    EXPECT_TRUE(seen.stillOpen);
    EXPECT_TRUE(seen.buscarWithText);
    EXPECT_EQ(f->ValorResultat.str(), "3");
}

TEST_F(Fragment, SpanishCaptions) {
    G().Idioma = "E";
    EXPECT_EQ(show(TipusCerca::Client, "NCODICL")->Caption(), "Seleccione un cliente");
    EXPECT_EQ(show(TipusCerca::Article, "CCODIART")->Caption(), "Seleccione un artículo");
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ui::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
