#include "documents/facturacio.h"

#include "core/arxius.h"
#include "core/dialegs.h"
#include "core/globals.h"
#include "core/rutines.h"
#include "core/taules.h"
#include "documents/desa.h"
#include "documents/factures.h"
#include "documents/linies.h"
#include "documents/temporals.h"
#include "documents/totals.h"
#include "masterfiles/pattern.h"
#include "sql/query.h"
#include "ui/format.h"
#include "ui/table.h"

#include <string>
#include <utility>
#include <vector>

namespace documents {

using core::G;
using core::TextIdioma;
using masterfiles::Arx;

namespace {

// An invoice made from delivery notes moves no stock: the notes moved it when they were saved.
const TipusDocument& tipusFacturaAlbarans() {
    static const TipusDocument t = [] {
        TipusDocument d = TipusFactura();
        d.OperacioEstoc = nullptr;
        return d;
    }();
    return t;
}

dbf::Date dataDbf(const QDate& d) {
    return d.isValid() ? dbf::Date{d.year(), d.month(), d.day()} : dbf::Date{};
}

QString text(const dbf::Dataset& t, const char* camp) {
    return QString::fromStdString(t.value(camp).toString());
}

QString textDeData(const dbf::Value& v) {
    const dbf::Date d = v.toDate();
    return d.isNull() ? QString() : ui::DateToStr(QDate(d.y, d.m, d.d));
}

bool enEdicio(const dbf::Table& t) {
    return t.isOpen() && (t.state() == dbf::State::Edit || t.state() == dbf::State::Insert);
}

// The invoices of one run, one at a time: the header being made, its lines under the run's claim of
// the temporary table, the duplicate test and the save.
class Lot {
public:
    Lot(const TipusDocument& tipus, const char* tipfra, const QDate& data)
        : tipus_(tipus), tipfra_(QString::fromLatin1(tipfra)), data_(dataDbf(data)), linies_(tipus) {
        const std::string empresa = core::s(G().DirEmpresa);
        TM.open(empresa, "FRES.DBF");
        TableFRES2.open(empresa, "FRES.DBF", dbf::OpenMode::Shared, "NUMFRA");
        Rang.Reserva(G().DirDbgen, QStringLiteral("TMPFLIN.DBF"));
        TableTMPFLIN.DatabaseName = G().DirDbgen;
        TableTMPFLIN.TableName = QStringLiteral("TMPFLIN.DBF");
        TableTMPFLIN.setIndexName(QStringLiteral("FRALIN"));
        TableTMPFLIN.OnNewRecord = [this](ui::DataSet&) { TableTMPFLINNewRecord(); };
        TableTMPFLIN.Open();
        RangLinies(TableTMPFLIN, Rang.Numero());
        temporals_.open(core::s(G().DirDbgen), "TMPFLIN.DBF", dbf::OpenMode::Shared, "FRALIN");
        RangLinies(temporals_, Rang.Numero());
    }
    ~Lot() {
        try {
            Descarta();
        } catch (...) {
        }
    }
    Lot(const Lot&) = delete;
    Lot& operator=(const Lot&) = delete;

    // The next number; false when the numbering fails or the number is already an invoice's (the
    // number is not given back).
    bool Numera(ResultatLot& r) {
        NumeroNou = Arx().Numeracio(QStringLiteral("FRES.DBF"), G().DirEmpresa);
        if (NumeroNou.isEmpty()) {
            r.Error = TextIdioma("Error en taula de numeracions.", "Error en tabla de numeraciones.");
            return false;
        }
        numero_ = ui::StrToFloat(NumeroNou);
        if (TableFRES2.findKey({dbf::Value(numero_)})) {
            r.Duplicat = NumeroNou;
            r.DataDuplicat = textDeData(TableFRES2.value("DATFRA"));
            return false;
        }
        return true;
    }

    // A new header under the number just taken, with the defaults of every new invoice.
    void TMNewRecord() {
        TM.append();
        TM.setValue("NNUMFRA", dbf::Value(numero_));
        TM.setValue("TIPFRA", dbf::Value(core::s(tipfra_)));
        TM.setValue("DATFRA", dbf::Value(data_));
        InicialitzaCapFactura(TM);
        UltimNumLinia = 0;
    }

