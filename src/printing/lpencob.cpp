#include "printing/lpencob.h"

#include "core/busca.h"
#include "core/dialegs.h"
#include "core/empreses.h"
#include "core/globals.h"
#include "core/rutines.h"
#include "ui/exceptions.h"
#include "ui/format.h"

namespace printing {

using core::TextIdioma;
using report::Alignment;

const char* const kColumnesPendents = "CODIE char(3), NNUMFRA numeric(7), DATFRA date, NCODICL numeric(7), "
                                      "CNOMCLI char(50), NTOTAL numeric(15,3), DATACOB date";

namespace {

const DefRang kRangClients{"EdNCODICLDes",
                           "EdNCODICLFins",
                           "SBNCODICLDes",
                           "SBNCODICLFins",
                           "Des de Codi client:",
                           "Desde código cliente:",
                           "Fins a Codi client:",
                           "Hasta Código cliente:",
                           "0",
                           "9999999",
                           7,
                           true,
                           core::TipusCerca::Client,
                           "NCODICL"};

constexpr const char* kMascaraData = "!99/99/9999;1;_";

} // namespace

// ---- The dialog

TFrmSPenCob::TFrmSPenCob(QWidget* parent) : TFrmSLlistat("FrmSPenCob", QString(), QString(), 420, 330, parent) {
    const Rang r = NouRang(this, kRangClients, 16, 12, 150, 80);
    LblDes = r.LblDes, LblFins = r.LblFins;
    EdNCODICLDes = r.EdDes, EdNCODICLFins = r.EdFins;
    SBNCODICLDes = r.SBDes, SBNCODICLFins = r.SBFins;
    LblEmiFins = ui::NewLabel(this, "LblEmiFins", {16, 75, 180, 16}, "Factures Emeses fins a Data:",
                              "Facturas emitidas hasta feccha:");
    MaskEmiFins = ui::NewMaskEdit(this, "MaskEmiFins", {200, 72, 80, 21}, kMascaraData);
    LblDatPen = ui::NewLabel(this, "LblDatPen", {16, 103, 180, 16}, "Pendent de cobrament a data:",
                             "Pendiente de cobro a fecha:");
    MaskDatPen = ui::NewMaskEdit(this, "MaskDatPen", {200, 100, 80, 21}, kMascaraData);
    CreaEmpreses({16, 132, 388, 140});
    CreaBotons(284, [this] { bbnLlistarClick(); });
    OnShow = [this] { FormShow(); };
}

void TFrmSPenCob::FormShow() {
    setCaption(TextIdioma("Llistat de Pendents de Cobrament", "Listado de Pendientes de Cobro") + " (" +
               core::G().EmpresaActual.str() + " )");
    ui::TradueixForm(this);
    OmpleEmpreses(core::G().EmpresaClients, QStringLiteral("C"));
    const QString avui = ui::DateToStr(QDate::currentDate());
    MaskEmiFins->setText(avui);
    MaskDatPen->setText(avui);
}

void TFrmSPenCob::bbnLlistarClick() {
    OpcionsPendents o;
    o.ClientDes = EdNCODICLDes->Text();
    o.ClientFins = EdNCODICLFins->Text();
    o.EmesesFins = MaskEmiFins->Text();
    o.PendentA = MaskDatPen->Text();
    o.Empreses = EmpresesALlistar();
    LlistaPendents(o);
}

// ---- Gathering

void AgafaFres(dbf::Table& tmp, const QString& codi, double clientDes, double clientFins, const QDate& emesesFins,
               const QDate& pendentA) {
    const dbf::Date fins{emesesFins.year(), emesesFins.month(), emesesFins.day()};
    const dbf::Date pendent{pendentA.year(), pendentA.month(), pendentA.day()};
    dbf::Table TableFres;
    try {
        TableFres.open(core::DirectoriEmpresa(codi).toStdString(), "fres.dbf", dbf::OpenMode::Shared, "CODICL");
        TableFres.setRange({clientDes}, {clientFins});
        const int fNum = TableFres.fieldNo("NNUMFRA"), fData = TableFres.fieldNo("DATFRA"),
                  fCodi = TableFres.fieldNo("NCODICL"), fNom = TableFres.fieldNo("CNOMCLI"),
                  fTotal = TableFres.fieldNo("NTOTAL"), fCob = TableFres.fieldNo("DATACOB");
        const int tCodie = tmp.fieldNo("CODIE"), tNum = tmp.fieldNo("NNUMFRA"), tData = tmp.fieldNo("DATFRA"),
                  tCodi = tmp.fieldNo("NCODICL"), tNom = tmp.fieldNo("CNOMCLI"), tTotal = tmp.fieldNo("NTOTAL"),
                  tCob = tmp.fieldNo("DATACOB");
        const dbf::Value empresa(codi.toStdString());
        for (TableFres.first(); !TableFres.eof(); TableFres.next()) {
            const dbf::Value data = TableFres.value(fData);
            if (data.toDate() > fins) continue;
            const dbf::Value cobrada = TableFres.value(fCob);
            const dbf::Date dc = cobrada.toDate();
            if (!dc.isNull() && dc < pendent) continue;
            tmp.append();
            tmp.setValue(tCodie, empresa);
            tmp.setValue(tNum, TableFres.value(fNum));
            tmp.setValue(tData, data);
            tmp.setValue(tCodi, TableFres.value(fCodi));
            tmp.setValue(tNom, TableFres.value(fNom));
            tmp.setValue(tTotal, TableFres.value(fTotal));
            if (!dc.isNull()) tmp.setValue(tCob, cobrada);
            tmp.post();
        }
    } catch (const ui::Exception&) {
        throw;
    } catch (const std::exception& e) {
        if (tmp.state() == dbf::State::Insert) tmp.cancel();
        const QString motiu = QString::fromUtf8(e.what());
        throw ui::Exception(TextIdioma(
            "No es poden llegir les factures de l'empresa " + codi + ": " + motiu + ". No es llista res.",
            "No se pueden leer las facturas de la empresa " + codi + ": " + motiu + ". No se lista nada."));
    }
}

void LlistaPendents(const OpcionsPendents& o) {
    // Every input is read before the work table is made.
    const double des = NumeroRang(o.ClientDes, TextIdioma("Des de Codi client", "Desde código cliente"));
    const double fins = NumeroRang(o.ClientFins, TextIdioma("Fins a Codi client", "Hasta Código cliente"));
    const QDate emeses =
        DataRang(o.EmesesFins, TextIdioma("Factures Emeses fins a Data", "Facturas emitidas hasta fecha"));
    const QDate pendent = DataRang(o.PendentA, TextIdioma("Pendent de cobrament a data", "Pendiente de cobro a fecha"));
    for (const QString& codi : o.Empreses)
        if (!core::CodiEmpresaValid(core::TreuEspais(codi))) throw ui::Exception(core::TextCodiNoValid(codi));

    TaulaTemporal tmp(QStringLiteral("XT"), kColumnesPendents);
    for (const QString& codi : o.Empreses)
        AgafaFres(tmp.Taula(), core::TreuEspais(codi), des, fins, emeses, pendent);
    tmp.Tanca();
    TFrmLPenCob informe(o, tmp.Nom());
    informe.Executa();
}

// ---- The report

TFrmLPenCob::TFrmLPenCob(const OpcionsPendents& o, const QString& taula)
    : Inf("QRLPenCob", "Pendent de Cobrament a: ", "Pendiente de cobro a:"), o_(o) {
    QL.setSql("select * from \"" + taula.toStdString() + "\" order by NCODICL, DATFRA, CODIE, NNUMFRA");
    Inf.LTitol->setName("LTitol");
    Inf.Columnes({{"Número", nullptr, 0, 60, Alignment::Right},
                  {"Data", "Fecha", 70, 70},
                  {"Codi client", "Código", 150, 70, Alignment::Right},
                  {"Client", "Cliente", 230, 250},
                  {"Total factura", nullptr, 490, 110, Alignment::Right},
                  {"Data.Cob.", "Fecha Cob.", 620, 90}});
    report::Band& det = *Inf.Detall;
    Inf.Camp(det, "NNUMFRA", &QL, "NNUMFRA", 0, 0, 60, Presentacio::Numero);
    Inf.Camp(det, "DATFRA", &QL, "DATFRA", 70, 0, 70, Presentacio::Data);
    Inf.Camp(det, "NCODICL", &QL, "NCODICL", 150, 0, 70, Presentacio::Numero);
    Inf.Camp(det, "CNOMCLI", &QL, "CNOMCLI", 230, 0, 250);
    Inf.Camp(det, "NTOTAL", &QL, "NTOTAL", 490, 0, 110, Presentacio::Moneda);
    Inf.Camp(det, "DATACOB", &QL, "DATACOB", 620, 0, 90, Presentacio::Data);

    SubTotal = &Inf.Banda(report::BandType::GroupFooter, "SubTotal", 22);
    QRGroup1 = &Inf.QR.addGroup("QRGroup1", "NCODICL", nullptr, SubTotal);
    Inf.Literal(*SubTotal, "QRLabel1", "TOTAL CLIENT:", "TOTAL CLIENTE:", 330, 3, 150).font.bold = true;
    Inf.Suma(*SubTotal, "QRDBCalc1", &QL, "NTOTAL", 490, 3, 110, "###,###,##0", true);

    QRBand1 = &Inf.Banda(report::BandType::Summary, "QRBand1", 26);
    Inf.Linia(*QRBand1, "QRShape3", 1);
    Inf.Literal(*QRBand1, "QRLabel2", "TOTAL PENDENT:", "TOTAL PENDIENTE:", 330, 6, 150).font.bold = true;
    Inf.Suma(*QRBand1, "QRDBCalc2", &QL, "NTOTAL", 490, 6, 110, "###,###,##0", false);

    Inf.QR.setDataset(&QL);
    Inf.QR.beforePrint = [this](report::Report&, bool&) { QRLPenCobBeforePrint(); };
    det.beforePrint = [this](report::Band&, bool&) { DetallBeforePrint(); };
    Inf.Tradueix();
}

void TFrmLPenCob::QRLPenCobBeforePrint() {
    Inf.Capcalera();
    Inf.LNomEmpre->caption = core::G().NomEmpresa;
    // The title as designed and translated, then the date: set, not added, so it shows it once.
    Inf.LTitol->caption =
        (ui::EsCatala() ? QStringLiteral("Pendent de Cobrament a: ") : QStringLiteral("Pendiente de cobro a:")) +
        o_.PendentA;
    Inf.LblTipLlis1->caption = TextIdioma("Des de Codi client: ", "Desde Código Cliente: ") + o_.ClientDes;
    Inf.LblTipLlis1_2->caption = TextIdioma("Fins a Codi client: ", "Hasta Código Cliente: ") + o_.ClientFins;
    Inf.LblTipLlis2->caption =
        TextIdioma("Factures emeses fins a data: ", "Facturas emitidas hasta fecha: ") + o_.EmesesFins;
}

void TFrmLPenCob::Executa() {
    Inf.Previsualitza(QL, core::G().DirPrograma);
}

} // namespace printing
