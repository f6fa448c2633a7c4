#pragma once

class QPainter;

// Draws the plain arrow pointer, white-edged black, with its tip at (0, 0). The grid's and the
// tab bar's own pointers add their marks below its right side.
void DrawArrowPointer(QPainter& painter);
