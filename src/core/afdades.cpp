#include "core/afdades.h"

#include "core/camins.h"
#include "core/cataleg.h"
#include "core/copies.h"
#include "core/dialegs.h"
#include "core/empreses.h"
#include "core/globals.h"
#include "core/rutines.h"
#include "core/taules.h"
#include "ui/format.h"

#include <QDate>

namespace core {

TFrmAfegirdades::TFrmAfegirdades(QWidget* parent) : ui::Form(parent) {
    setObjectName("FrmAfegirdades");
    setCaption("Afegir dades d'altres empreses");
    setHint("Añadir datos de otra empresa");
    setBorderStyle(ui::BorderStyle::bsDialog);
    setPosition(ui::FormPosition::poScreenCenter);
    setClientSize(520, 300);
    Label1 = ui::NewLabel(this, "Label1", {12, 14, 200, 16}, "Afegir a l'Empresa:", "Añadir a la Empresa:");
    LEmpresa = ui::NewLabel(this, "LEmpresa", {220, 14, 40, 16}, {});
    LNomEmpresa = ui::NewLabel(this, "LNomEmpresa", {266, 14, 246, 16}, {});
    Label2 = ui::NewLabel(this, "Label2", {12, 44, 200, 16},
                          "Les dades actuals de l'empresa:", "Los datos actuales de la Empresa:");
    EdCEMPRE = ui::NewEdit(this, "EdCEMPRE", {220, 40, 40, 21}, 3, ui::CharCase::ecUpperCase);
    LEmpreOri = ui::NewLabel(this, "LEmpreOri", {266, 44, 246, 16}, {});
    ChkClients = ui::NewCheckBox(this, "ChkClients", {12, 76, 500, 17}, "Clients, Grups de clients, Venedors",
                                 "Clientes, grupos de clientes, vendedores.");
    ChkArticles =
        ui::NewCheckBox(this, "ChkArticles", {12, 100, 500, 17},
                        "Articles, Proveïdors, Grups d'articles, proveïdors i despeses, Tipus d'IVA.",
                        "Artículos, Proveedores, Grupos de artículos,proveedores y gastos, tipos IVA.");
    ChkTIVA = ui::NewCheckBox(this, "ChkTIVA", {12, 124, 300, 17}, "Tipus d'IVA", "Tipos de IVA");
    ChkEstoc =
        ui::NewCheckBox(this, "ChkEstoc", {12, 148, 340, 17}, "Copiar Estoc actual com a estoc inicial",
                        "Copiar Estoc actual como estoc inicial");
    LData = ui::NewLabel(this, "LData", {36, 174, 180, 16},
                         "Data per estoc inicial:", "Fecha para estoc inicial:");
    MaskData = ui::NewMaskEdit(this, "MaskData", {220, 170, 80, 21}, "!99/99/9999;1;_");
    ChkNumera = ui::NewCheckBox(this, "ChkNumera", {12, 204, 300, 17}, "Numeracions automàtiques",
                                "Numeraciones automáticas");
    bbn_gravar = ui::NewButton(this, "bbn_gravar", {12, 256, 100, 30}, "&Afegir", "&Añadir");
    bbn_Sortir =
        ui::NewButton(this, "bbn_Sortir", {408, 256, 100, 30}, "&Cancel.lar", "&Cancelar", ui::mrCancel);
    bbn_Sortir->setCancel(true);
    bbn_gravar->OnClick = [this] { bbn_gravarClick(); };
    EdCEMPRE->OnExit = [this] { EdCEMPREExit(); };
    OnShow = [this] { FormShow(); };
}

void TFrmAfegirdades::Prepara(const QString& codi, const QString& nom, bool clientsPropis,
                              bool articlesPropis, bool controlEstoc) {
    LEmpresa->setCaption(codi);
    LNomEmpresa->setCaption(nom);
    ChkClients->setEnabled(clientsPropis);
    ChkClients->setChecked(clientsPropis);
    ChkArticles->setEnabled(articlesPropis);
    ChkArticles->setChecked(articlesPropis);
    ChkTIVA->setChecked(false);
    ChkNumera->setChecked(false);
    ChkEstoc->setChecked(controlEstoc);
    ChkEstoc->setEnabled(controlEstoc);
    LData->setEnabled(controlEstoc);
    MaskData->setEnabled(controlEstoc);
    MaskData->setText(controlEstoc ? ui::DateToStr(QDate::currentDate()) : QString());
}

void TFrmAfegirdades::FormShow() {
    ui::TradueixForm(this);
}

void TFrmAfegirdades::EdCEMPREExit() {
    dbf::Table empre;
    empre.open(s(G().DirDbgen), kTaulaEmpreses);
    LEmpreOri->setCaption(LocalitzaValor(empre, "CODIE", TreuEspais(EdCEMPRE->Text()))
                              ? TreuEspais(q(empre.asString("EMPRE")))
                              : QString());
}

void TFrmAfegirdades::bbn_gravarClick() {
    // The date first: a blank or wrong date stops everything before anything is copied.
    QDate data;
    if (MaskData->isEnabled()) data = ui::StrToDate(MaskData->Text());

    const QString origen = TreuEspais(EdCEMPRE->Text());
    const QString nova = TreuEspais(LEmpresa->Caption());
    bool clientsPropis = false, articlesPropis = false, teEstoc = false;
    {
        dbf::Table empre;
        empre.open(s(G().DirDbgen), kTaulaEmpreses);
        if (origen.isEmpty() || !LocalitzaValor(empre, "CODIE", origen)) {
            MissatgeError(TextIdioma("Empresa no existeix:", "Empresa no existe: ") + origen);
            return;
        }
        clientsPropis = TreuEspais(q(empre.asString("CARXCLI"))).isEmpty();
        articlesPropis = TreuEspais(q(empre.asString("CARXART"))).isEmpty();
        teEstoc = empre.asBoolean("LCTLSTOC");
    }
    if (ChkClients->Checked() && !clientsPropis) {
        MissatgeError(TextIdioma("Empresa introduida no té arxiu de clients propi",
                                 "Empresa introducida no tiene archivo de clientes propio."));
        return;
    }
    if (ChkArticles->Checked() && !articlesPropis) {
        MissatgeError(TextIdioma("Empresa introduida no té arxiu d'articles propi",
                                 "Empresa introducida no tiene archivo de artículos propio."));
        return;
    }
    if (ChkEstoc->Checked() && !teEstoc) {
        MissatgeError(TextIdioma("Empresa introduida no té control estoc activat.",
                                 "Empresa introducida no tiene control de estoc activado."));
        return;
    }
    // Both codes become paths: only directory names pass.
    const QString dirOrigen = DirectoriEmpresa(origen);
    const QString dirDesti = DirectoriEmpresa(nova);

    TFrmGauge gauge;
    gauge.setCaption(TextIdioma("Copiant dades", "Copiando datos"));
    gauge.setMaxim((ChkClients->Checked() ? 3 : 0) + (ChkArticles->Checked() ? 7 : 0) +
                   (ChkEstoc->Checked() ? 2 : 0) + (ChkNumera->Checked() ? 1 : 0));
    gauge.Show();

    auto afegeix = [&](const char* desti, const char* font) {
        dbf::Table actual;
        actual.open(s(dirDesti), desti);
        AfegeixArxiuATaula(actual, Cami(dirOrigen, QString::fromLatin1(font)));
        gauge.avanca(1);
    };
    if (ChkClients->Checked())
        for (const char* t : {"CLIENTS.DBF", "GRCLI.DBF", "VDORS.DBF"})
            afegeix(t, t);
    if (ChkArticles->Checked()) {
        afegeix("ARTIC.DBF", "ARTIC.DBF");
        afegeix("ARTIEM.DBF", "ARTIC.DBF"); // one stock row per article, with no stock
        for (const char* t : {"GRART.DBF", "COMPOA.DBF", "PROVEID.DBF", "GREOS.DBF", "TIVA.DBF"})
            afegeix(t, t);
    } else if (ChkTIVA->Checked()) {
        afegeix("TIVA.DBF", "TIVA.DBF");
    }

    if (ChkEstoc->Checked()) {
        const QString text = MaskData->Text();
        dbf::Table estocOrigen, magat, estocNou;
        estocOrigen.open(s(dirOrigen), "ARTIEM.DBF");
        magat.open(s(dirDesti), "MAGAT.DBF");
        estocNou.open(s(dirDesti), "ARTIEM.DBF", dbf::OpenMode::Shared, "CODIART");
        for (estocOrigen.first(); !estocOrigen.eof(); estocOrigen.next()) {
            const double quantitat = estocOrigen.asFloat("NSTOCAC");
            if (quantitat == 0) continue;
            const std::string codi = estocOrigen.asString("CCODIART");
            magat.append();
            magat.setValue("DATAL", dbf::Date{data.year(), data.month(), data.day()});
            magat.setValue("CCODIART", codi);
            magat.setValue("QUANT", quantitat);
            magat.setValue("CDESCRI", s("Estoc inicial a " + text));
            magat.post();
            if (estocNou.findKey({codi})) {
                estocNou.edit();
                estocNou.setValue("NSTOCAC", quantitat);
                estocNou.post();
            }
        }
        gauge.avanca(1);
    }

    if (ChkNumera->Checked()) {
        dbf::Table numOrigen, numNova;
        numOrigen.open(s(dirOrigen), "NUMERA.DBF");
        numNova.open(s(dirDesti), "NUMERA.DBF");
        for (numOrigen.first(); !numOrigen.eof(); numOrigen.next()) {
            const QString taula = TreuEspais(q(numOrigen.asString("CTAULA")));
            for (numNova.first(); !numNova.eof(); numNova.next()) {
                if (TreuEspais(q(numNova.asString("CTAULA"))) != taula) continue;
                numNova.edit();
                numNova.setValue("NULTIM", numOrigen.value("NULTIM"));
                numNova.post();
                break;
            }
        }
        gauge.avanca(1);
    }
    gauge.Close();
    MissatgeInformacio(TextIdioma("Dades copiades.", "Datos copiados."));
    setModalResult(ui::mrOk);
}

} // namespace core
