// The fragment search dialog: clients by a fragment of their address, articles by a fragment of their name.
// The typed text only ever reaches the query as the value of its parameter.
//
//     auto f = std::make_unique<TFrmBuscaL>();
//     f->Tag = TipusCerca::Article;
//     f->CampResultat = "CCODIART";
//     if (f->ShowModal() == ui::mrOk) ... f->ValorResultat ...
#pragma once

#include "core/globals.h"
#include "sql/query.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <memory>

namespace core {

class TFrmBuscaL : public ui::Form {
    Q_OBJECT
public:
    explicit TFrmBuscaL(QWidget* parent = nullptr);
    ~TFrmBuscaL() override;

    ShortText<255> CampResultat;
    ShortText<255> ValorResultat;

    ui::Label* Label2;
    ui::Edit* EdBuscar;
    ui::Button* BtnBuscar;
    ui::DBGrid* DBGrid1;
    ui::Button* BtnSelec;
    ui::Button* CancelBtn;
    ui::DataSource* DataSource1;

    // The queries, and the data sets the grid reads them through.
    std::unique_ptr<sql::Query> QueryClients, QueryArtic;
    std::unique_ptr<ui::DataSet> DadesClients, DadesArtic;

    void FormShow();
    void EdBuscarChange();
    void BtnBuscarClick();
    void DBGrid1DblClick();
    void BtnSelecClick();

private:
    ui::DataSet* dades() const;
    sql::Query* query() const;
};

} // namespace core
