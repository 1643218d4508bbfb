#pragma once
class CWMainFrame;

// Connects the Help commands: About (menu and Help tool) and Support run their dialogs
// modally; the web command opens the maker's home page. Called once from the frame's
// constructor.
void BindHelpCommands(CWMainFrame* frame);
