// The list-form pattern on its own, as the other master files use it: a date order that seeks when
// the search box is left, and the delete guard's look-ups across the companies sharing the files.
#include "fixture.h"

#include "masterfiles/pattern.h"
#include "ui/messages.h"

using namespace masterfiles;
using namespace mftest;

namespace {

// A list of the warehouse entries by date or by article, with a guard over the client files.
class TFrmMProva : public TFrmMBase {
public:
    // FormCreate is called from this constructor and not from a base one, because only here do
    // virtual calls reach the overrides below that give the directory, the table and the orders.
    TFrmMProva() {
        setCaption("Prova");
        GridTG->setColumns({"DATAL", "CCODIART", "CDESCRI"});
        FormCreate();
        CampNomLlista = "CDESCRI";
    }
    using TFrmMBase::CodiUsat;

protected:
    QString DirectoriTaula() const override { return core::G().DirEmpresa; }
    QString NomTaula() const override { return "MAGAT.DBF"; }
    // Each order gives its Catalan and Spanish names, the field, the index tag, the kind and the
    // search length. Kind "D" seeks when the box is left and "C" at each key; the 10 fits a date
    // such as 15/02/2024.
    std::vector<Ordre> Ordres() const override {
        return {{"Data", "Fecha", "DATAL", "DATAL", "D", 10},
                {"Codi Article", "Código Artículo", "CCODIART", "CODIART", "C", 7}};
    }
    // A plain form is enough, since no test here opens an entry.
    std::unique_ptr<ui::Form> CreaFitxa() override { return std::make_unique<ui::Form>(); }
};

class Pattern : public Companies {
protected:
    std::unique_ptr<TFrmMProva> showList() {
        auto l = std::make_unique<TFrmMProva>();
        l->show();
        l->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(l.get()));
        return l;
    }
    // The article code also serves as the text, so one short name identifies the entry.
    void entry(dbf::Date d, const char* article) {
        append(dir("A01"), "MAGAT.DBF",
               {{"DATAL", d}, {"CCODIART", article}, {"QUANT", 1.0}, {"CDESCRI", article}});
    }
    static QString shown(TFrmMProva& l) { return l.TG.FieldByName("CCODIART").AsString(); }
};

TEST_F(Pattern, ADateOrderSeeksWhenTheSearchBoxIsLeft) {
    entry({2024, 1, 10}, "GEN");
    entry({2024, 3, 1}, "MAR");
    entry({2024, 6, 30}, "JUN");
    auto l = showList();
    EXPECT_EQ(l->Caption(), "Prova"); // no company in the caption
    struct Case {
        const char* name;
        const char* typed;
        const char* expected;
        int messages;
    };
    // 15 February lies between 10 January and 1 March, so the list goes to "MAR". "31/02/2024" has
    // the shape of a date but is none, which brings one message and no move; a blank box brings
    // neither.
    const Case cases[] = {
        {"a date between two entries goes to the later", "15/02/2024", "MAR", 0},
        {"an exact date goes to its entry", "30/06/2024", "JUN", 0},
        {"a text that is no date leaves the list where it was", "31/02/2024", "GEN", 1},
        {"a blank box goes nowhere", "", "GEN", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts on the earliest entry, so a list that did not move still shows "GEN".
        l->TG.First();
        ui::ScopedMessageResponder answers;
        l->edBuscar->setText("");
        type(l->edBuscar, c.typed);
        EXPECT_EQ(shown(*l), "GEN"); // typing a date does not move
        // Leaving the box is what starts the seek, so the result can be checked only after this.
        focus(l->GridTG);
        EXPECT_EQ(shown(*l), c.expected);
        EXPECT_EQ(int(answers.requests().size()), c.messages);
        EXPECT_EQ(l->TG.State(), ui::DataSetState::dsBrowse);
    }
}

TEST_F(Pattern, ATextOrderSeeksWhileTyping) {
    entry({2024, 1, 10}, "B10");
    entry({2024, 3, 1}, "A20");
    auto l = showList();
    l->rgrOrdre->setItemIndex(1);
    // The result is checked with the focus still in the box, so the seek must have come from the
    // key itself.
    type(l->edBuscar, "b");
    EXPECT_EQ(shown(*l), "B10");
    EXPECT_EQ(l->edBuscar->Text(), "B");
}

TEST_F(Pattern, TheGuardLooksCompanyByCompanyAndStopsAtTheFirstUse) {
    append(dir("A01"), "PLAN.DBF", {{"NNUMFRA", 2.0}, {"CNOMCLI", "PUIG"}});
    append(dir("B02"), "FRES.DBF", {{"NNUMFRA", 40.0}, {"CNOMCLI", "PUIG"}});
    append(dir("B02"), "FRES.DBF", {{"NNUMFRA", 41.0}, {"CNOMCLI", "SOLER"}});
    // The look-ups run in this order. The searched field is given without its first letter, NOMCLI
    // for CNOMCLI, while the number field is given in full; the third value is the name the
    // message shows.
    const std::vector<Prova> proves = {{"FRES.DBF", "NOMCLI", "FACTURES", "NNUMFRA"},
                                       {"PLAN.DBF", "NOMCLI", "PLANTILLES", "NNUMFRA"}};
    struct Case {
        const char* name;
        const char* key;
        const char* sharers;
        bool used;
        const char* message;
    };
    // PUIG is in the templates of A01 (2) and the invoices of B02 (40). Quoting 2 proves that the
    // guard finishes one company before the next; going table by table it would have met 40 first.
    // With "C" it goes on to B02, with "" it stays in A01, so SOLER is found only with the former.
    const Case cases[] = {
        {"every look-up of the owner comes before the sharers", "PUIG", "C", true,
         "Hi ha registres a PLANTILLES (Codi: 2) de l'empresa: A01\namb aquesta clau."},
        {"a use in a sharing company only", "SOLER", "C", true,
         "Hi ha registres a FACTURES (Codi: 41) de l'empresa: B02\namb aquesta clau."},
        {"the owner alone does not look at the sharers", "SOLER", "", false, ""},
        {"a key used nowhere", "ROCA", "C", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::ScopedMessageResponder answers;
        EXPECT_EQ(TFrmMProva::CodiUsat(c.key, "A01", c.sharers, proves), c.used);
        if (c.used) {
            // Exactly one message, even for PUIG with its two uses: the search ends at the first.
            ASSERT_EQ(answers.requests().size(), 1u);
            EXPECT_EQ(answers.last().text, c.message);
        } else {
            EXPECT_TRUE(answers.empty());
        }
    }
}

} // namespace
