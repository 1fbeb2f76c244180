// The user record form: adds, modifies or shows one user of the users table. Passwords are stored
// only as their hash. It is opened by the users list, whose table it reads.
#pragma once

#include "ui/dbcontrols.h"
#include "ui/form.h"
#include "ui/table.h"

namespace core {

class TFrmDUser : public ui::Form {
    Q_OBJECT
public:
    explicit TFrmDUser(QWidget* parent = nullptr);
    ~TFrmDUser() override;

    ui::Table TM;
    ui::DataSource dsTM;
    ui::Label *LblCUSER, *LblCNOMUS, *LblCPASS, *LblNivell, *LblNivell2, *LblNIDINTERN;
    ui::DBEdit *EditCUSER, *EditCNOMUS, *EditNNIVELL;
    ui::Edit* EditCPASS;
    ui::DBText* DBTxtNIDINTERN;
    ui::Button *bbn_gravar, *bbn_Sortir, *bbn_Anterior, *bbn_Posterior, *bbn_Imprimir;

    QString CampClau = QStringLiteral("CUSER");
    QString TitolFitxa;
    QString NumeracioAutomatica = QStringLiteral("N");
    bool ContinuaNavegant = true;

    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void TMNewRecord();
    void Numera();
    void DadesObligatories();
    bool Validacions();
    void bbn_gravarClick();
    void bbn_AnteriorClick();
    void bbn_PosteriorClick();
    void GravarSiNo();
    void bbn_SortirClick();
    void bbn_ImprimirClick();

private:
    void mou(bool endavant);
    void completaFila();
    bool canviPendent();
    bool llistaCongelada_ = false;
};

} // namespace core
