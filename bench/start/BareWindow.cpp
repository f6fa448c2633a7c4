// The least a Qt Widgets program does to be seen: a main window with a menu bar and a status
// bar, shown, painted once, and ended. scripts/bench_pages.py starts it the way it starts
// Kurvex, so that Kurvex's start to its first answered command has a floor to be read against.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

namespace {

class TBareWindow : public QMainWindow
{
protected:
    void paintEvent(QPaintEvent* event) override
    {
        QMainWindow::paintEvent(event);
        // The first frame is on the screen: what a user waits for.
        if (!m_painted) {
            m_painted = true;
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TBareWindow window;
    window.menuBar()->addMenu(QStringLiteral("&File"));
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
