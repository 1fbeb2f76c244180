// The invoice print dialog, which also takes the options of two listings (invoices and purchase
// vouchers), and what the three document print dialogs share.
//
// The invoice forms run it without showing it, after a save:
//
//     TFrmLlistats d;
//     d.MostraPagina("Factures");
//     d.EdDesdeFra->setText("125"); d.EdFinsFra->setText("125");
//     d.EdNUMCOP->setText(QString::number(G().CopiesFactura));
//     d.bbnLlistarClick();
//
// The listing pages hand over to the listing report forms, which read the dialog's edits and options
// through FrmLlistats() while they run: the print button runs the command registered (core::RegistraOrdre)
// under the report form's name, "TFMTLLisFres" or "TFRMLFresCli" for invoices by number or by client,
// "TFMTLLisComp" or "TFRMLFresPro" for vouchers by number or by supplier.
#pragma once

#include "printing/format.h"
#include "ui/form.h"

namespace report {
class Report;
}

namespace printing {

class TFrmLlistats : public ui::Form {
    Q_OBJECT
public:
    explicit TFrmLlistats(QWidget* parent = nullptr);
    ~TFrmLlistats() override;

    ui::Notebook* Notebook1;
    // "Factures"
    ui::Label *LblDesdeFra, *LblFinsFra, *LblCopies, *LblFormat, *LblFMT;
    ui::Edit *EdDesdeFra, *EdFinsFra, *EdNUMCOP;
    ui::SpeedButton *SpBiFRESD, *SpBFFRESFins;
    // "LlisFres"
    ui::Label *LblDesdefra1, *LblFinsFRA1, *LblClides, *LblCliFins;
    ui::Edit *EdDesdefra1, *EdFinsFRA1, *EdClides, *EdCliFins, *EdSuperior;
    ui::SpeedButton *SBtnLFRESdes, *SBtnLFRESFins, *SBClides, *SBCliFins;
    ui::RadioGroup *RGOrdrefres, *RGVolum;
    ui::CheckBox* ChkDetFres;
    // "Compres"
    ui::Label *LblComdes, *LblComFins;
    ui::Edit *EdComdes, *EdComFins, *EdSuperiorC;
    ui::SpeedButton *SBComDes, *SBComFins;
    ui::RadioGroup *RGOrdreComp, *RGVolumc;
    ui::CheckBox* ChkDetComp;

    ui::Button *bbnLlistar, *bbnSortir;

    // Shows the page of that name ("Factures", "LlisFres", "Compres").
    void MostraPagina(const QString& pagina);
    QString PaginaActiva() const;

    void FormShow();
    void bbnLlistarClick();
    void EdDesdeFraExit();
    void EdDesdefra1Exit();
    void RGOrdrefresClick();
    void ChkDetFresClick();
    void RGVolumClick();
    void RGOrdreCompClick();
    void ChkDetCompClick();
    void RGVolumcClick();
};

// The dialog alive now (the listing report forms read it), or nullptr.
TFrmLlistats* FrmLlistats();

// ---- Shared by the document print dialogs

// Prints the invoices or delivery notes numbered `desde` to `fins` through their report form, with the
// company's layout of the kind, once per copy: previewed or printed as the company's settings say.
// A copies text that is not a whole number raises the conversion error before anything is built.
void ImprimeixDocuments(TipusFormat tipus, const QString& desde, const QString& fins, const QString& copies);

// Applies the company's layout of the kind to a report form just built, when the company names one.
// False when it could not be applied: the user has been told, and the caller builds the form again so
// that the document prints as designed.
bool AplicaFormatEmpresa(report::Report& form, TipusFormat tipus);

// Previews the report, or prints it; false (the user told) when the printer failed.
bool ExecutaInforme(report::Report& r, bool previsualitza);

// The search of a number edit (its button, or F4): the search form of the kind, its first order,
// positioned on the edit's number or, when it holds none ("" or "0"), on `inicial`; the chosen value
// goes into the edit.
void BuscaNumero(ui::Edit* edit, int tipusCerca, const QString& camp, const QString& inicial);
// F4 in the edit runs the search.
void AmbCercaF4(ui::Edit* edit, std::function<void()> cerca);
// Leaving the first-number edit: the last takes its number when the first is not "0" and the last is.
void OmpleFins(const ui::Edit* desde, ui::Edit* fins);

} // namespace printing
