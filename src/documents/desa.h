// Saving and deleting a document with its lines, the delivery notes it bills and the stock it moves,
// so that a failure never leaves half a document behind.
//
// A new document: any line already stored under its number belongs to no header (the duplicate test
// has passed) and is dropped; the lines are written, then the header, then the delivery notes are
// marked; an error on the way undoes what was written and goes on to the caller. A header is never
// visible without all of its lines.
//
// A modified document: the new lines are first written out of sight (line numbers from 10000 on,
// which no reader's range (number, 0)..(number, 9999) reaches) and a marker line 19999 says they are
// complete; then the header is written, the old lines go and the new ones take their numbers, the
// marks of the delivery notes are moved; an error undoes all of it (the old header and lines come
// back). A process killed in the middle leaves the hidden lines behind: `ReparaDocument` (run before
// a document is modified or saved) drops them when the marker is missing, and otherwise finishes
// the change and recomputes the header's totals from the lines.
//
// The stock moves once the document is whole. When a move fails the document stays saved and the
// user is told that the stock recalculation puts the stock right.
#pragma once

#include "dbf/table.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace documents {

// The header values the lines and marks of a save take.
struct DadesDocument {
    double Numero = 0;
    double Client = 0;
    dbf::Date Data;
    QString Tipus; // TIPFRA: "A" for an invoice made from delivery notes
};

// What tells one kind of document from another.
struct TipusDocument {
    const char* Taula;         // the headers, in the company's directory
    const char* TaulaLinies;   // the saved lines, in the company's directory
    const char* TaulaTemporal; // the lines being edited, in the general directory
    const char* CampClau;      // the document number in the header
    const char* CampClauLinies; // the document number in the lines
    const char* TagClau;       // a header tag on the number alone
    const char* OperacioEstoc; // what a saved line does to the stock ("Resta"); nullptr: nothing
    bool Albarans;             // lines of kind "A" stand for delivery notes, marked with the number
    // Appends to `desti` a copy of the current row of `origen` as line `linia` of the document.
    std::function<void(dbf::Table& origen, dbf::Table& desti, const DadesDocument& doc, int linia)> CopiaLinia;
    // Recomputes the totals of the current header row from the lines (ranged), leaving it in edit.
    std::function<bool(dbf::Table& capcalera, dbf::Table& linies, QString& missatge)> Totals;
};

const TipusDocument& TipusFactura();

// What a save has to tell the user besides its own messages: a delivery note it could not mark and
// a stock move that failed. Empty when all went well.
struct ResultatGravacio {
    QString Avis;
    bool ErrorEstoc = false; // a stock move failed (told in Avis): the rest were not made
};

// The lines table of a run of new documents (a batch invoicing run), open once for the run with
// its append lock held from one document to the next instead of taken for each. Other stations wait
// meanwhile, so the lock is handed back after each document once it has been held for
// `cedeixCada`, and taken again by the next save; other stations always see whole documents.
class LiniesLot {
public:
    explicit LiniesLot(const TipusDocument& tipus, std::chrono::milliseconds cedeixCada = std::chrono::seconds(1));
    LiniesLot(const LiniesLot&) = delete;
    LiniesLot& operator=(const LiniesLot&) = delete;
    // The table, its lock held.
    dbf::Table& Taula();
    // A document is saved (or given up): the lock goes back if it has been held long enough.
    void DocumentFet();

private:
    dbf::Table linies_;
    std::optional<dbf::AppendBatch> lot_;
    std::chrono::milliseconds cedeixCada_;
    std::chrono::steady_clock::time_point des_;
};

// Saves a new document numbered `doc.Numero` whose lines are the current range of `temporals`.
// `postCapcalera` writes the header row with its final number. ui::Exception (or the engine's error)
// when it fails, with nothing written. In a run, `lot` holds the lines table.
ResultatGravacio GravaDocumentNou(const TipusDocument& tipus, const DadesDocument& doc, dbf::Table& temporals,
                                  const std::function<void()>& postCapcalera, LiniesLot* lot = nullptr);
// Saves a modified document: its stored lines are replaced by the current range of `temporals`.
ResultatGravacio GravaDocumentModificat(const TipusDocument& tipus, const DadesDocument& doc, dbf::Table& temporals,
                                        const std::function<void()>& postCapcalera);
// Deletes a document, its lines and the marks of its delivery notes, giving the stock back; the
// header row goes last.
ResultatGravacio EsborraDocument(const TipusDocument& tipus, double numero);

// Finishes or drops a change of the document's lines that a killed process left half done; true
// when there was one.
bool ReparaDocument(const TipusDocument& tipus, double numero);

// Moves the stock of a document's lines, read before they change: each line's article by its
// quantity, with `operacio` ("Resta" subtracts). A line whose move fails is told in the result.
struct LiniaEstoc {
    QString Article;
    double Quantitat = 0;
};
std::vector<LiniaEstoc> LiniesEstoc(dbf::Table& linies);

} // namespace documents
