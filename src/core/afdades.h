// The dialog that fills a company just created with data of another company: its client files, its
// article files, its VAT types, its current stock as warehouse entries, and its last numbers.
#pragma once

#include "ui/form.h"

namespace core {

class TFrmAfegirdades : public ui::Form {
    Q_OBJECT
public:
    explicit TFrmAfegirdades(QWidget* parent = nullptr);

    ui::Label *Label1, *LEmpresa, *LNomEmpresa, *Label2, *LEmpreOri, *LData;
    ui::Edit *EdCEMPRE, *MaskData;
    ui::CheckBox *ChkClients, *ChkArticles, *ChkTIVA, *ChkEstoc, *ChkNumera;
    ui::Button *bbn_gravar, *bbn_Sortir;

    // Readies the dialog for the new company: the boxes of the files it owns are ticked, and the
    // stock can be copied only when it keeps stock.
    void Prepara(const QString& codi, const QString& nom, bool clientsPropis, bool articlesPropis,
                 bool controlEstoc);

    void FormShow();
    void EdCEMPREExit();
    void bbn_gravarClick();
};

} // namespace core
