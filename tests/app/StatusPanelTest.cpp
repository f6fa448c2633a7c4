// Long messages in the status bar of the program started on the sample project: they stay in
// panel 0, shortened to its width with the whole text in its tooltip, and the X=, Y= and R=
// readouts beside it stay shown and readable.
#include "tests/app/ProgramRun.h"

#include "app/Main.h"
#include "common/MessageSink.h"

#include <QHelpEvent>
#include <QLabel>
#include <QStatusBar>

namespace {

using kvtest::ProgramRun;

// The pointer rests on the panel: the tooltip is made for what it shows.
void TipAsked(QLabel& panel)
{
    QHelpEvent rest(QEvent::ToolTip, panel.rect().center(), panel.mapToGlobal(panel.rect().center()));
    QApplication::sendEvent(&panel, &rest);
}

TEST_F(ProgramRun, LongStatusMessagesStayInTheirPanel)
{
    Run([&](TFormMain& main) {
        const QString reason = QStringLiteral(": No row of data in the file.");
        const QString longText = QStringLiteral("Read error!!  ") + QString(300, u'x') + QStringLiteral(".csv") + reason;
        QLabel& panel = *main.StatusPanels[0];
        const auto readoutsShown = [&] {
            for (int i = 1; i <= 6; ++i) {
                if (!main.StatusPanels[i]->isVisible())
                    return false;
                if (main.StatusPanels[i]->geometry().intersects(panel.geometry()))
                    return false;
            }
            return main.StatusPanels[1]->text() == QLatin1String("X=") &&
                   main.StatusPanels[3]->text() == QLatin1String("Y=") &&
                   main.StatusPanels[5]->text() == QLatin1String("R=");
        };
        // The bar's own message, as the drawing and the commands of other processes say theirs,
        // and the panel's text, as reading and the view's hints set it.
        for (const bool barMessage : {true, false}) {
            SCOPED_TRACE(barMessage ? "message of the bar" : "text of the panel");
            if (barMessage)
                main.Tell(TUserMessage{longText, mtError, mbOKOnly, TMessageOwner::Main, TMessageWay::StatusBar});
            else
                main.SetStatusText(longText);
            QApplication::processEvents();
            TipAsked(panel);
            EXPECT_TRUE(panel.isVisible());
            EXPECT_TRUE(readoutsShown());
            EXPECT_EQ(panel.toolTip(), longText);
            main.statusBar()->clearMessage();
            main.SetStatusText(QString());
        }
        // A text that fits needs no tooltip.
        main.SetStatusText(QStringLiteral("Ready"));
        TipAsked(panel);
        EXPECT_TRUE(panel.toolTip().isEmpty());
    });
}

} // namespace
