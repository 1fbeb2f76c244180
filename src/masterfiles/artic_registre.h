// The menu command of the articles and services.
#pragma once

namespace masterfiles {

// Registers the main menu's "Articles1", which opens the article list.
void RegistraArticles();

} // namespace masterfiles
