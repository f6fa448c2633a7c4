#pragma once

#include "app/Project.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/RecordingDevice.h"
#include "tests/draw/DrawAndApply.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace apptest {

// The first line where two recordings differ, or their lengths when one is the other's start;
// empty when they are the same.
inline QString FirstDifference(const QString& first, const QString& second)
{
    const QStringList a = first.split(u'\n');
    const QStringList b = second.split(u'\n');
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return QStringLiteral("line %1:\n  %2\n  %3").arg(i + 1).arg(a[i], b[i]);
    if (a.size() != b.size())
        return QStringLiteral("%1 lines against %2").arg(a.size()).arg(b.size());
    return QString();
}

// The project's page at a tenth of the page's scale in a pass of its own, recorded, with what
// the drawing chose written back as the window does; on whichever thread calls it.
inline QString DrawProjectPage(TProject& project)
{
    TDrawPass pass;
    pass.DrawOptionPtr = &project.DrawOption;
    TRecordingDevice device(QSize(2000, 1500));
    TCanvas canvas(&device);
    const TGraphView view = project.GraphView();
    QString message;
    if (!drawtest::DrawAndApply(project.Model(), pass, canvas, view, 0.1, QPoint(0, 0), &message) ||
        !message.isEmpty())
        return QStringLiteral("drawn with the message: ") + message;
    return device.Text();
}

} // namespace apptest
