// Language text selection and the message boxes the core routines show.
#pragma once

#include <QString>

namespace core {

// The Catalan text when the language is "C", the Spanish text for any other language.
QString TextIdioma(const QString& catala, const QString& castella);

// An error box with an OK button.
void MissatgeError(const QString& text);

}  // namespace core
