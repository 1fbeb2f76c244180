// Stored passwords of the users table: a salted Argon2id hash (libsodium's crypto_pwhash_str),
// or, in rows written before hashes existed, the plain password of at most 10 characters.
#pragma once

#include <QString>

namespace core {

constexpr int MaxContrasenya = 10;

// The stored form of a password (its first 10 characters). Throws std::runtime_error when the
// hash cannot be made (out of memory).
QString HashContrasenya(const QString& contrasenya);
// A stored value of at most 10 characters is a plain password; a longer one a hash.
bool EsHashContrasenya(const QString& guardada);
bool VerificaContrasenya(const QString& contrasenya, const QString& guardada);

}  // namespace core
