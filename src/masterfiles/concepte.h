// Automatic concepts: a description or concept line whose text starts with the three digits of a
// known concept code becomes that concept's text as it is typed.
#pragma once

#include "dbf/table.h"

#include <QString>

#include <optional>

namespace ui {
class Edit;
}

namespace masterfiles {

// The text of the concept whose code the first three characters of `text` spell (three characters
// after removing trailing blanks, read as a whole number above 0, found through the tag "CODIC" of
// `concep`); nothing when they spell none.
std::optional<QString> ConcepteAutomatic(const QString& text, dbf::Table& concep);

// The rule applied to an edit, from its change event: its whole text becomes the concept's text, and
// so on while the new text starts with another code. Each code is followed once in a run, so that
// concepts that name one another end. A data-aware edit is changed only while its record is being
// edited, and its field takes the new text like a typed one. True when the text was replaced.
bool SubstitueixConcepte(ui::Edit* edit);

} // namespace masterfiles
