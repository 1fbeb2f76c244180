// The company record form: adds (creating the company's directory and tables), modifies or shows one
// row of "EMPRE.DBF". It is opened by the company list, whose table it reads.
#pragma once

#include "ui/dbcontrols.h"
#include "ui/form.h"
#include "ui/table.h"

namespace core {

class TFrmDEmpre : public ui::Form {
    Q_OBJECT
public:
    explicit TFrmDEmpre(QWidget* parent = nullptr);
    ~TFrmDEmpre() override;

    ui::Table TM;
    ui::DataSource dsTM;
    ui::Notebook* TabbedNotebook1 = nullptr;
    QWidget *PageDades = nullptr, *PagePreferencies = nullptr;

    ui::DBEdit *EditCODIE, *EditEMPRE, *EditCNOMFIS, *EditADRECA, *EditCPOSTAL, *EditPOBLA, *EditPROVIN,
        *EditCPERIODE, *EditCNIF, *Editctip, *EditNNUMDEC, *EditCARXCLI, *EditCARXART;
    ui::DBCheckBox *ChkLREQ, *ChkLCTLSTOC, *DBChkLAVISSTOC, *ChkLCOMPOART, *DBCheckBox3;
    ui::DBCheckBox *DBCheckBox1, *DBCheckBox2, *DBCheckBox4, *DBCheckBox5;
    ui::DBEdit *EditNUMCOPF, *EdiCFMTFRES, *EditCFMTREB, *EditNUMCOPA, *EditCFMTALBA;
    ui::SpeedButton *SBFMTFRES, *SBFMTREB, *SBFMTALBA;
    ui::Button *bbn_gravar, *bbn_Sortir, *bbn_Imprimir;
    ui::OpenDialog OpenDialog1;

    QString CampClau = QStringLiteral("CODIE");
    QString TitolFitxa = QStringLiteral("Empresa");
    QString IndexLlista;
    QString NumeracioAutomatica = QStringLiteral("N");

    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void TMNewRecord();
    bool Validacions();
    void DadesObligatories();
    void Numera();
    void bbn_gravarClick();
    void bbn_SortirClick();
    void bbn_ImprimirClick();
    // A layout button: chooses a file of the layout directory for the field.
    void TriaFormat(const QString& directori, const QString& camp);

private:
    void creaEmpresa();
    void modificaEmpresa();
    void marcaCanvi();
    bool canviPendent();
    bool llistaCongelada_ = false;
};

} // namespace core
