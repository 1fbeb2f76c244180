#include "printing/leos.h"

#include "core/globals.h"
#include "core/taules.h"
#include "masterfiles/pattern.h"
#include "ui/format.h"

namespace printing {

using report::Alignment;

TFrmSEOS::TFrmSEOS(QWidget* parent)
    : TFrmSLlistat("FrmSEOS", QStringLiteral("Llistat de despeses per Grup"), QString(), 330, 150, parent) {
    Label1 = ui::NewLabel(this, "Label1", {16, 19, 120, 16}, QStringLiteral("Des de trimestre:"));
    EdMesdes = ui::NewEdit(this, "EdMesdes", {140, 16, 24, 21}, 1);
    Label2 = ui::NewLabel(this, "Label2", {170, 19, 10, 16}, QStringLiteral("/"));
    EdAnyDes = ui::NewEdit(this, "EdAnyDes", {184, 16, 48, 21}, 4);
    Label3 = ui::NewLabel(this, "Label3", {16, 51, 120, 16}, QStringLiteral("Fins a trimestre:"));
    EdMesfins = ui::NewEdit(this, "EdMesfins", {140, 48, 24, 21}, 1);
    Label4 = ui::NewLabel(this, "Label4", {170, 51, 10, 16}, QStringLiteral("/"));
    EdAnyFins = ui::NewEdit(this, "EdAnyFins", {184, 48, 48, 21}, 4);
    CreaBotons(100, [this] { bbnLlistarClick(); });
    EdAnyDes->OnExit = [this] { EdAnyDesExit(); };
    OnShow = [this] { FormShow(); };
}

void TFrmSEOS::FormShow(const QDate& avui) {
    EdMesdes->setText(QString::number((avui.month() - 1) / 3 + 1));
    EdAnyDes->setText(QString::number(avui.year()));
    EdAnyFins->setText(QString());
    EdMesfins->setText(QString());
}

void TFrmSEOS::EdAnyDesExit() {
    if (EdAnyFins->Text().isEmpty()) EdAnyFins->setText(EdAnyDes->Text());
    if (EdMesfins->Text().isEmpty()) EdMesfins->setText(EdMesdes->Text());
}

void TFrmSEOS::bbnLlistarClick() {
    TFRMleos(EdMesdes->Text(), EdAnyDes->Text(), EdMesfins->Text(), EdAnyFins->Text()).Executa();
}

TFRMleos::TFRMleos(const QString& mesDes, const QString& anyDes, const QString& mesFins, const QString& anyFins)
    : Inf("QRLEOS", "Llistat de Compres i despeses per grup", nullptr) {
    // The bound is the year written before the quarter: 1998 and 2 make 19982. An empty quarter
    // leaves the year alone.
    const long long baix = EnterRang(anyDes.trimmed() + mesDes.trimmed(), QStringLiteral("Des de trimestre"));
    const long long alt = EnterRang(anyFins.trimmed() + mesFins.trimmed(), QStringLiteral("Fins a trimestre"));
    rang_ = "Des de Trimestre : " + mesDes + "/" + anyDes + "    Fins a Trimestre: " + mesFins + "/" + anyFins;
    Ql.addSql("select NNUMC, NUMTRIM, NANYFIS, CNOMP, DATFRA, NBASE1, NBASE2, NBASE3, NCTEEOS");
    Ql.addSql("from \"COMPRES.DBF\"");
    Ql.addSql("where NANYFIS * 10 + NUMTRIM >= :baix and NANYFIS * 10 + NUMTRIM <= :alt");
    // Within a group, by voucher number.
    Ql.addSql("order by NCTEEOS, NNUMC");
    Ql.setParam("baix", dbf::Value(baix));
    Ql.setParam("alt", dbf::Value(alt));

    Inf.Columnes({{"Grup", nullptr, 0, 50, Alignment::Right},
                  {"Número", nullptr, 60, 60, Alignment::Right},
                  {"Data", nullptr, 130, 70},
                  {"Proveïdor", nullptr, 210, 300},
                  {"Base", nullptr, 560, 100, Alignment::Right}});
    report::Band& det = *Inf.Detall;
    Inf.Camp(det, "QRDBText1", &Ql, "NCTEEOS", 0, 0, 50, Presentacio::Numero);
    Inf.Camp(det, "QRDBText2", &Ql, "NNUMC", 60, 0, 60, Presentacio::Numero);
    Inf.Camp(det, "QRDBText3", &Ql, "DATFRA", 130, 0, 70, Presentacio::Data);
    Inf.Camp(det, "QRDBText4", &Ql, "CNOMP", 210, 0, 300);
    LbaseFra = &Inf.Valor(det, "LbaseFra", 560, 0, 100, Alignment::Right);

    Capcegrup = &Inf.Banda(report::BandType::GroupHeader, "Capcegrup", 0);
    PeuGrup = &Inf.Banda(report::BandType::GroupFooter, "PeuGrup", 26);
    QRGroup1 = &Inf.QR.addGroup("QRGroup1", "NCTEEOS", Capcegrup, PeuGrup);
    Inf.Literal(*PeuGrup, "QRLabel1", "TOTALS GRUP:", nullptr, 0, 2, 100).font.bold = true;
    Inf.Camp(*PeuGrup, "QRDBText5", &Ql, "NCTEEOS", 104, 2, 50, Presentacio::Numero).alignment = Alignment::Left;
    LNomGrup = &Inf.Valor(*PeuGrup, "LNomGrup", 160, 2, 380);
    LTOTGBase = &Inf.Valor(*PeuGrup, "LTOTGBase", 540, 2, 120, Alignment::Right);
    LTOTGBase->font.bold = true;
    Inf.Linia(*PeuGrup, "QRShape3", 22);

    Total = &Inf.Banda(report::BandType::Summary, "Total", 22);
    Inf.Literal(*Total, "QRLabel2", "TOTALS LLISTAT:", nullptr, 0, 4, 140).font.bold = true;
    LtotBase = &Inf.Valor(*Total, "LtotBase", 540, 4, 120, Alignment::Right);
    LtotBase->font.bold = true;

    Inf.QR.setDataset(&Ql);
    Inf.QR.beforePrint = [this](report::Report&, bool&) { QRLEOSBeforePrint(); };
    Capcegrup->beforePrint = [this](report::Band&, bool&) { CapcegrupBeforePrint(); };
    det.beforePrint = [this](report::Band&, bool&) { DetallBeforePrint(); };
    PeuGrup->beforePrint = [this](report::Band&, bool&) { PeuGrupBeforePrint(); };
    PeuGrup->afterPrint = [this](report::Band&, bool) { PeuGrupAfterPrint(); };
    Total->beforePrint = [this](report::Band&, bool&) { TotalBeforePrint(); };
}

void TFRMleos::QRLEOSBeforePrint() {
    total_ = grup_ = 0;
    Inf.Capcalera();
    Inf.LblTipLlis1->caption = rang_;
}

void TFRMleos::CapcegrupBeforePrint() {
    dbf::Table& grups = masterfiles::TaulaCompartida(masterfiles::Arx().TableGREOS, core::G().DirArticles,
                                                     QStringLiteral("GREOS.DBF"));
    LNomGrup->caption = core::AgafaCamp(ui::FloatToStr(Ql.asFloat("NCTEEOS")), grups, QStringLiteral("NOMGRUP"),
                                        QStringLiteral("CODIG"));
}

void TFRMleos::DetallBeforePrint() {
    const double base = Ql.asFloat("NBASE1") + Ql.asFloat("NBASE2") + Ql.asFloat("NBASE3");
    LbaseFra->caption = Moneda(base, DecimalsMoneda());
    total_ += base;
    grup_ += base;
}

void TFRMleos::PeuGrupBeforePrint() {
    LTOTGBase->caption = Moneda(grup_, DecimalsMoneda());
}

void TFRMleos::PeuGrupAfterPrint() {
    grup_ = 0;
}

void TFRMleos::TotalBeforePrint() {
    LtotBase->caption = Moneda(total_, DecimalsMoneda());
}

void TFRMleos::Executa() {
    Inf.Previsualitza(Ql, core::G().DirEmpresa);
}

} // namespace printing
