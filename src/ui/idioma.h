// The interface language and the choice between the two texts of a pair.
#pragma once

#include <QString>

#include <functional>

namespace ui {

// The program's language: "C" is Catalan, any other value Spanish. Starts as "E".
QString Idioma();
void setIdioma(const QString& idioma);

// Lets the program keep its language in its own globals: when set, Idioma() asks it and
// setIdioma() is no longer the source. An empty function goes back to the value held here.
void setIdiomaProvider(std::function<QString()> provider);

bool EsCatala(); // Idioma() is exactly "C"

// The Catalan text when the language is "C", the Spanish text for any other language.
QString TextIdioma(const QString& catala, const QString& castella);

// Qt's own texts (the print, file, colour and font dialogs, the standard buttons) in the language
// given ("C" Catalan, any other Spanish), from the translations installed with Qt; the default
// locale follows. Replaces what an earlier call loaded. False when no translation was found.
bool LoadQtTranslations(const QString& idioma);

} // namespace ui
