// The general search dialog: a grid over one table of the open company in a chosen order, moving to
// the nearest key while the user types, and a button that opens the table's maintenance list.
//
//     auto f = std::make_unique<TFrmBusca>();
//     f->Tag = TipusCerca::Client;
//     f->OrdreInicial = 1;  // by name
//     f->CampResultat = "NCODICL";
//     if (!codi.isEmpty()) { f->TextPosicio = codi; f->OrdrePosicio = 0; }
//     if (f->ShowModal() == ui::mrOk) ... f->ValorResultat ...
#pragma once

#include "core/globals.h"
#include "ui/dbgrid.h"
#include "ui/form.h"
#include "ui/table.h"

#include <QStringList>

#include <cstdint>
#include <memory>

namespace dbf {
class Table;
}

namespace core {

// The kind of record a search dialog looks for (its Tag).
namespace TipusCerca {
constexpr int GrupClients = 3;
constexpr int GrupArticles = 4;
constexpr int GrupDespeses = 5;
constexpr int Venedor = 7;
constexpr int Client = 8;
constexpr int Article = 9;
constexpr int Proveidor = 10;
constexpr int Factura = 12;
constexpr int TipusIVA = 16;
constexpr int Compra = 18;
constexpr int Plantilla = 24;
constexpr int Albara = 27;
} // namespace TipusCerca

class TFrmBusca : public ui::Form {
    Q_OBJECT
public:
    explicit TFrmBusca(QWidget* parent = nullptr);
    ~TFrmBusca() override;

    // Set by the caller before ShowModal.
    std::int16_t OrdreInicial = 0;
    std::int16_t OrdrePosicio = 0;
    ShortText<255> TextPosicio;
    ShortText<255> CampResultat;
    // The result: the text of CampResultat in the chosen row (emptied when the dialog shows).
    ShortText<255> ValorResultat;
    // Per order option: the index tag, and the field the typed text positions on.
    QStringList LlistaIndexs;
    QStringList LlistaCamps;

    ui::Label* LblOrdre;
    ui::ComboBox* CbOrdre;
    ui::Label* Label2;
    ui::Edit* EdBuscar;
    ui::DBGrid* DBGrid1;
    ui::Button* BtnSelec;
    ui::Button* CancelBtn;
    ui::Button* BtnAltes;
    ui::DataSource* DataSource1;

    // One table per kind; only the kind's one is opened.
    std::unique_ptr<ui::Table> TableGRCLI, TableGRART, TableGREOS, TableVDORS, TableClients, TableArtic,
        TableProveid, TableFRES, TableTIVA, TableCOMPRES, TablePLAN, TableALBA;

    // The table the grid shows (null before the dialog shows or for an unknown kind).
    ui::Table* Taula() const { return taula_; }

    void FormCreate();
    void FormShow();
    void CbOrdreChange();
    void EdBuscarKeyPress(QChar& key);
    void Posiciona(const QString& text);
    void DBGrid1DblClick();
    void BtnSelecClick();
    void BtnAltesClick();
    void FormClose(ui::CloseAction& action);
    void TableClientsCalcFields(ui::DataSet& ds);
    void TableProveidCalcFields(ui::DataSet& ds);
    void TableCOMPRESCalcFields(ui::DataSet& ds);

    // The menu item whose list form maintains the kind's table; empty for the kinds without one.
    static QString OrdreManteniment(int tipus);

private:
    void setIndex(int option);

    ui::Table* taula_ = nullptr;
};

// A list form opened from the search's "Manteniment" button tells, as it closes, which row of its
// table it left current, so that the search stands on the same row afterwards.
void AnotaFilaManteniment(const dbf::Table& table);
void AnotaFilaManteniment(const QString& path, long recno);

} // namespace core
