#pragma once

#include <QMainWindow>

// The main window: menus, graph tabs and the graph view.
class TFormMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TFormMain(QWidget* parent = nullptr);
};
