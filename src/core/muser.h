// The users list: the users table "ZAX.DLL" of the general directory in a grid, with the buttons that
// add, delete, modify and consult users.
#pragma once

#include "ui/dbgrid.h"
#include "ui/form.h"
#include "ui/table.h"

namespace core {

constexpr const char* kTaulaUsuaris = "ZAX.DLL";

class TFrmMUser : public ui::Form {
    Q_OBJECT
public:
    explicit TFrmMUser(QWidget* parent = nullptr);
    ~TFrmMUser() override;

    ui::Table TG;
    ui::DataSource dsTG;
    ui::DBGrid* GridTG = nullptr;
    ui::Button *bbn_Afegir = nullptr, *bbn_Esborrar = nullptr, *bbn_Modificar = nullptr,
               *bbn_Consultar = nullptr, *bbn_sortir = nullptr;

    QString CampClauLlista, CampNomLlista;

    void FormCreate();
    void FormShow();
    void bbn_EsborrarClick();
    void ObreFitxa(int mode);
    void ActivaBotons(bool actius);
};

// The list while it is open: the record form reads its table and its buttons.
TFrmMUser*& FrmMUser();

} // namespace core
