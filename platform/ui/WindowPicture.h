#pragma once

class QWidget;

// Makes the picture a shown top-level window is painted into ready before its first paint:
// sized to the window, and its memory taken from the system in one call rather than a page
// at a time while the first paint fills it (a window of most of the screen is some 700 pages,
// each a fault of its own). A window whose picture is not plain memory is left as it is.
void ReadyWindowPicture(QWidget& window);
