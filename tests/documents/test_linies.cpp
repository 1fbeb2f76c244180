/*
 * Moves document lines between record structs, saved tables and temporary tables, and checks that
 * nothing changes on the way. Four small structs give each family's record, table names and
 * functions the same shape, so the typed tests run one body for all four. plena builds a filled
 * record, the family writes and reads it, and the compara overloads report the members that
 * differ. The untyped tests cover the day numbers used for dates, the forty-character description
 * and the range that picks one document's lines.
 */
#include "documents/linies.h"
#include "documents_fixture.h"
#include "ui/table.h"

#include <QString>

#include <string>

using fixture::Afegeix;

namespace {

using documents::DataDeDies;
using documents::DiesDeData;

// Filled records with every member away from its default, and the comparison of two records.
documents::LiniaFactura plena(documents::LiniaFactura l) {
    l.NNUMA = 31;
    l.DATAL = DiesDeData({2024, 2, 29});
    l.NCODICL = 1234567;
    l.NNUMFRA = -3;
    l.NNUMLIN = 9990;
    // The amount agrees with quantity and price, -2.5 x 1.12 = -2.8, and being negative it also
    // checks the sign.
    l.QUANT = -2.5;
    l.CCODIART = "ART0001";
    l.CODIG = 12345;
    l.CDESCRI = "Cafè amb llet";
    l.NPREU = 1.12;
    l.LDTE = true;
    l.NTIPIVA = 16;
    l.NIMPORT = -2.8;
    l.TIPMOV = "";
    return l;
}
documents::LiniaAlbara plena(documents::LiniaAlbara l) {
    const documents::LiniaFactura f = plena(documents::LiniaFactura{});
    l.NNUMA = f.NNUMA, l.DATAL = f.DATAL, l.NCODICL = f.NCODICL, l.NNUMFRA = 0, l.NNUMLIN = f.NNUMLIN;
    l.QUANT = f.QUANT, l.CCODIART = f.CCODIART, l.CODIG = f.CODIG, l.CDESCRI = f.CDESCRI, l.NPREU = f.NPREU;
    l.LDTE = true, l.NTIPIVA = 4, l.NIMPORT = 99.999;
    return l;
}
documents::LiniaPlantilla plena(documents::LiniaPlantilla l) {
    l.NNUMFRA = 7, l.NNUMLIN = 20, l.QUANT = 3, l.CCODIART = "X", l.CODIG = 2, l.CDESCRI = "Quota mensual";
    l.NPREU = 30, l.LDTE = true, l.NTIPIVA = 21, l.NIMPORT = 90;
    return l;
}
documents::LiniaCompra plena(documents::LiniaCompra l) {
    const documents::LiniaFactura f = plena(documents::LiniaFactura{});
    l.NNUMA = f.NNUMA, l.DATAL = f.DATAL, l.NCODICL = 77, l.NNUMFRA = 5, l.NNUMLIN = 10, l.QUANT = 12;
    l.CCODIART = f.CCODIART, l.CODIG = f.CODIG, l.CDESCRI = f.CDESCRI, l.NPREU = 0.333, l.LDTE = false;
    l.NTIPIVA = 7, l.NIMPORT = 3.996, l.DCADUC = DiesDeData({2100, 3, 1});
    return l;
}

// The member is pasted as text after (a). and (b)., so a call such as CCODIART.str() works as well
// as a plain name. The check is not fatal: all differing members of a record are reported, by
// name.
#define IGUALS(a, b, m) EXPECT_EQ((a).m, (b).m) << #m
// Lists its members itself because comparaComuns also reads NNUMA, DATAL and NCODICL, which plena
// does not fill for a template line.
void compara(const documents::LiniaPlantilla& a, const documents::LiniaPlantilla& b) {
    IGUALS(a, b, NNUMFRA);
    IGUALS(a, b, NNUMLIN);
    IGUALS(a, b, QUANT);
    IGUALS(a, b, CCODIART.str());
    IGUALS(a, b, CODIG);
    IGUALS(a, b, CDESCRI.str());
    IGUALS(a, b, NPREU);
    IGUALS(a, b, LDTE);
    IGUALS(a, b, NTIPIVA);
    IGUALS(a, b, NIMPORT);
}
// Needs a record with all the members named below. A member added to the records goes unchecked by
// the round trip until it is listed here too.
template <class L> void comparaComuns(const L& a, const L& b) {
    IGUALS(a, b, NNUMA);
    IGUALS(a, b, DATAL);
    IGUALS(a, b, NCODICL);
    IGUALS(a, b, NNUMFRA);
    IGUALS(a, b, NNUMLIN);
    IGUALS(a, b, QUANT);
    IGUALS(a, b, CCODIART.str());
    IGUALS(a, b, CODIG);
    IGUALS(a, b, CDESCRI.str());
    IGUALS(a, b, NPREU);
    IGUALS(a, b, LDTE);
    IGUALS(a, b, NTIPIVA);
    IGUALS(a, b, NIMPORT);
}
void compara(const documents::LiniaAlbara& a, const documents::LiniaAlbara& b) {
    comparaComuns(a, b);
}
void compara(const documents::LiniaFactura& a, const documents::LiniaFactura& b) {
    comparaComuns(a, b);
    IGUALS(a, b, TIPMOV.str());
}
void compara(const documents::LiniaCompra& a, const documents::LiniaCompra& b) {
    comparaComuns(a, b);
    IGUALS(a, b, TIPMOV.str());
    IGUALS(a, b, DCADUC);
}

// The four families' operations, so that one round trip serves them all.
struct Factura {
    using L = documents::LiniaFactura;
    // The order matters to the tests: index 0 is the saved table under empresa, index 1 the
    // temporary one under dbgen.
    static constexpr const char* taules[] = {"FRESLIN.DBF", "TMPFLIN.DBF"};
    template <class T> static void escriu(T& t, const L& l) { documents::EscriuLinia(t, l); }
    template <class T> static void llegeix(const T& t, L& l) { documents::LlegeixLinia(t, l); }
    static void inicia(L& l) { documents::IniciaLinia(l); }
};
struct Albara {
    using L = documents::LiniaAlbara;
    static constexpr const char* taules[] = {"ALBALIN.DBF", "TMPLALB.DBF"};
    template <class T> static void escriu(T& t, const L& l) { documents::EscriuLiniaAlbara(t, l); }
    template <class T> static void llegeix(const T& t, L& l) { documents::LlegeixLiniaAlbara(t, l); }
    static void inicia(L& l) { documents::IniciaLiniaAlbara(l); }
};
struct Plantilla {
    using L = documents::LiniaPlantilla;
    static constexpr const char* taules[] = {"PLANLIN.DBF", "TMPPLALI.DBF"};
    template <class T> static void escriu(T& t, const L& l) { documents::EscriuLiniaPlantilla(t, l); }
    template <class T> static void llegeix(const T& t, L& l) { documents::LlegeixLiniaPlantilla(t, l); }
    static void inicia(L& l) { documents::IniciaLiniaPlantilla(l); }
};
struct Compra {
    using L = documents::LiniaCompra;
    static constexpr const char* taules[] = {"FRESLPRO.DBF", "TMPFLPRO.DBF"};
    template <class T> static void escriu(T& t, const L& l) { documents::EscriuLiniaCompra(t, l); }
    template <class T> static void llegeix(const T& t, L& l) { documents::LlegeixLiniaCompra(t, l); }
    static void inicia(L& l) { documents::IniciaLiniaCompra(l); }
};

// Typed tests derive from a class template, so inherited members such as empresa must be reached
// through this->.
template <class F> class Linies : public fixture::Documents {};
using Families = ::testing::Types<Factura, Albara, Plantilla, Compra>;
TYPED_TEST_SUITE(Linies, Families);

// Written into the saved table through the engine, read back through a data set over the temporary
// table after a copy the way the forms copy lines; every member survives both ways.
TYPED_TEST(Linies, RoundTripThroughTableAndDataSet) {
    using F = TypeParam;
    const typename F::L original = plena(typename F::L{});
    {
        // The inner scope ends this table's life before the copy starts, so the second desat reads
        // what was stored and not what this object still holds.
        dbf::Table desat;
        desat.open(this->empresa, F::taules[0]);
        desat.append();
        F::escriu(desat, original);
        desat.post();
    }
    dbf::Table desat;
    desat.open(this->empresa, F::taules[0]);
    ui::Table temporal;
    temporal.DatabaseName = QString::fromStdString(this->dbgen);
    temporal.TableName = F::taules[1];
    temporal.Open();
    typename F::L l;
    for (desat.first(); !desat.eof(); desat.next()) {
        F::llegeix(desat, l);
        temporal.Append();
        F::escriu(temporal, l);
        temporal.Post();
    }
    temporal.First();
    typename F::L llegida;
    F::llegeix(temporal, llegida);
    compara(llegida, original);
    // The record is full at this point, so a member that inicia forgot would differ from a fresh
    // record.
    F::inicia(llegida);
    compara(llegida, typename F::L{});
}

TYPED_TEST(Linies, NoDateLeavesTheFieldEmpty) {
    using F = TypeParam;
    typename F::L l = plena(typename F::L{});
    // The requires test drops the assignment for a family whose record has no such member. 0 is
    // the day number of an empty date.
    if constexpr (requires { l.DATAL; }) l.DATAL = 0;
    if constexpr (requires { l.DCADUC; }) l.DCADUC = 0;
    dbf::Table t;
    t.open(this->empresa, F::taules[0]);
    t.append();
    F::escriu(t, l);
    t.post();
    for (const char* camp : {"DATAL", "DCADUC"})
        if (t.fieldIndex(camp) >= 0) {
            EXPECT_TRUE(t.value(camp).isNull()) << camp;
        }
    // Starts full, so that if the reader skipped an empty date the old day number would remain and
    // the comparison would fail.
    typename F::L llegida = plena(typename F::L{});
    F::llegeix(t, llegida);
    compara(llegida, l);
}

TEST(DiesDeData, CountsDaysFromTheLastDayOf1899) {
    // Day 1 is 31 December 1899, so 1 January 1900 is 2, 1 February 33 and, after 28 days, 1 March
    // 61. The empty date maps to 0 and back.
    const struct {
        dbf::Date data;
        double dies;
    } casos[] = {
        {{}, 0}, {{1899, 12, 31}, 1}, {{1900, 3, 1}, 61}, {{2024, 2, 29}, 45351}, {{2100, 3, 1}, 73110}};
    for (const auto& c : casos) {
        EXPECT_EQ(DiesDeData(c.data), c.dies) << c.data.toDtos();
        EXPECT_EQ(DataDeDies(c.dies), c.data) << c.dies;
    }
}

class Descripcio : public fixture::Documents {};

TEST_F(Descripcio, CutAtFortyCharactersByTheRecord) {
    // Eight of the forty characters take two bytes in UTF-8, 48 bytes in all, so a limit counted
    // in UTF-8 bytes would cut this text.
    const QString quaranta = QString::fromUtf8("Àèíòú çafè amb llet i sucre moré 1234567");
    ASSERT_EQ(quaranta.size(), 40);
    const struct {
        QString escrit, llegit;
    } casos[] = {{quaranta, quaranta}, {quaranta + QString::fromUtf8("ÇÑ més"), quaranta}};
    for (const auto& c : casos) {
        documents::LiniaFactura l;
        l.CDESCRI = c.escrit;
        // The record itself cuts on assignment, before a table is involved; the check after the
        // round trip shows that nothing more is lost.
        EXPECT_EQ(l.CDESCRI.str(), c.llegit);
        dbf::Table t;
        t.open(dbgen, "TMPFLIN.DBF");
        t.append();
        documents::EscriuLinia(t, l);
        t.post();
        documents::LiniaFactura llegida;
        documents::LlegeixLinia(t, llegida);
        EXPECT_EQ(llegida.CDESCRI.str(), c.llegit);
    }
}

// A document's lines are its range of "FRALIN"; others' lines, including those of another user's
// new document, stay out.
TEST_F(Descripcio, RangeHoldsNineHundredNinetyNineLinesOfOneDocument) {
    core::G().IdUsuari = 2;
    // With user 2 the temporary number is -2, so the neighbours -1 and -3 added below sit on both
    // sides of it in key order.
    const double meu = documents::NumeroTemporal();
    EXPECT_EQ(meu, -2);
    {
        dbf::Table t;
        t.open(dbgen, "TMPFLIN.DBF");
        for (int n = 10; n <= 10000; n += 10) {
            t.append();
            t.setValue("NNUMFRA", meu);
            t.setValue("NNUMLIN", n);
            t.post();
        }
    }
    Afegeix(dbgen, "TMPFLIN.DBF", {{"NNUMFRA", -1}, {"NNUMLIN", 10}});
    Afegeix(dbgen, "TMPFLIN.DBF", {{"NNUMFRA", -3}, {"NNUMLIN", 10}});
    ui::Table lin;
    lin.DatabaseName = QString::fromStdString(dbgen);
    lin.TableName = "TMPFLIN.DBF";
    lin.Open();
    documents::RangLinies(lin, meu);
    long n = 0;
    documents::LiniaFactura l;
    for (lin.First(); !lin.Eof(); lin.Next()) {
        documents::LlegeixLinia(lin, l);
        ++n;
        EXPECT_EQ(l.NNUMFRA, meu);
        // n was raised first, so this demands 10, 20, 30 and so on: ascending order without gaps.
        EXPECT_EQ(l.NNUMLIN, 10 * n);
    }
    EXPECT_EQ(n, 999);
}

} // namespace
