// The bulk price update: one tariff, all ten tariffs or the purchase price of every article whose
// code and group fall in two ranges, raised by an amount, by a percentage, or divided by a
// conversion rate. It works on the article table of the company that owns the articles, so every
// company sharing that table sees the new prices.
//
//     auto f = std::make_unique<TFrmActuPreus>();
//     f->ShowModal();
#pragma once

#include "ui/controls.h"
#include "ui/form.h"

namespace masterfiles {

class TFrmActuPreus : public ui::Form {
    Q_OBJECT
public:
    explicit TFrmActuPreus(QWidget* parent = nullptr);
    ~TFrmActuPreus() override;

    // Which prices change: 0 the tariff typed in EdTarifa, 1 every tariff, 2 the purchase price.
    int PreusActualitzats() const { return RGCamps->ItemIndex(); }
    // How they change: 0 plus an amount, 1 plus a percentage, 2 divided by a conversion rate.
    int ModeActualitzacio() const { return RGActu->ItemIndex(); }

    ui::Label* Label1;
    ui::Edit* EdArticdes;
    ui::SpeedButton* SBArticDes;
    ui::Label* Label2;
    ui::Edit* EdArticfins;
    ui::SpeedButton* SBArticfins;
    ui::Label* Label3;
    ui::Edit* EdGrupDes;
    ui::SpeedButton* SBGRDes;
    ui::Label* Label4;
    ui::Edit* EdGrupFins;
    ui::SpeedButton* SBGrFins;
    ui::RadioGroup* RGCamps;
    ui::Edit* EdTarifa;
    ui::RadioGroup* RGActu;
    ui::Edit* EdLineal;
    ui::Edit* EdPercen;
    ui::Edit* EdEuro;
    ui::Button* bbnActu;
    ui::Button* bbnSortir;

    void FormShow();
    void RGActuClick();
    void bbnActuClick();
    // The new price from an old one, with the amount read from the mode's edit.
    double Actualitza(double x) const;
    // Both article edits: F4 opens the search, F8 the fragment search.
    void EdArticdesKeyDown(ui::Edit* sender, ui::Word& key, ui::TShiftState shift);
    void SBArticDesClick();
    void SBArticfinsClick();
    void BuscaArtic(ui::Edit* desti);
    void BuscaLArtic(ui::Edit* desti);
    // Both group edits: F4 opens the search of article groups.
    void EdGrupDesKeyDown(ui::Edit* sender, ui::Word& key, ui::TShiftState shift);
    void SBGRDesClick();
    void SBGrFinsClick();
    void BuscaGRARTIC(ui::Edit* desti);

private:
    ui::Edit* editQuantitat() const;
};

// Registers the main menu's command "Actualitzarpreus1", which opens the window.
void RegistraActuPreus();

} // namespace masterfiles
