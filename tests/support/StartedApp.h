#pragma once

#include "app/testApp.h"

#include <memory>
#include <string>

// Makes folder the working folder, where a program under test finds its settings (a test
// failure when it cannot); gives the folder it was.
std::string enterFolder(const std::string& folder);
// Goes back to the folder enterFolder gave, unless it is empty, and empties it.
void leaveFolder(std::string& previous);

// Runs frame updates, as the frame loop would, until the picture the program loads in the
// background is in (a test failure when it is not within 60 s).
void finishLoad(testApp& app);

// Ends a started program, if any, before the program object goes: its timing threads first
// (what the closing prints is dropped), then the notes still scheduled, which would send
// through the program's outputs.
void closeApp(std::unique_ptr<testApp>& app);