    // The client's name, group and postal code, which every invoice of a run takes.
    void CampsClient(const dbf::Table& client) {
        TM.setValue("NCODICL", client.value("NCODICL"));
        TM.setValue("CNOMCLI",
                    dbf::Value(core::s(core::NomEntitat(text(client, "CNOM"), text(client, "CNOMPROPI"),
                                                        text(client, "CGENERE"), QStringLiteral("C")))));
        TM.setValue("CODIG", client.value("CODIG"));
        TM.setValue("CPOSTAL", client.value("CPOSTAL"));
    }

    // Totals, then the save; false (nothing of the invoice written) when the totals refuse it, with
    // `textError` + the client's code + the reason in the result.
    bool Grava(const QString& textError, const QString& codi, ResultatLot& r) {
        QString missatge;
        if (!RecalculaFactura(TM, temporals_, missatge)) {
            // The totals refuse the invoice: cancel the invoice and stop.
            Descarta();
            r.Error = textError + codi + " " + missatge;
            return false;
        }
        DadesDocument doc;
        doc.Numero = numero_;
        doc.Client = TM.value("NCODICL").toDouble();
        doc.Data = data_;
        doc.Tipus = tipfra_;
        const ResultatGravacio g = GravaDocumentNou(tipus_, doc, temporals_, [this] { TM.post(); }, &linies_);
        buidaLinies();
        ++r.Fetes;
        if (!g.Avis.isEmpty())
            r.Avisos << TextIdioma("Factura ", "Factura ") + NumeroNou +
                            TextIdioma(" del client ", " del cliente ") + codi + ": " + g.Avis;
        return true;
    }

    // Drops the invoice being made: the header not posted, its temporary lines emptied.
    void Descarta() {
        if (enEdicio(TM)) TM.cancel();
        if (TableTMPFLIN.Active() && TableTMPFLIN.Editing()) TableTMPFLIN.Cancel();
        buidaLinies();
    }

    dbf::Table TM;          // the invoice being made
    dbf::Table TableFRES2;  // the duplicate test
    ui::Table TableTMPFLIN; // its lines, as the invoice form's new-line rules make them
    QString NumeroNou;
    int UltimNumLinia = 0;

private:
    void buidaLinies() {
        BuidaLiniesTemporals(temporals_, Rang.Numero());
        if (TableTMPFLIN.Active()) TableTMPFLIN.Refresh();
    }
    void TableTMPFLINNewRecord() {
        TableTMPFLIN.FieldByName(QStringLiteral("NNUMFRA")).setValue(dbf::Value(Rang.Numero()));
        UltimNumLinia += 10;
        TableTMPFLIN.FieldByName(QStringLiteral("NNUMLIN")).setValue(dbf::Value(UltimNumLinia));
        for (const char* camp : {"NNUMA", "NCODICL", "QUANT", "CODIG", "NPREU", "NIMPORT"})
            TableTMPFLIN.FieldByName(QString::fromLatin1(camp)).setValue(dbf::Value(0.0));
        TableTMPFLIN.FieldByName(QStringLiteral("LDTE")).setValue(dbf::Value(true));
        TableTMPFLIN.FieldByName(QStringLiteral("NTIPIVA")).setValue(dbf::Value(0));
    }

