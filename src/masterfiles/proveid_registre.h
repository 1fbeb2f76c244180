// The menu commands of the suppliers and the warehouse entries.
#pragma once

namespace masterfiles {

// Registers the main menu's "Proveidors1" and "Magatzem1", which open the supplier list and the
// warehouse list.
void RegistraProveidorsMagatzem();

} // namespace masterfiles
