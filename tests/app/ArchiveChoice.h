#pragma once

#include "data/ArcOpenDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

namespace kvtest {

// While it lives: chooses the members named in the archive dialog once it is up, then OK; with
// none, Cancel. Another window up in its place is closed at once, so that the test fails instead
// of waiting.
class TArchiveChoice
{
public:
    explicit TArchiveChoice(const QStringList& members)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, members] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* dialog = qobject_cast<TArcOpenDlg*>(modal);
            if (modal == nullptr || (dialog != nullptr && dialog->ListBox1->count() == 0))
                return;
            m_timer.stop();
            if (dialog == nullptr) {
                ADD_FAILURE() << "not the archive dialog: " << modal->windowTitle().toStdString();
                // A window that only OK closes is closed with OK.
                if (auto* other = qobject_cast<QDialog*>(modal)) {
                    other->reject();
                    if (other->isVisible())
                        other->accept();
                }
                return;
            }
            for (int i = 0; i < dialog->ListBox1->count(); ++i) {
                QListWidgetItem* item = dialog->ListBox1->item(i);
                const bool chosen = members.contains(item->text());
                item->setSelected(chosen);
                if (chosen)
                    dialog->ListBox1->setCurrentItem(item, QItemSelectionModel::Current);
            }
            (members.isEmpty() ? dialog->CancelBtn : dialog->OKBtn)->click();
        });
        m_timer.start(10);
    }

private:
    QTimer m_timer;
};

} // namespace kvtest
