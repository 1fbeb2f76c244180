// The delivery-note list: "ALBA.DBF" of the open company, newest first, by date, by client or by the
// invoice that billed each note, from which notes are added, modified, consulted and deleted. A
// billed note can only be consulted; deleting a pending one gives back the stock of its lines and
// deletes them.
#pragma once

#include "documents/desa.h"
#include "masterfiles/pattern.h"

namespace documents {

class TFrmMALBA : public masterfiles::TFrmMBase {
    Q_OBJECT
public:
    explicit TFrmMALBA(QWidget* parent = nullptr);
    ~TFrmMALBA() override;

    // Refused for a billed note.
    void bbnModificarClick();

protected:
    QString DirectoriTaula() const override;
    QString NomTaula() const override { return QStringLiteral("ALBA.DBF"); }
    std::vector<masterfiles::Ordre> Ordres() const override;
    QString EmpresaCaption() const override;
    void EtiquetesCastella() override;
    std::unique_ptr<ui::Form> CreaFitxa() override;
    void EsborraFila() override;

private:
    bool facturat();
};


// The command of the menu item "Albarans1".
void RegistraAlbarans();

} // namespace documents
