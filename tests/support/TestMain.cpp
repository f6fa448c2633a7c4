#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWidget>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>

#include <unistd.h>

extern char** environ;

namespace {

// What one test may change for the whole process and has to put back: every test of a test
// program must pass whatever ran before it in the same process, as when the program is run by
// hand, not only in the process of its own that CTest gives it.
struct TProcessState
{
    std::string Folder; // the current folder; empty when it has been removed
    std::set<std::string> Environment;
    std::set<std::string> Windows; // top-level widgets on the screen
    QtMessageHandler MessageHandler = nullptr;
    QString Locale; // Qt's default locale

    static TProcessState Now()
    {
        TProcessState state;
        std::string folder(4096, '\0');
        if (::getcwd(folder.data(), folder.size()) != nullptr)
            state.Folder = folder.c_str();
        for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
            state.Environment.insert(*entry);
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->isVisible())
                    state.Windows.insert(std::string(widget->metaObject()->className()) + " \"" +
                                         widget->windowTitle().toStdString() + '"');
        }
        state.MessageHandler = qInstallMessageHandler(nullptr);
        qInstallMessageHandler(state.MessageHandler);
        state.Locale = QLocale().name();
        return state;
    }
};

std::string Name(const std::string& entry)
{
    return entry.substr(0, entry.find('='));
}

// Puts back, after each test, what a test of the program's windows leaves in the process that
// no fixture of its own can take back, and fails a test that left behind what its fixture
// should have put back (then puts that back too, so that the tests after it do not fail for
// it).
class TBetweenTests : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override { m_before = TProcessState::Now(); }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        // A test that ends the program's message loop itself closes the main window and then
        // exits the loop; closing the last window has already posted a quit, which the loop
        // ends without taking. Delivered while a later test turns events outside any loop, it
        // would mark the thread as quitting for good, and every loop after it (each modal
        // dialog's exec) would return at once, unanswered.
        if (QCoreApplication* app = QCoreApplication::instance())
            QCoreApplication::removePostedEvents(app, QEvent::Quit);
        // The application keeps the keyboard modifiers and mouse buttons of the last input
        // event as the window system would send it. A test's simulated click with a modifier
        // releases the modifier's key with the modifier still set, and a press whose release
        // went to a window that had gone in between leaves its button down: without this the
        // next test would run with Ctrl or the left button held down, as the program reads it
        // (a click with Ctrl, a tab command with Ctrl, a drag).
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
            if (QGuiApplication::keyboardModifiers() != Qt::NoModifier) {
                QKeyEvent released(QEvent::KeyRelease, 0, Qt::NoModifier);
                QSpontaneKeyEvent::setSpontaneous(&released);
                QCoreApplication::instance()->notify(QCoreApplication::instance(), &released);
            }
            const Qt::MouseButtons down = QGuiApplication::mouseButtons();
            for (unsigned bit = 1; bit != 0 && bit <= unsigned(Qt::MaxMouseButton); bit <<= 1) {
                if (!(down & Qt::MouseButton(bit)))
                    continue;
                QMouseEvent released(QEvent::MouseButtonRelease, QPointF(), QPointF(), Qt::MouseButton(bit),
                                     Qt::NoButton, Qt::NoModifier);
                QSpontaneKeyEvent::setSpontaneous(&released);
                QCoreApplication::instance()->notify(QCoreApplication::instance(), &released);
            }
        }
        // What the test library itself keeps of its simulated presses.
        QTestPrivate::qtestMouseButtons = Qt::NoButton;

        const TProcessState after = TProcessState::Now();
        if (after.Folder != m_before.Folder) {
            ADD_FAILURE() << "the test left the current folder at "
                          << (after.Folder.empty() ? std::string("a removed folder") : after.Folder)
                          << ", not at " << m_before.Folder;
            if (::chdir(m_before.Folder.c_str()) != 0)
                ADD_FAILURE() << "and it cannot be put back (errno " << errno << ")";
        }
        for (const std::string& entry : after.Environment)
            if (m_before.Environment.count(entry) == 0)
                ADD_FAILURE() << "the test left the environment variable " << entry;
        for (const std::string& entry : m_before.Environment)
            if (after.Environment.count(entry) == 0)
                ADD_FAILURE() << "the test took away the environment variable " << entry;
        if (after.Environment != m_before.Environment) {
            for (const std::string& entry : after.Environment)
                ::unsetenv(Name(entry).c_str());
            for (const std::string& entry : m_before.Environment)
                if (entry.find('=') != std::string::npos)
                    ::setenv(Name(entry).c_str(), entry.substr(entry.find('=') + 1).c_str(), 1);
        }
        for (const std::string& window : after.Windows)
            if (m_before.Windows.count(window) == 0)
                ADD_FAILURE() << "the test left a window on the screen: " << window;
        if (after.MessageHandler != m_before.MessageHandler) {
            ADD_FAILURE() << "the test left a Qt message handler installed";
            qInstallMessageHandler(m_before.MessageHandler);
        }
        if (after.Locale != m_before.Locale) {
            ADD_FAILURE() << "the test left Qt's default locale at " << after.Locale.toStdString();
            QLocale::setDefault(QLocale(m_before.Locale));
        }
    }

    TProcessState m_before;
};

} // namespace

int main(int argc, char** argv)
{
    // Tests never need a screen; a test program run by hand behaves as under CTest.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TBetweenTests);
    return RUN_ALL_TESTS();
}
