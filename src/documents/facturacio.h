// The batch invoicing runs: one direct invoice for every client of an invoicing template, and one
// invoice for every client with delivery notes pending at a date. Each invoice is numbered, totalled
// and saved as the invoice form saves it (GravaDocumentNou), one after the other: an invoice is whole
// before the next one starts, so a run that stops keeps every invoice it made and nothing of the one
// it stopped at.
//
// Each run builds its invoices' lines in "TMPFLIN.DBF" under a range claimed for the run
// (RangTemporal), never under the invoice's number, which another station or company may be using.
// A client whose rows another station holds (a delivery note being edited) is skipped and told; the
// run goes on with the next one. The dialogs check the dates, the template and the numbering and ask
// for confirmation before they call these routines.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace documents {

// How far a run has gone: the number of steps is told once, then each step.
struct ProgresLot {
    std::function<void(long maxim)> Inici;
    std::function<void()> Pas;
};

struct ResultatLot {
    int Fetes = 0;        // invoices made
    QString Error;        // why the run stopped; empty when it ran to the end
    QString Client;       // the client it stopped at (empty when it stopped before any)
    QString Duplicat;     // the number that already existed, when that stopped it
    QString DataDuplicat; //   and that invoice's date
    QStringList Saltats;  // clients left out, each with its reason
    QStringList Avisos;   // what the saves had to tell (a stock move that failed ...)
};

// Whether invoices are numbered automatically (the runs refuse to start otherwise), and the refusal.
bool NumeracioFacturesAutomatica();
QString TextNumeracioManual();

// One invoice for every client whose NNUMPLA is the template, with the template's header and lines,
// dated `data`. The template must exist and invoice numbering be automatic.
ResultatLot FacturaPlantilla(double plantilla, const QDate& data, const ProgresLot& progres = {});

// One invoice made from delivery notes for every client with notes pending on `fins` (dated up to
// it), dated `data`, with one text line per note; the notes take the invoice's number.
ResultatLot FacturaAlbarans(const QDate& fins, const QDate& data, const ProgresLot& progres = {});

} // namespace documents
