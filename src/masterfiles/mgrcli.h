// The groups list, one form for the three kinds of groups chosen by its Tag (TipusGrup): 1 the client
// groups of "GRCLI.DBF" in the client files, 2 the article groups of "GRART.DBF" and 3 the expense
// groups of "GREOS.DBF" in the article files. A group still named by a client, an article, a supplier
// or a document line of the companies that use those files cannot be deleted.
#pragma once

#include "masterfiles/pattern.h"

namespace masterfiles {

namespace TipusGrups {
constexpr int Clients = 1;
constexpr int Articles = 2;
constexpr int Despeses = 3;
} // namespace TipusGrups

class TFrmMGRCLI : public TFrmMBase {
    Q_OBJECT
public:
    // The kind is the form's Tag, set by the opener before the form shows.
    explicit TFrmMGRCLI(QWidget* parent = nullptr);

    void ObreTaula() override;
    void TgBeforeDelete() override;

protected:
    QString DirectoriTaula() const override;
    QString NomTaula() const override;
    std::vector<Ordre> Ordres() const override;
    void EtiquetesCastella() override;
    std::unique_ptr<ui::Form> CreaFitxa() override;
};

} // namespace masterfiles
