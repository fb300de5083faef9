// The game in a browser page: the same SdlApp as the desktop window, driven one frame per animation
// callback of the page, with the preferences kept in the browser's storage.
#pragma once

#include <string>

#include "platform/backends/sdl/sdl_app.hpp"

namespace loaf {

// Where the preferences live in the page's file system: a folder that page.js keeps in IndexedDB.
std::string browserPrefsFile();

// Opens a page in a new tab of the browser, inside the player's gesture: at once while the gesture of
// the tap that asked is live (the game answers a tap at the finger's lift, inside that gesture); asked
// while a finger is still down (a gate that passes under a held finger), the page opens at that
// finger's lift, from inside its event, and counts as opened. False when the browser kept it from
// opening (a blocked pop-up gives no window back), or no gesture is there to open it in.
bool openInBrowser(const std::string& url);

// The page is in a browser's tab, not yet added to the home screen (or installed).
bool pageInATab();

// Opens the game on the page's canvas and hands the loop to the browser. Returns at once: the game
// goes on in the page's callbacks after main has returned. A failure to start returns its status.
int runInBrowser(WindowOptions options);

}  // namespace loaf
