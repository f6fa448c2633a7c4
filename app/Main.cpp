#include "app/Main.h"

TFormMain::TFormMain(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Kurvex"));
    resize(960, 680);
}
