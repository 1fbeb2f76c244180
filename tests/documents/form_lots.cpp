// The batch invoicing runs driven through their dialogs from the menu commands: invoices by
// template and by delivery notes, numbered, totalled, saved with their lines, the stock and the
// notes' marks; and what a run that stops or meets a row held elsewhere leaves behind.
#include "form_documents.h"

#include "core/ordres.h"
#include "documents/desa.h"
#include "documents/facturacio.h"
#include "documents/sfac.h"
#include "ui/messages.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

using namespace documents;
using namespace mftest;

namespace {

// Whether some open file holds the append lock of the company's saved invoice lines.
bool linesAppendLocked(const QString& company) {
    for (const auto& e : std::filesystem::directory_iterator(company.toStdString())) {
        if (QString::fromStdString(e.path().filename().string()).toUpper() != "FRESLIN.DBF") continue;
        const int fd = ::open(e.path().c_str(), O_RDWR);
        if (fd < 0) return false;
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = off_t(0xEFFFFFFFLL);
        fl.l_len = 1;
        const bool held = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
        ::close(fd);
        return held;
    }
    return false;
}

class Runs : public Companies {
protected:
    void SetUp() override {
        Companies::SetUp();
        const QString a = dir("A01");
        for (auto [tipus, iva, req] :
             {std::tuple{4, 16.0, 4.0}, {7, 7.0, 1.0}, {16, 4.0, 0.5}, {21, 21.0, 5.2}})
            append(a, "TIVA.DBF", {{"NTIPIVA", tipus}, {"XIVA", iva}, {"XREQ", req}});
        for (auto [code, name] : {std::pair{"A", "ARTICLE A"}, {"B", "ARTICLE B"}})
            append(a, "ARTIC.DBF", {{"CCODIART", code}, {"CNOMART", name}, {"NTIPIVA", 4}, {"LDTE", true}});
        append(a, "ARTIEM.DBF", {{"CCODIART", "A"}, {"NSTOCAC", 100.0}});
        append(a, "ARTIEM.DBF", {{"CCODIART", "B"}, {"NSTOCAC", 10.0}});
        numberingOf("S", 100);
        RegistraFacturacio();
    }

