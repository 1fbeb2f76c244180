// The menu commands of the listings: each opens its selection dialog, shown modally and freed.
#pragma once

namespace printing {

void RegistraLlistats();

} // namespace printing
