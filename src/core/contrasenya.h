// Stored passwords of the users table: a salted Argon2id hash (libsodium's crypto_pwhash_str),
// or, in rows written before hashes existed, the plain password of at most 10 characters.
#pragma once

#include "dbf/table.h"

#include <QString>

namespace core {

constexpr int MaxContrasenya = 10;

// The stored form of a password (its first 10 characters). Throws std::runtime_error when the
// hash cannot be made (out of memory).
QString HashContrasenya(const QString& contrasenya);
// A stored value of at most 10 characters is a plain password; a longer one a hash.
bool EsHashContrasenya(const QString& guardada);
bool VerificaContrasenya(const QString& contrasenya, const QString& guardada);

// Whether the users table's CPASS can hold any hash. Older tables keep CPASS 10 wide, too narrow for
// one, until ActualitzaTaulaUsuaris widens it.
bool CapHashContrasenya(const dbf::Table& usuaris);
// The message that refuses setting a password in such a table.
QString TextTaulaUsuarisAntiga();

// Widens CPASS of the users table "ZAX.DLL" of `dirGeneral` to the width of the installation's
// template when it is narrower than a hash. The table, held exclusively, is rebuilt aside with every
// row and tag and swapped in whole. True when it was widened; throws dbf::LockError when another
// station uses the table (nothing changed) and dbf::Error when the rebuild fails (the old table stays).
bool ActualitzaTaulaUsuaris(const QString& dirGeneral);

}  // namespace core
