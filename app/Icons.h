#pragma once

#include <QIcon>

// The program's pictures: its own icon and the pictures of its commands. They are drawn for
// the program as SVG files (app/icons) and built into it as PNG pictures of a few sizes; where
// the desktop's icon theme has a standard picture for a command (opening, saving, printing,
// copying, pasting) that one is taken, so the program looks like its neighbours.
QIcon ProgramIcon();
// The SVG bytes of the program's icon, for desktop entries written outside the program.
QByteArray ProgramIconSvg();
// The picture of a command: the theme's `themeName` when the theme has one (an empty name
// asks the theme nothing), else our own picture `name`.
QIcon CommandIcon(const char* name, const char* themeName = nullptr);
