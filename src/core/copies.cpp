#include "core/copies.h"

#include "core/camins.h"
#include "core/dialegs.h"
#include "core/rutines.h"
#include "core/taules.h"
#include "sql/batch_move.h"
#include "sql/query.h"

#include <QFileInfo>

#include <filesystem>

namespace core {

namespace {

// "select * from" the file, with a second line for the clause when there is one.
void preparaConsulta(sql::Query& consulta, const QString& arxiu, const QString& clausula,
                     const ParametresSql& parametres) {
    consulta.addSql(s("select * from \"" + arxiu + "\" "));
    if (!EsBuit(clausula)) consulta.addSql(s(clausula));
    for (const auto& [nom, valor] : parametres)
        consulta.setParam(nom, valor);
}

// The rows of a file that a clause selects: with no clause the table itself, read in its stored
// order (its fields are then copied as stored), else a query walked once. `directa` false reads
// the whole file through a query too.
class Origen {
public:
    Origen(const QString& dir, const QString& arxiu, const QString& clausula, const ParametresSql& parametres,
           bool directa = true)
        : consulta_(s(dir)) {
        if (directa && EsBuit(clausula)) {
            taula_.open(s(dir), s(arxiu), dbf::OpenMode::Shared);
            return;
        }
        consulta_.setUniDirectional(true);
        preparaConsulta(consulta_, arxiu, clausula, parametres);
        consulta_.open();
    }
    dbf::Dataset& files() { return taula_.isOpen() ? static_cast<dbf::Dataset&>(taula_) : consulta_; }

private:
    dbf::Table taula_;
    sql::Query consulta_;
};

void copia(const QString& dirOrigen, const QString& arxiuOrigen, const QString& dirDesti,
           const QString& arxiuDesti, const QString& clausula, const ParametresSql& parametres) {
    Origen origen(dirOrigen, arxiuOrigen, clausula, parametres);
    sql::BatchMove moviment(origen.files(), s(dirDesti), s(arxiuDesti));
    moviment.execute();
}

} // namespace

ResultatAfegir AfegeixArxiuATaula(dbf::Table& desti, const QString& origen, const QString& condicio,
                                  const ParametresSql& parametres) {
    ResultatAfegir resultat;
    QString cami = origen;
    cami.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo info(cami);
    const QString dirOrigen = cami.contains(QLatin1Char('/')) ? info.path() : QStringLiteral(".");
    const QString arxiuOrigen = info.fileName();
    if (arxiuOrigen.isEmpty() || !QFileInfo(Cami(dirOrigen, arxiuOrigen)).isFile()) {
        MissatgeError("Arxiu no existeix " + origen);
        return resultat;
    }

    const QString dirDesti = QFileInfo(q(desti.path())).absolutePath();
    // A cursor of its own, so that the caller's position and state are not disturbed.
    dbf::Table destinacio;
    destinacio.open(s(dirDesti), q(desti.path()).section(QLatin1Char('/'), -1).toStdString(),
                    dbf::OpenMode::Shared, desti.indexName());

    QString clausula;
    if (!EsBuit(condicio)) clausula = " where " + condicio;
    // A table appended to itself gets its rows once more: read whole first, as a query result.
    std::error_code ec;
    const bool mateixa = std::filesystem::equivalent(s(cami), desti.path(), ec);
    Origen font(dirOrigen, arxiuOrigen, clausula, parametres, !mateixa);
    dbf::Dataset& files = font.files();

    sql::BatchMove moviment(files, destinacio);
    moviment.clearMappings();
    for (const dbf::FieldDef& camp : files.fields())
        if (destinacio.fieldIndex(camp.name) >= 0) moviment.addMapping(camp.name);
    if (moviment.mappings().empty()) {
        // Nothing to append by: the rows are left where they are.
        MissatgeAvis(dirDesti + " no te camps amb el mateix nom que " + origen);
        return resultat;
    }
    moviment.setProblemTableName("problem.dbf");
    moviment.execute();
    resultat.fet = true;
    resultat.afegides = moviment.movedCount();
    resultat.problemes = moviment.problemCount();
    if (!moviment.problemTableFile().empty())
        resultat.taulaProblemes = Cami(dirDesti, q(moviment.problemTableFile()));
    destinacio.close();
    if (desti.state() == dbf::State::Browse) desti.refresh();
    if (resultat.problemes > 0)
        MissatgeAvis(dirDesti +
                     ".Appendfrom. Problemes de conversió: " + QString::number(resultat.problemes) +
                     (resultat.taulaProblemes.isEmpty()
                          ? QString()
                          : TextIdioma("\nFiles rebutjades a: ", "\nFilas rechazadas en: ") +
                                resultat.taulaProblemes));
    return resultat;
}

void CreaCopiaBuida(const QString& dirOrigen, const QString& arxiuOrigen, const QString& dirDesti,
                    const QString& arxiuDesti) {
    // No row is selected, so nothing of the source is ever written into the copy.
    copia(dirOrigen, arxiuOrigen, dirDesti, arxiuDesti, QStringLiteral("where 1 = 0"), {});
}

void CopiaConsultaATaula(const QString& dirOrigen, const QString& arxiuOrigen, const QString& dirDesti,
                         const QString& arxiuDesti, const QString& clausula,
                         const ParametresSql& parametres) {
    copia(dirOrigen, arxiuOrigen, dirDesti, arxiuDesti, clausula, parametres);
}

} // namespace core
