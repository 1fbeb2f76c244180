// The catalogues of the installation (tables, index tags, relations), the rebuilding of every
// index and the pack of every table, and the check that refuses deleting a key still in use.
#pragma once

#include "dbf/table.h"
#include "ui/form.h"

#include <QString>
#include <QStringList>

namespace core {

// The one table the index builder works on.
struct TaulaAIndexar {
    QString directori;  // ends with the separator
    QString arxiu;
    QStringList tags, claus, descendents;
};
TaulaAIndexar& TaulaIndexar();

// The progress window of long runs. With Tag 1, its first activation rebuilds every index.
class TFrmGauge : public ui::Form {
    Q_OBJECT
public:
    explicit TFrmGauge(QWidget* parent = nullptr);
    ui::ProgressBar* Gauge1 = nullptr;
    void setMaxim(long maxim);
    void avanca(long pas);
    void FormActivate();

private:
    bool fet_ = false;
    long maxim_ = 0, posicio_ = 0;
};

// The progress window of the run in course (nullptr when none), and the step each file advances it.
TFrmGauge*& GaugeActiu();

// A work directory of its own beside a table (in `dir`), removed with everything in it on every way
// out. A table rebuilt there keeps its own file name, as its index and memo headers record it.
class DirectoriObra {
public:
    explicit DirectoriObra(const QString& dir);
    ~DirectoriObra();
    DirectoriObra(const DirectoriObra&) = delete;
    DirectoriObra& operator=(const DirectoriObra&) = delete;
    const QString& cami() const { return cami_; }

private:
    QString cami_;
};

// Puts the table `copia` (built in a DirectoriObra) in place of the table `cami`, with its index and
// memo files: each is renamed over the old one, the table's own file last. An old index or memo that
// the copy does not have goes.
void SubstitueixTaula(const QString& copia, const QString& cami);

// A table name of the catalogues is a bare file name: not blank, with no "/", "\\" or "..".
bool NomTaulaValid(const QString& nom);

bool CarregaCatalegIndexs(const QString& cataleg, const QString& taula);
void AlliberaCatalegIndexs();
// Rebuilds every tag of TaulaIndexar(). The table is held exclusively for the whole rebuild (a table
// in use elsewhere stops the run with its tags as they were) and opens even when its index cannot
// be read. The new index is built on a copy and swapped in only once every tag is made: a key the
// engine refuses throws with the old index whole.
void RegeneraIndexs(bool progres);
void TreuMarcaIndexProduccio(const QString& cami);
void CompactaTaula(const QString& cami);
qint64 MidaReindexacio(const QString& directori);
void ReindexaTot(const QString& dirGeneral, const QString& nomCurt);
// True when the current row's key may be deleted (no catalogued child with TIPIR 1 holds it).
bool ComprovaRelacions(dbf::Table& pare);

}  // namespace core
