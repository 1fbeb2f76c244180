// The menu commands of the master files.
#pragma once

namespace masterfiles {

// Registers the main menu's commands that open the master files' list forms.
void Registra();

} // namespace masterfiles
