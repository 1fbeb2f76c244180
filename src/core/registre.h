// Registers the commands of the core's own windows (see ordres.h).
#pragma once

namespace core {

void RegistraOrdresCore();

}  // namespace core
