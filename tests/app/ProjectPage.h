#pragma once

#include "app/Project.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/RecordingDevice.h"
#include "tests/data/DataFakes.h"
#include "tests/draw/DrawAndApply.h"
#include "tests/support/Samples.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <QSize>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>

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

// The samples copied into the test's folder, the equation library loaded; the current folder,
// which opening a project moves, is put back afterwards.
class HeadlessProjects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kvtest::EnsureApp();
        Evaluate = kvtest::LoadEquationLibrary();
        const QString samples = kvtest::SamplesDir() + u'/';
        for (const char* name : {"sample.kvx", "weather.csv", "sensors.kvx", "sensors.csv"})
            ASSERT_TRUE(QFile::copy(samples + QLatin1String(name), Dir.File(QLatin1String(name))));
    }
    void TearDown() override { QDir::setCurrent(m_startFolder); }
    // A project opened as the program opens one, its last data files read.
    std::unique_ptr<TProject> Open(const QString& name)
    {
        auto project = std::make_unique<TProject>();
        project->SetEvaluator(&Evaluate);
        EXPECT_TRUE(project->Open(Dir.File(name), true, true)) << name.toStdString();
        return project;
    }

    kvtest::TempDir Dir;
    // The equation library every project opened here computes with.
    TEvaluateEquation Evaluate = nullptr;

private:
    QString m_startFolder = QDir::currentPath();
};

} // namespace apptest
