// The preferences window and the numbering window.
#pragma once

#include "ui/dataset.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"
#include "ui/table.h"

class QGroupBox;

namespace core {

class TFrmCFG : public ui::Form {
    Q_OBJECT
public:
    explicit TFrmCFG(QWidget* parent = nullptr);

    ui::Notebook* Notebook1;
    ui::CheckBox *ChkPass, *ChkEmpiniul, *ChkLprevisF, *ChkSons;
    ui::RadioGroup* RGIdioma;
    ui::Label *Label1, *Label2, *Label3;
    ui::Edit *EdIRPF, *EdTIVA, *EdEuro;
    ui::Button *BtnAceptar, *BtnCancel;

    void FormShow();
    // Takes every value back; nothing changes when one of them does not convert.
    void BtnAceptarClick();
};

class TFrmNumera : public ui::Form {
    Q_OBJECT
public:
    explicit TFrmNumera(QWidget* parent = nullptr);
    ~TFrmNumera() override;

    ui::Table* Table1;
    ui::DataSource* DataSource1;
    ui::DBGrid* DBGrid1;
    QGroupBox* GrBNum;
    ui::DBText *DBText1, *DBText2;
    ui::DBCheckBox* DBChkAuto;
    ui::Label* LblUltimn;
    ui::DBEdit* EditNULTIM;
    ui::Button *bbnGravar, *BtnSortir;

    void FormShow();
    void DBChkAutoClick();
    void bbnGravarClick();
    void GrBNumExit();

private:
    QMetaObject::Connection canviFocus_;
};

}  // namespace core
