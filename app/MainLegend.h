#pragma once

class TFormLegend;
class TFormMain;

// Joins the annotation rows to the main window: the project's modified mark, the graph tabs'
// own on/off lists (captured, applied, and following a moved row in every tab), and single
// annotations drawn onto and taken off the view image at the view's scale.
void JoinLegendModel(TFormMain& main, TFormLegend& legend);
