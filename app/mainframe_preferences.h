#pragma once
class CWMainFrame;

// Connects Settings > Preferences: the first command creates the frame's sheet, every
// command shows it (modeless). Called once from the frame's constructor.
void BindPreferencesCommand(CWMainFrame* frame);
