// The document print dialogs hooked into the program: the document forms' printing after a save or
// a collection, and the menu commands that open the dialogs.
#pragma once

namespace printing {

void RegistraImpressions();

} // namespace printing
