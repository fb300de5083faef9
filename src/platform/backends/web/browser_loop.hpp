// The game in a browser page: the same SdlApp as the desktop window, driven one frame per animation
// callback of the page, with the preferences kept in the browser's storage.
#pragma once

#include <functional>
#include <string>

#include "platform/backends/sdl/sdl_app.hpp"

namespace loaf {

// Where the preferences live in the page's file system: a folder that page.js keeps in IndexedDB.
std::string browserPrefsFile();

// Opens a page in a new tab when the browser allows it: at once while the player's gesture is still
// live (a click, a finger just lifted), else at the finger's lift inside its gesture; `done` learns,
// at the start of a later frame, whether the page opened or was blocked.
void openInPage(const std::string& url, std::function<void(bool opened)> done);

// The page is in a browser's tab, not yet added to the home screen (or installed).
bool pageInATab();

// Opens the game on the page's canvas and hands the loop to the browser. Returns at once: the game
// goes on in the page's callbacks after main has returned. A failure to start returns its status.
int runInBrowser(WindowOptions options);

}  // namespace loaf
