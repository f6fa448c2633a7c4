#pragma once

class TFormMain;

// Hands the parameter editor the main window's project (its tables, drawing options) and view
// scale, and lets the project's annotation rows run the editor on a row just added. Undone by
// UnbindEditor.
void BindEditor(TFormMain& main);
void UnbindEditor(TFormMain& main);