    void numberingOf(const char* cauto, double last) {
        dbf::Table t;
        t.open(dir("A01").toStdString(), "NUMERA.DBF");
        for (t.first(); !t.eof(); t.next())
            if (QString::fromStdString(t.asString("CTAULA")).trimmed() == "FRES.DBF") {
                t.edit();
                t.setValue("CAUTO", cauto);
                t.setValue("NULTIM", last);
                t.post();
                return;
            }
        FAIL() << "no numbering row for FRES.DBF";
    }
    double counter() {
        for (const Row& r : rows(dir("A01"), "NUMERA.DBF"))
            if (QString::fromStdString(r.at("CTAULA").toString()).trimmed() == "FRES.DBF")
                return r.at("NULTIM").toDouble();
        return -1;
    }
    double stock(const char* code) {
        for (const Row& r : rows(dir("A01"), "ARTIEM.DBF"))
            if (r.at("CCODIART").toString() == code) return r.at("NSTOCAC").toDouble();
        return -1;
    }
    // Template 5: two article lines and a text line; its own totals are stale on purpose.
    void template5(bool venCli, bool tarCli, bool dteCli) {
        const QString a = dir("A01");
        append(a, "PLAN.DBF",
               {{"NNUMFRA", 5.0},
                {"CNOMCLI", "QUOTA MENSUAL"},
                {"TIPFRA", "D"},
                {"NCODIVEN", 3.0},
                {"NTARIFA", 2},
                {"XDTE", 5.0},
                {"XDTEPP", 1.0},
                {"LREQ", true},
                {"CONCEPTE1", "MANTENIMENT"},
                {"NTOTAL", 999.0},
                {"LVENCLI", venCli},
                {"LTARCLI", tarCli},
                {"LDTECLI", dteCli}});
        auto line = [&](int n, double q, const char* art, double preu, int tipus, const char* descr) {
            append(a, "PLANLIN.DBF",
                   {{"NNUMFRA", 5.0},
                    {"NNUMLIN", n},
                    {"QUANT", q},
                    {"CCODIART", art},
                    {"NPREU", preu},
                    {"NIMPORT", q * preu},
                    {"NTIPIVA", tipus},
                    {"LDTE", true},
                    {"CDESCRI", descr}});
        };
        line(10, 2, "A", 10, 4, "ARTICLE A");
        line(20, 1, "B", 2.5, 7, "ARTICLE B");
        line(30, 0, "", 0, 0, "QUOTA DE GENER");
    }
    // Clients 11, 12 and 13 on template 5 (12 with its own salesperson, tariff, discounts,
    // surcharge and withholding), 14 on template 6.
    void templateClients() {
        addClient(11, "CLIENT ONZE");
        addClient(12, "DOTZE", "Persona", "JOAN",
                  {{"NNUMPLA", 5.0},
                   {"NCODIVEN", 2.0},
                   {"NTARIFA", 1.0},
                   {"XDTECL", 10.0},
                   {"XDTEPP", 3.0},
                   {"LREQ", false},
                   {"LIRPF", true},
                   {"CPOSTAL", "08500"}});
        addClient(13, "CLIENT TRETZE");
        addClient(14, "CLIENT CATORZE", "Entitat", "", {{"NNUMPLA", 6.0}});
        for (double c : {11.0, 13.0})
            setClient(c, "NNUMPLA", 5.0);
    }
    void setClient(double code, const char* field, dbf::Value v) {
        dbf::Table t;
        t.open(dir("A01").toStdString(), "CLIENTS.DBF");
        for (t.first(); !t.eof(); t.next())
            if (t.asFloat("NCODICL") == code) {
                t.edit();
                t.setValue(field, v);
                t.post();
            }
    }
    void note(double number, double client, dbf::Date date, std::vector<std::pair<double, int>> bases) {
        Row r{{"NNUMA", number}, {"NCODICL", client}, {"DATFRA", date}, {"NNUMFRA", 0.0}};
        for (size_t k = 0; k < 3; ++k) {
            const std::string n = std::to_string(k + 1);
            r["NBASE" + n] = k < bases.size() ? bases[k].first : 0.0;
            r["NTIPIVA" + n] = k < bases.size() ? bases[k].second : 0;
        }
        append(dir("A01"), "ALBA.DBF", r);
    }
    std::map<double, double> noteMarks() {
        std::map<double, double> m;
        for (const Row& r : rows(dir("A01"), "ALBA.DBF"))
            m[r.at("NNUMA").toDouble()] = r.at("NNUMFRA").toDouble();
        return m;
    }
    std::map<double, Row> invoices() {
        std::map<double, Row> m;
        for (const Row& r : rows(dir("A01"), "FRES.DBF"))
            m[r.at("NNUMFRA").toDouble()] = r;
        return m;
    }
    // The saved lines of an invoice as (line number, article, description, delivery note).
    std::vector<std::tuple<long long, std::string, std::string, double>> lines(double number) {
        std::vector<std::tuple<long long, std::string, std::string, double>> v;
        for (const Row& r : rows(dir("A01"), "FRESLIN.DBF"))
            if (r.at("NNUMFRA").toDouble() == number)
                v.emplace_back(r.at("NNUMLIN").toInt(), r.at("CCODIART").toString(),
                               r.at("CDESCRI").toString(), r.at("NNUMA").toDouble());
        std::sort(v.begin(), v.end());
        return v;
    }
    size_t temporaryLines() { return rows(core::G().DirDbgen, "TMPFLIN.DBF").size(); }

