// The check of a Spanish tax identification number (personal DNI and its letter forms, company
// CIF, the date form). Results are left in four globals that the caller reads right after the call.
#pragma once

#include <QString>

#include <cstdint>

namespace core {

extern std::int16_t ErrorNIF;  // 0 valid; 1 control character missing (blank 9th); 9 invalid
extern QString MissatgeNIF;    // "NIF incorrecte"/"NIF incorrecto" while invalid, else empty
extern QString DigitNIF;       // the control character the digits call for; " " when none
extern QString TipusNIF;       // "D1".."D5", "C1".."C5"; two blanks when none

// Examines the first 9 characters of the number.
void ComprovaNIF(const QString& nif);

// True when some character of the text is not in the set; false for an empty text.
bool TeCaracterFora(const QString& text, const QString& set);

}  // namespace core
