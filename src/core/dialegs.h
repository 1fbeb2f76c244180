// Language text selection and the message boxes the core routines show.
#pragma once

#include "ui/idioma.h"
#include "ui/messages.h"

#include <QString>

namespace core {

using ui::TextIdioma;

// An error box with an OK button.
void MissatgeError(const QString& text);
// An information box with an OK button.
void MissatgeInformacio(const QString& text);
// A warning box with an OK button.
void MissatgeAvis(const QString& text);

}  // namespace core
