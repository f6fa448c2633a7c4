#pragma once

#include "data/DataServices.h"
#include "dialogs/DrawOption.h"

#include <QMainWindow>

// The main window: menus, graph tabs and the graph view. It holds the project's drawing
// options and answers data reading's questions about them.
class TFormMain : public QMainWindow, public MainWindowServices
{
    Q_OBJECT

public:
    explicit TFormMain(QWidget* parent = nullptr);
    ~TFormMain() override;

    TDrawOption DrawOption;

    double InvalidValueCheck() const override { return DrawOption.InvalidValueCheck; }
};
