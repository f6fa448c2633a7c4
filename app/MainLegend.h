#pragma once

class TFormMain;

// Joins the main window's annotation rows (its project's) to the window: the project's
// modified mark, the graph tabs' own on/off lists (captured, applied, and following a moved row
// in every tab), and single annotations drawn onto and taken off the view image at the view's
// scale.
void JoinLegendModel(TFormMain& main);
