// The company list: maintaining the companies (Tag 0), opening one (Tag 1) or choosing the company
// that opens at start-up (Tag 2).
#pragma once

#include "core/empreses.h"
#include "ui/dbgrid.h"
#include "ui/form.h"
#include "ui/table.h"

namespace core {

class TFrmMEmpre : public ui::Form {
    Q_OBJECT
public:
    explicit TFrmMEmpre(QWidget* parent = nullptr);
    ~TFrmMEmpre() override;

    ui::Table TG;
    ui::DataSource dsTG;
    ui::DBGrid* dgr_Taula_a_Mantenir = nullptr;
    ui::Button *bbn_Afegir = nullptr, *bbn_Modificar = nullptr, *bbn_Consultar = nullptr,
               *bbn_Esborrar = nullptr, *BtnObrir = nullptr, *bbn_sortir = nullptr;

    // True while the range that hides the companies of kind "X" is applied.
    bool RangActiu = false;

    void FormShow();
    void PosaRange();
    void TreuRange();
    void bbn_AfegirClick();
    void bbn_ModificarClick();
    void bbn_ConsultarClick();
    void bbn_EsborrarClick();
    void BtnObrirClick();
    void dgr_Taula_a_MantenirDblClick();
    void dgr_Taula_a_MantenirKeyDown(ui::Word& key, ui::TShiftState shift);
    void TGBeforeDelete();

    // The selected company's code ("" when the list is empty).
    QString CodiSeleccionat() const;
    // Enables or disables the buttons that need a selected company.
    void ActivaBotons(bool actius);

private:
    void obreFitxa(int mode);
    ReservaEmpresa* reserva_ = nullptr; // the company being deleted, held by bbn_EsborrarClick
};

// The list while it is open: the record form reads its table and its buttons.
TFrmMEmpre*& FrmMEmpre();

} // namespace core
