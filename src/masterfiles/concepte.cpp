#include "masterfiles/concepte.h"

#include "core/globals.h"
#include "core/rutines.h"
#include "core/taules.h"
#include "masterfiles/pattern.h"
#include "ui/dbcontrols.h"

#include <QScopedValueRollback>
#include <QSet>

namespace masterfiles {

namespace {

// The concept code the text starts with; 0 when it starts with none.
int codiInicial(const QString& text) {
    const QString inici = core::TreuEspais(text.left(3));
    if (inici.size() != 3) return 0;
    bool ok = false;
    const int codi = inici.toInt(&ok);
    return ok && codi > 0 ? codi : 0;
}

} // namespace

std::optional<QString> ConcepteAutomatic(const QString& text, dbf::Table& concep) {
    const int codi = codiInicial(text);
    if (codi <= 0) return std::nullopt;
    if (!core::ExisteixCodi(QString::number(codi), concep, QStringLiteral("CODIC"), false,
                            QStringLiteral("N")))
        return std::nullopt;
    return QString::fromStdString(concep.asString("CONCEPTE"));
}

bool SubstitueixConcepte(ui::Edit* edit) {
    // Replacing the text runs the change event again: that nested run has nothing left to do.
    static bool enCurs = false;
    if (!edit || enCurs) return false;
    auto* dbEdit = qobject_cast<ui::DBEdit*>(edit);
    // A record being shown is not retyped.
    if (dbEdit && !dbEdit->link().Editing()) return false;
    QScopedValueRollback<bool> guarda(enCurs, true);

    dbf::Table& concep = TaulaCompartida(Arx().TableConcep, core::G().DirDbgen, QStringLiteral("CONCEP.DBF"));
    QString text = edit->Text();
    QSet<int> seguits;
    bool substituit = false;
    while (const int codi = codiInicial(text)) {
        if (seguits.contains(codi)) break;
        seguits.insert(codi);
        const std::optional<QString> concepte = ConcepteAutomatic(text, concep);
        if (!concepte) break;
        text = *concepte;
        substituit = true;
    }
    if (!substituit) return false;
    edit->setText(text);
    edit->setCursorPosition(int(text.size()));
    if (dbEdit) dbEdit->link().Modified();
    return true;
}

} // namespace masterfiles
