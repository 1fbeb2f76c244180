#include "core/contrasenya.h"

#include "core/camins.h"
#include "core/cataleg.h"
#include "core/dialegs.h"
#include "core/taules.h"
#include "install/dictionary.h"

#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <stdexcept>

namespace core {

namespace {
void inicia() {
    static const bool ok = sodium_init() >= 0;
    if (!ok) throw std::runtime_error("The password library could not start");
}
}  // namespace

QString HashContrasenya(const QString& contrasenya) {
    inicia();
    const QByteArray plain = contrasenya.left(MaxContrasenya).toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, plain.constData(), quint64(plain.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("The password could not be hashed");
    return QString::fromLatin1(out);
}

bool EsHashContrasenya(const QString& guardada) { return guardada.size() > MaxContrasenya; }

bool VerificaContrasenya(const QString& contrasenya, const QString& guardada) {
    const QString typed = contrasenya.left(MaxContrasenya);
    if (!EsHashContrasenya(guardada)) return typed == guardada;
    inicia();
    const QByteArray plain = typed.toUtf8();
    const QByteArray hash = guardada.toLatin1();
    return crypto_pwhash_str_verify(hash.constData(), plain.constData(), quint64(plain.size())) == 0;
}

namespace {
// The longest text crypto_pwhash_str writes.
constexpr int kAmpladaHash = int(crypto_pwhash_STRBYTES) - 1;
} // namespace

bool CapHashContrasenya(const dbf::Table& usuaris) {
    const int camp = usuaris.fieldIndex("CPASS");
    return camp >= 0 && usuaris.fields()[size_t(camp)].width >= kAmpladaHash;
}

QString TextTaulaUsuarisAntiga() {
    return TextIdioma(
        "La taula d'usuaris és d'una versió antiga i no pot guardar contrasenyes xifrades. "
        "Reindexeu l'aplicació (ordre REIN) per actualitzar-la; la contrasenya no s'ha canviat.",
        "La tabla de usuarios es de una versión antigua y no puede guardar contraseñas cifradas. "
        "Reindexe la aplicación (orden REIN) para actualizarla; la contraseña no se ha cambiado.");
}

bool ActualitzaTaulaUsuaris(const QString& dirGeneral) {
    const std::string_view nomUsuaris = install::kTaulaUsuaris;
    const install::FieldSpec* plantilla = install::GetTable(nomUsuaris).field("CPASS");
    const int amplada = std::max(plantilla ? plantilla->def.width : 0, kAmpladaHash);
    dbf::Table vella;
    vella.open(s(dirGeneral), std::string(nomUsuaris), dbf::OpenMode::Exclusive);
    std::vector<dbf::FieldDef> camps = vella.fields();
    bool estreta = false;
    for (dbf::FieldDef& f : camps) {
        if (dbf::equalsNoCase(f.name, "CPASS") && f.width < kAmpladaHash) {
            f.width = amplada;
            estreta = true;
        }
    }
    if (!estreta) return false;

    const QString cami = q(vella.path());
    const DirectoriObra obra(QFileInfo(cami).absolutePath());
    const QString nom = QFileInfo(cami).fileName();
    dbf::Table::createTable(s(obra.cami()), s(nom), camps);
    QFile::setPermissions(Cami(obra.cami(), nom), QFile::permissions(cami));
    {
        dbf::Table nova;
        nova.open(s(obra.cami()), s(nom), dbf::OpenMode::Exclusive);
        for (const dbf::IndexDef& tag : vella.indexDefs())
            nova.addIndex(tag);
        long files = 0;
        for (vella.first(); !vella.eof(); vella.next()) {
            nova.append();
            for (int i = 0; i < int(camps.size()); ++i)
                nova.setValue(i, vella.value(i));
            nova.post();
            ++files;
        }
        if (nova.recordCount() != files) throw dbf::Error("The widened users table does not hold every row");
    }
    SubstitueixTaula(Cami(obra.cami(), nom), cami);
    return true;
}

}  // namespace core
