#include "core/contrasenya.h"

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

}  // namespace core
