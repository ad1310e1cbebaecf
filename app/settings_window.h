// The conversion settings in the interactive program: F2 on the main menu opens the
// "Settings" window (each setting changed with Enter, the settings file loaded or saved from
// there), and P switches the faithful preset on or off. A change is heard from the next row
// while the song plays.
#pragma once

#include <string>
#include <vector>

#include "options/settings.h"

namespace warbler {

struct Session;

// The window's entries as it shows them: each setting with its word, then the two file
// commands.
std::vector<std::string> settingsEntries(const ConversionSettings &settings);

// F2: the window, until Esc; G in it sets the tuning the analysis suggests and says why.
void runSettingsWindow(Session &session);

// P: the preset on (when any of its rules is off) or off, and a window that says which.
void toggleFaithfulPreset(Session &session);

// X: the song format switched (standard, extended), and a window that says which.
void toggleSongFormat(Session &session);

} // namespace warbler
