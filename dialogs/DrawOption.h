#pragma once

#include <QString>

// The drawing options of the open project. The main window holds the one instance for the
// whole run; the renderer, the dialogs and data reading read its fields by these names. The
// fields join here as the code that uses them is written, in the record's order.
struct TDrawOption
{
    // Text of the upper title; may hold the two characters "\n" and rich-text markup.
    QString Title1;
    // Data reading replaces Title1 from the last data file read.
    bool Title1Auto = false;
    // Values count only when their magnitude is below this limit.
    double InvalidValueCheck = 1e20;
};