    const TipusDocument& tipus_;
    const QString tipfra_;
    const dbf::Date data_;
    RangTemporal Rang;
    dbf::Table temporals_; // the same lines, for the totals and the save
    LiniesLot linies_;     // the saved lines, under one append lock for a run of invoices
    double numero_ = 0;
};

// A client whose rows another station holds is left out; any other failure stops the run. Either
// way the save has undone what it wrote of that invoice.
enum class Seguir { Si, No };
template <class F>
Seguir perClient(Lot& lot, const QString& codi, const QString& textError, ResultatLot& r, F&& f) {
    try {
        return f() ? Seguir::Si : Seguir::No;
    } catch (const dbf::LockError& e) {
        lot.Descarta();
        r.Saltats << TextIdioma("Client ", "Cliente ") + codi + ": " +
                         TextIdioma("no s'ha facturat, un altre lloc té en ús ",
                                    "no se ha facturado, otro puesto tiene en uso ") +
                         QString::fromUtf8(e.what());
        return Seguir::Si;
    } catch (const std::exception& e) {
        lot.Descarta();
        r.Error = textError + codi + " " + QString::fromUtf8(e.what());
        return Seguir::No;
    }
}

void avanca(const ProgresLot& p) {
    if (p.Pas) p.Pas();
}

} // namespace

bool NumeracioFacturesAutomatica() {
    return Arx().NumAuto(QStringLiteral("FRES.DBF"), G().DirEmpresa).startsWith(QLatin1Char('S'));
}

QString TextNumeracioManual() {
    return TextIdioma("ERROR: Numeració de factures no es automàtica.",
                      "ERROR: Numeración de facturas no es automática.");
}

ResultatLot FacturaPlantilla(double plantilla, const QDate& data, const ProgresLot& progres) {
    ResultatLot r;
    const std::string empresa = core::s(G().DirEmpresa);
    dbf::Table TablePlan;
    TablePlan.open(empresa, "PLAN.DBF", dbf::OpenMode::Shared, "NUMFRA");
    if (!TablePlan.findKey({dbf::Value(plantilla)})) {
        r.Error = TextIdioma("Plantilla no existeix.", "Plantilla no existe");
        return r;
    }
    if (!NumeracioFacturesAutomatica()) {
        r.Error = TextNumeracioManual();
        return r;
    }
    // The template's lines, read once for every invoice.
    std::vector<std::vector<std::pair<QString, dbf::Value>>> linies;
    {
        dbf::Table TablePlanLin;
        TablePlanLin.open(empresa, "PLANLIN.DBF", dbf::OpenMode::Shared, "FRALIN");
        RangLinies(TablePlanLin, plantilla);
        for (TablePlanLin.first(); !TablePlanLin.eof(); TablePlanLin.next()) {
            auto& l = linies.emplace_back();
            for (const char* camp :
                 {"NNUMLIN", "QUANT", "CCODIART", "CODIG", "CDESCRI", "NPREU", "LDTE", "NTIPIVA", "NIMPORT"})
                l.emplace_back(QString::fromLatin1(camp), TablePlanLin.value(camp));
        }
    }
    const bool venedorClient = TablePlan.value("LVENCLI").toBool();
    const bool tarifaClient = TablePlan.value("LTARCLI").toBool();
    const bool descomptesClient = TablePlan.value("LDTECLI").toBool();

    Lot lot(TipusFactura(), "D", data);
    dbf::Table clients;
    clients.open(core::s(G().DirClients), "CLIENTS.DBF", dbf::OpenMode::Shared, "NUMPLA");
    clients.setRange({dbf::Value(plantilla)}, {dbf::Value(plantilla)});
    long n = 0;
    for (clients.first(); !clients.eof(); clients.next())
        ++n;
    if (progres.Inici) progres.Inici(n);
    if (n == 0) {
        r.Error = TextIdioma("ERROR: No hi ha clients amb aquesta plantilla.",
                             "ERROR: No hay clientes con esta plantilla.");
        return r;
    }
    const QString textError = TextIdioma("ERROR: factura del client: ", "ERROR factura del cliente: ");
    for (clients.first(); !clients.eof(); clients.next()) {
        const QString codi = ui::FloatToStr(clients.asFloat("NCODICL"));
        r.Client = codi;
        const Seguir s = perClient(lot, codi, textError, r, [&] {
            if (!lot.Numera(r)) return false;
            lot.TMNewRecord();
            dbf::Table& TM = lot.TM;
            for (const char* camp :
                 {"CONCEPTE1", "CONCEPTE2", "CONCEPTE3", "XIVA1",    "XIVA2",   "XIVA3",  "LREQ",
                  "XREQ1",     "XREQ2",     "XREQ3",     "NBASE1",   "NBASE2",  "NBASE3", "NIVA1",
                  "NIVA2",     "NIVA3",     "NREQ1",     "NREQ2",    "NREQ3",   "XIRPF",  "NIRPF",
                  "NTOTAL",    "NOTAPEU",   "XDTE",      "NBASEDTE", "NIMPDTE", "XDTEPP", "NBASEDTPP",
                  "NIMPDTPP",  "NCODIVEN",  "NTARIFA"})
                TM.setValue(camp, TablePlan.value(camp));
            lot.CampsClient(clients);
            if (venedorClient) TM.setValue("NCODIVEN", clients.value("NCODIVEN"));
            if (tarifaClient) TM.setValue("NTARIFA", clients.value("NTARIFA"));
            if (descomptesClient) {
                TM.setValue("XDTE", clients.value("XDTECL"));
                TM.setValue("XDTEPP", clients.value("XDTEPP"));
            }
            // The surcharge is always the client's, whatever the template says.
            TM.setValue("LREQ", clients.value("LREQ"));
            if (clients.value("LIRPF").toBool()) TM.setValue("XIRPF", dbf::Value(double(G().PercentIRPF)));
            // The lines and their prices are the template's, whatever the client's tariff.
            for (const auto& l : linies) {
                lot.TableTMPFLIN.Append();
                for (const auto& [camp, valor] : l)
                    lot.TableTMPFLIN.FieldByName(camp).setValue(valor);
                lot.TableTMPFLIN.Post();
            }
            return lot.Grava(textError, codi, r);
        });
        if (s == Seguir::No) return r;
        avanca(progres);
    }
    return r;
}

ResultatLot FacturaAlbarans(const QDate& fins, const QDate& data, const ProgresLot& progres) {
    ResultatLot r;
    if (!NumeracioFacturesAutomatica()) {
        r.Error = TextNumeracioManual();
        return r;
    }
    Lot lot(tipusFacturaAlbarans(), "A", data);
    sql::Query QryAlba(core::s(G().DirEmpresa));
    QryAlba.addSql("select * from \"alba.dbf\" where Nnumfra = 0 and datfra<= :data");
    QryAlba.addSql("order by ncodicl, datfra ");
    QryAlba.setParam("data", dbf::Value(dataDbf(fins)));
    QryAlba.open();
    const long n = QryAlba.recordCount();
    if (progres.Inici) progres.Inici(n);
    if (n == 0) {
        r.Error = TextIdioma("ERROR: No hi ha albarans pendents en aquesta data.",
                             "ERROR: No hay albaranes pendientes a esta fecha.");
        return r;
    }
    dbf::Table clients, alba;
    clients.open(core::s(G().DirClients), "CLIENTS.DBF", dbf::OpenMode::Shared, "CODICL");
    alba.open(core::s(G().DirEmpresa), "ALBA.DBF", dbf::OpenMode::Shared, "NUMA2");
    const QString textError = TextIdioma("ERROR: albarans del client: ", "ERROR albaranes del cliente: ");
    QryAlba.first();
    while (!QryAlba.eof()) {
        const double client = QryAlba.value("NCODICL").toDouble();
        const QString codi = ui::FloatToStr(client);
        r.Client = codi;
        if (!clients.findKey({dbf::Value(client)})) {
            r.Error = TextIdioma("Error: albarà: ", "Error: albarán: ") +
                      ui::FloatToStr(QryAlba.value("NNUMA").toDouble()) +
                      TextIdioma(" client: ", " cliente: ") + codi +
                      TextIdioma(" No trobat.", " No encontrado.");
            return r;
        }
        // The client's notes, still pending now: one another station billed since the query is left
        // to the invoice that billed it.
        std::vector<std::pair<QString, QString>> notes;
        for (; !QryAlba.eof() && QryAlba.value("NCODICL").toDouble() == client; QryAlba.next()) {
            avanca(progres);
            const double numa = QryAlba.value("NNUMA").toDouble();
            if (!alba.findKey({dbf::Value(numa)}) || alba.asFloat("NNUMFRA") != 0) {
                r.Saltats << TextIdioma("Albarà ", "Albarán ") + ui::FloatToStr(numa) +
                                 TextIdioma(": ja no està pendent.", ": ya no está pendiente.");
                continue;
            }
            notes.emplace_back(ui::FloatToStr(numa), textDeData(QryAlba.value("DATFRA")));
        }
        if (notes.empty()) continue;
        const Seguir s = perClient(lot, codi, textError, r, [&] {
            if (!lot.Numera(r)) return false;
            lot.TMNewRecord();
            dbf::Table& TM = lot.TM;
            lot.CampsClient(clients);
            TM.setValue("NCODIVEN", clients.value("NCODIVEN"));
            TM.setValue("NTARIFA", clients.value("NTARIFA"));
            TM.setValue("XDTE", clients.value("XDTECL"));
            TM.setValue("LREQ", clients.value("LREQ"));
            if (clients.value("LIRPF").toBool()) TM.setValue("XIRPF", dbf::Value(double(G().PercentIRPF)));
            QString missatge;
            for (const auto& [numa, dataNota] : notes)
                AfegeixLiniaAlbara(numa, dataNota, lot.TableTMPFLIN, missatge);
            return lot.Grava(textError, codi, r);
        });
        if (s == Seguir::No) return r;
    }
    return r;
}

} // namespace documents