    // Runs a dialog from its menu command: the script fills it, then "Facturar" is pressed. Every
    // box is answered `answer` and its text kept.
    template <class T>
    QStringList run(const char* command, std::function<void(T&)> fill, int answer = ui::mrYes) {
        ui::ScopedMessageResponder answers(answer);
        bool shown = false;
        whenUp<T>([&](T& f) {
            shown = true;
            fill(f);
            QTest::mouseClick(f.bbnFacturar, Qt::LeftButton);
        });
        core::ExecutaOrdre(QString::fromLatin1(command));
        EXPECT_TRUE(shown);
        QStringList out;
        for (const ui::MessageRequest& r : answers.requests())
            out << r.text;
        return out;
    }
    QStringList runTemplate(const char* number, const char* date = "31/01/1999", int answer = ui::mrYes) {
        return run<TFrmSFacPlan>(
            "Facturacioplan1",
            [=](TFrmSFacPlan& f) {
                f.EdNNumPla->setText(QString::fromLatin1(number));
                f.EdDatfra->setText(QString::fromLatin1(date));
            },
            answer);
    }
    QStringList runNotes(const char* upTo, const char* date = "31/01/1999") {
        return run<TFrmSFacAlba>("Facturacioalba1", [=](TFrmSFacAlba& f) {
            f.EdDatfins->setText(QString::fromLatin1(upTo));
            f.EdDatfra->setText(QString::fromLatin1(date));
        });
    }
    // Clients 21 (notes 7 and 9 in January, 11 in February) and 22 (note 8).
    void januaryNotes() {
        addClient(21, "CLIENT VINT-I-U", "Entitat", "", {{"XDTECL", 4.0}, {"XDTEPP", 2.0}, {"NTARIFA", 3.0}});
        addClient(22, "CLIENT VINT-I-DOS");
        note(7, 21, {1999, 1, 10}, {{100, 4}});
        note(9, 21, {1999, 1, 20}, {{50, 7}});
        note(11, 21, {1999, 2, 5}, {{40, 4}});
        note(8, 22, {1999, 1, 15}, {{30, 4}});
    }
};

TEST_F(Runs, TemplateRunNumbersEachClientInOrderWithTheTemplatesLinesTotalsAndStock) {
    template5(false, false, false);
    templateClients();
    // A station holding the user's own temporary range keeps its lines: the run claims its own.
    Station other({QStringLiteral("claim"), core::G().DirDbgen, QStringLiteral("TMPFLIN.DBF"),
                   QStringLiteral("1"), QStringLiteral("2")});
    ASSERT_EQ(other.line(), "-1");

    const QStringList texts = runTemplate("5");

    EXPECT_EQ(texts.last(), QString::fromUtf8("Procés de facturació acabat."));
    EXPECT_TRUE(texts.first().startsWith(QString::fromUtf8("ATENCIÓ: Aquest procés creará")))
        << texts.first().toStdString();
    std::map<double, Row> fres = invoices();
    ASSERT_EQ(fres.size(), 3u);
    const std::map<double, double> clientOf{{101, 11}, {102, 12}, {103, 13}};
    for (auto [number, client] : clientOf) {
        const Row& h = fres.at(number);
        EXPECT_EQ(h.at("NCODICL").toDouble(), client);
        EXPECT_EQ(h.at("TIPFRA").toString(), "D");
        EXPECT_EQ(h.at("DATFRA").toDate().d, 31);
        EXPECT_EQ(h.at("CONCEPTE1").toString(), "MANTENIMENT");
        const auto ls = lines(number);
        ASSERT_EQ(ls.size(), 3u) << number;
        EXPECT_EQ(ls[0], std::make_tuple(10LL, std::string("A"), std::string("ARTICLE A"), 0.0));
        EXPECT_EQ(std::get<0>(ls[1]), 20);
        EXPECT_EQ(ls[2], std::make_tuple(30LL, std::string(), std::string("QUOTA DE GENER"), 0.0));
    }
    // Client 11 keeps the template's discounts (5 % and 1 %) but not its surcharge: 2 × 10 of type 4
    // and 2.5 of type 7, each × 0.95 × 0.99 (amounts as the fields store them, to 3 decimals).
    const Row& h = fres.at(101);
    EXPECT_FALSE(h.at("LREQ").toBool());
    EXPECT_DOUBLE_EQ(h.at("NBASE1").toDouble(), 18.81);
    EXPECT_NEAR(h.at("NIVA1").toDouble(), 3.0096, 5e-4);
    EXPECT_NEAR(h.at("NBASE2").toDouble(), 2.35125, 5e-4);
    EXPECT_NEAR(h.at("NTOTAL").toDouble(), 18.81 + 3.0096 + 2.35125 + 0.1645875, 1e-3);
    EXPECT_EQ(h.at("NREQ1").toDouble(), 0);
    // Without the client switches, client 12 takes only its name, surcharge and withholding.
    const Row& dotze = fres.at(102);
    EXPECT_EQ(dotze.at("CNOMCLI").toString(), "DOTZE, JOAN");
    EXPECT_EQ(dotze.at("CPOSTAL").toString(), "08500");
    EXPECT_EQ(dotze.at("NCODIVEN").toDouble(), 3);
    EXPECT_EQ(dotze.at("NTARIFA").toDouble(), 2);
    EXPECT_EQ(dotze.at("XDTE").toDouble(), 5);
    EXPECT_EQ(dotze.at("XDTEPP").toDouble(), 1);
    EXPECT_FALSE(dotze.at("LREQ").toBool());
    EXPECT_EQ(dotze.at("XIRPF").toDouble(), 20);
    EXPECT_GT(dotze.at("NIRPF").toDouble(), 0);
    EXPECT_EQ(counter(), 103);
    EXPECT_EQ(stock("A"), 94);
    EXPECT_EQ(stock("B"), 7);
    // Only the other station's lines are left in the temporary table.
    EXPECT_EQ(temporaryLines(), 2u);
}

TEST_F(Runs, TemplateClientSwitchesTakeSalespersonTariffAndDiscountsFromTheClient) {
    template5(true, true, true);
    templateClients();
    runTemplate("5");
    const Row h = invoices().at(102);
    EXPECT_EQ(h.at("NCODIVEN").toDouble(), 2);
    EXPECT_EQ(h.at("NTARIFA").toDouble(), 1);
    EXPECT_EQ(h.at("XDTE").toDouble(), 10);
    EXPECT_EQ(h.at("XDTEPP").toDouble(), 3);
    EXPECT_FALSE(h.at("LREQ").toBool()); // the client's, though the template's is true
    // The tariff is the client's, the prices stay the template's.
    for (const Row& r : rows(dir("A01"), "FRESLIN.DBF"))
        if (r.at("NNUMFRA").toDouble() == 102 && r.at("CCODIART").toString() == "A") {
            EXPECT_EQ(r.at("NPREU").toDouble(), 10);
        }
    // 20 × 0.9 × 0.97 of type 4 and 2.5 × 0.9 × 0.97 of type 7, withholding 20 % of both.
    EXPECT_DOUBLE_EQ(h.at("NBASE1").toDouble(), 17.46);
    EXPECT_NEAR(h.at("NIRPF").toDouble(), 0.2 * (17.46 + 2.1825), 1e-3);
}

TEST_F(Runs, ADuplicateNumberStopsTheRunAfterTheInvoicesAlreadyMade) {
    template5(false, false, false);
    templateClients();
    append(dir("A01"), "FRES.DBF",
           {{"NNUMFRA", 102.0}, {"DATFRA", dbf::Date{1998, 12, 1}}, {"NCODICL", 1.0}});

    const QStringList texts = runTemplate("5");

    EXPECT_TRUE(texts.contains("El codi 102 ja existeix. Correspon a 01/12/1998."))
        << texts.join("|").toStdString();
    EXPECT_TRUE(texts.last().contains("client 12")) << texts.last().toStdString();
    EXPECT_TRUE(texts.last().contains("Factures fetes: 1")) << texts.last().toStdString();
    EXPECT_FALSE(texts.contains(QString::fromUtf8("Procés de facturació acabat.")));
    const std::map<double, Row> fres = invoices();
    ASSERT_EQ(fres.size(), 2u);
    EXPECT_EQ(fres.at(101).at("NCODICL").toDouble(), 11);
    EXPECT_EQ(fres.at(102).at("NCODICL").toDouble(), 1); // untouched
    EXPECT_TRUE(lines(102).empty());
    EXPECT_EQ(counter(), 102); // the number taken is not given back
    EXPECT_EQ(stock("A"), 98);
    EXPECT_EQ(temporaryLines(), 0u);
}

TEST_F(Runs, DeliveryNoteRunBillsThePendingNotesUpToTheDateOneInvoicePerClient) {
    januaryNotes();

    const QStringList texts = runNotes("31/01/1999", "28/02/1999");

    EXPECT_EQ(texts.last(), QString::fromUtf8("Procés de facturació acabat."));
    const std::map<double, Row> fres = invoices();
    ASSERT_EQ(fres.size(), 2u);
    const Row& h = fres.at(101);
    EXPECT_EQ(h.at("NCODICL").toDouble(), 21);
    EXPECT_EQ(h.at("TIPFRA").toString(), "A");
    EXPECT_EQ(h.at("DATFRA").toDate().m, 2);
    EXPECT_EQ(h.at("XDTE").toDouble(), 4);
    EXPECT_EQ(h.at("XDTEPP").toDouble(), 0); // the client's prompt-payment discount is not taken
    EXPECT_EQ(h.at("NTARIFA").toDouble(), 3);
    // The notes' own bases: 100 of type 4 and 50 of type 7.
    EXPECT_EQ(h.at("NBASE1").toDouble(), 100);
    EXPECT_EQ(h.at("NBASE2").toDouble(), 50);
    EXPECT_DOUBLE_EQ(h.at("NTOTAL").toDouble(), 169.5);
    const auto ls = lines(101);
    ASSERT_EQ(ls.size(), 2u);
    EXPECT_EQ(ls[0], std::make_tuple(10LL, std::string(), std::string("Albarà núm.: 7 del 10/01/1999"), 7.0));
    EXPECT_EQ(ls[1], std::make_tuple(20LL, std::string(), std::string("Albarà núm.: 9 del 20/01/1999"), 9.0));
    EXPECT_EQ(fres.at(102).at("NCODICL").toDouble(), 22);
    EXPECT_EQ(noteMarks(), (std::map<double, double>{{7, 101}, {8, 102}, {9, 101}, {11, 0}}));
    // The notes moved the stock when they were saved.
    EXPECT_EQ(stock("A"), 100);
    EXPECT_EQ(temporaryLines(), 0u);
}

TEST_F(Runs, AClientWhoseNotesSpanFourVatTypesStopsTheRunAndKeepsTheEarlierInvoices) {
    januaryNotes();
    note(10, 22, {1999, 1, 16}, {{10, 7}, {10, 16}, {10, 21}});

    const QStringList texts = runNotes("31/01/1999");

    ASSERT_FALSE(texts.isEmpty());
    const QString stop = texts.last();
    EXPECT_TRUE(stop.startsWith(
        QString::fromUtf8("ERROR: albarans del client: 22 Error: Articles amb més de tres tipus")))
        << stop.toStdString();
    EXPECT_TRUE(stop.contains("Factures fetes: 1")) << stop.toStdString();
    EXPECT_EQ(invoices().size(), 1u);
    EXPECT_TRUE(lines(102).empty());
    EXPECT_EQ(noteMarks(), (std::map<double, double>{{7, 101}, {8, 0}, {9, 101}, {10, 0}, {11, 0}}));
    EXPECT_EQ(temporaryLines(), 0u);
}

TEST_F(Runs, ANoteHeldByAnotherStationLeavesItsClientOutWhole) {
    januaryNotes();
    long recno = 0;
    {
        dbf::Table t;
        t.open(dir("A01").toStdString(), "ALBA.DBF");
        for (t.first(); !t.eof(); t.next())
            if (t.asFloat("NNUMA") == 9) recno = t.recNo();
    }
    Station editing({QStringLiteral("lock"), dir("A01"), QStringLiteral("ALBA.DBF"), QString::number(recno)});
    ASSERT_EQ(editing.line(), "locked");

    const QStringList texts = runNotes("31/01/1999");

    // Client 21's invoice was refused at its save: nothing of it stays, its notes stay pending.
    const std::map<double, Row> fres = invoices();
    ASSERT_EQ(fres.size(), 1u);
    EXPECT_EQ(fres.begin()->second.at("NCODICL").toDouble(), 22);
    EXPECT_TRUE(lines(101).empty());
    EXPECT_EQ(noteMarks(), (std::map<double, double>{{7, 0}, {8, 102}, {9, 0}, {11, 0}}));
    EXPECT_TRUE(texts.join("|").contains(QString::fromUtf8("Client 21: no s'ha facturat")))
        << texts.join("|").toStdString();
    EXPECT_EQ(texts.last(), QString::fromUtf8("Procés de facturació acabat."));
    EXPECT_EQ(temporaryLines(), 0u);
}

TEST_F(Runs, WhatStopsARunBeforeItWritesAnything) {
    template5(false, false, false);
    templateClients();
    januaryNotes();
    struct Case {
        const char* name;
        std::function<void()> before;
        std::function<QStringList()> run;
        QString message;
    };
    const std::vector<Case> cases = {
        {"manual numbering, templates", [this] { numberingOf("N", 100); },
         [this] { return runTemplate("5"); },
         QString::fromUtf8("ERROR: Numeració de factures no es automàtica.")},
        {"manual numbering, notes", [this] { numberingOf("N", 100); },
         [this] { return runNotes("31/01/1999"); },
         QString::fromUtf8("ERROR: Numeració de factures no es automàtica.")},
        {"empty date", [] {}, [this] { return runTemplate("5", "  /  /    "); },
         QString::fromUtf8("S'han d'ompir les dates.")},
        {"empty limit date", [] {}, [this] { return runNotes("  /  /    "); },
         QString::fromUtf8("S'han d'ompir les dates.")},
        {"no such template", [] {}, [this] { return runTemplate("77"); },
         QString::fromUtf8("Plantilla no existeix.")},
        {"template without clients",
         [this] {
             append(dir("A01"), "PLAN.DBF", {{"NNUMFRA", 8.0}});
         },
         [this] { return runTemplate("8"); },
         QString::fromUtf8("ERROR: No hi ha clients amb aquesta plantilla.")},
        {"no pending notes", [] {}, [this] { return runNotes("01/01/1999"); },
         QString::fromUtf8("ERROR: No hi ha albarans pendents en aquesta data.")},
        {"confirmation refused", [] {}, [this] { return runTemplate("5", "31/01/1999", ui::mrNo); },
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        numberingOf("S", 100);
        c.before();
        const QStringList texts = c.run();
        if (c.message.isEmpty())
            EXPECT_EQ(texts.size(), 1); // only the question
        else
            EXPECT_EQ(texts.last(), c.message);
        EXPECT_TRUE(invoices().empty());
        EXPECT_EQ(counter(), 100);
        EXPECT_EQ(stock("A"), 100);
        EXPECT_EQ(temporaryLines(), 0u);
    }
}

// A run keeps the lines' append lock from one invoice to the next, and lets go of it at its end.
TEST_F(Runs, ARunHoldsTheLinesAppendLockAcrossItsInvoices) {
    template5(false, false, false);
    templateClients();
    std::vector<bool> held;
    ProgresLot progres;
    progres.Pas = [&] { held.push_back(linesAppendLocked(dir("A01"))); };
    const ResultatLot r = FacturaPlantilla(5, QDate(1999, 1, 31), progres);
    EXPECT_EQ(r.Fetes, 3);
    EXPECT_EQ(held, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(linesAppendLocked(dir("A01")));
    for (double number : {101.0, 102.0, 103.0})
        EXPECT_EQ(lines(number).size(), 3u) << number;
}

// Held long enough, the lock goes back after a document, for the stations waiting, and the next
// save takes it again.
TEST_F(Runs, TheRunsLinesLockIsHandedBackBetweenDocuments) {
    {
        LiniesLot lot(TipusFactura(), std::chrono::milliseconds(0));
        EXPECT_FALSE(linesAppendLocked(dir("A01")));
        lot.Taula();
        EXPECT_TRUE(linesAppendLocked(dir("A01")));
        lot.DocumentFet();
        EXPECT_FALSE(linesAppendLocked(dir("A01")));
        lot.Taula();
        EXPECT_TRUE(linesAppendLocked(dir("A01")));
    }
    EXPECT_FALSE(linesAppendLocked(dir("A01")));
}

} // namespace
