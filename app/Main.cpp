#include "app/Main.h"

TFormMain::TFormMain(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Kurvex"));
    resize(960, 680);
    SetMainWindowServices(this);
}

TFormMain::~TFormMain()
{
    if (GetMainWindowServices() == this)
        SetMainWindowServices(nullptr);
}
