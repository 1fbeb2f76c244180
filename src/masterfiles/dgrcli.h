// The group record form: adds, modifies or consults one group of the kind TipusGrup names (see the
// groups list), numbered from the NUMERA.DBF of the directory that holds that kind.
#pragma once

#include "masterfiles/pattern.h"

namespace masterfiles {

class TFrmMGRCLI;

// The kind of group the next record form works on: the opening list's Tag.
int& TipusGrup();

class TFrmDGRCLI : public TFrmDBase {
    Q_OBJECT
public:
    explicit TFrmDGRCLI(TFrmMGRCLI* llista, QWidget* parent = nullptr);

    ui::Label *LblCODIG, *LblNOMGRUP;
    ui::DBEdit *EditCODIG, *EditNOMGRUP;

    int Tipus = 1;        // TipusGrup when the form was made
    QString DirNumeracio; // the directory whose NUMERA.DBF numbers the groups of this kind

protected:
    void PresetsFormShow() override;
    QString DirectoriNumeracio() const override { return DirNumeracio; }
    bool DadesOmplertes() const override;
};

} // namespace masterfiles
