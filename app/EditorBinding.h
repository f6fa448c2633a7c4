#pragma once

class TFormMain;
class TFormLegend;

// Hands the parameter editor the main window's drawing options and view scale, and lets the
// annotation model run the editor on a row it has just added. Undone by UnbindEditor.
void BindEditor(TFormMain& main, TFormLegend* legend);
void UnbindEditor(TFormLegend* legend);
