#pragma once
// The sample project with a page layout of its own chosen: an 80 x 160 mm sheet, on which the
// X axis's labels and title find no room.

#include "tests/support/Samples.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

namespace kvtest {

// Writes narrow.kvx and a copy of the sample's weather.csv into `dir`; the project's path.
inline QString WriteSampleOnNarrowSheet(const TempDir& dir)
{
    const QString samples = SamplesDir() + u'/';
    QFile file(samples + QStringLiteral("sample.kvx"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QString vert5 = QStringLiteral("5=A4-vert5,0,5,40,25,140,45,45,45,5,45,45,210,297\n");
    EXPECT_TRUE(text.contains(vert5) && text.contains(QStringLiteral("History0=Weather,6,2,")));
    text.replace(vert5, vert5 + QStringLiteral("6=narrow,4,2,30,30,40,60,60,60,5,50,50,80,160\n"));
    text.replace(QStringLiteral("Count=6\nCurrent=2\n"), QStringLiteral("Count=7\nCurrent=6\n"));
    text.replace(QStringLiteral("History0=Weather,6,2,"), QStringLiteral("History0=Weather,6,6,"));
    EXPECT_TRUE(
        QFile::copy(samples + QStringLiteral("weather.csv"), dir.File(QStringLiteral("weather.csv"))));
    return dir.Write(QStringLiteral("narrow.kvx"), text.toUtf8());
}

} // namespace kvtest
