#pragma once

// What a reader of a saved project compares with the document it was saved from: the test of
// projects built at random and the project fuzzer judge a round trip by the same list.

#include "app/Project.h"
#include "model/AxisTable.h"
#include "model/LegendTables.h"
#include "model/ProjectSections.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/GridModel.h"

#include <QString>
#include <QStringList>

namespace kvtest {

// A text where a line break is kept: the tables keep every break as the two characters "\n"
// their texts draw as one.
inline QString Breaks(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"))
        .replace(u'\r', QStringLiteral("\\n"))
        .replace(u'\n', QStringLiteral("\\n"));
}

// The titles, the tabs' names, the recent data files, the format record's pattern, template
// and lists, the axis rows' titles, the annotations' texts and files and the stored block
// records, each named, so a difference says where it is.
inline QStringList ProjectDocument(const TProject& p)
{
    QStringList d;
    // The titles, the file pattern and the block template keep blanks at their ends.
    d << QStringLiteral("title1=") + p.DrawOption.Title1 << QStringLiteral("title2=") + p.DrawOption.Title2
      << QStringLiteral("wildcard=") + p.File.Format.WildCard
      << QStringLiteral("blocktemplate=") + p.File.Format.iniBlockName;
    for (int i = 0; i < p.Tabs.Count(); ++i)
        d << QStringLiteral("tab=") + p.Tabs.Name(i);
    for (int i = 0; i < p.File.DataFileHistory.Count(); ++i)
        d << QStringLiteral("history=") + p.File.DataFileHistory[i];
    d << QStringLiteral("valueType=%1").arg(p.File.Format.valueType->Count())
      << QStringLiteral("csvBlockCol=") + p.File.Format.csvBlockCol->CommaText();
    const TStringGridModel& axes = *p.Model().StrGridAxis;
    for (int r = TAxisRow::EquationRows; r < axes.RowCount(); ++r)
        d << QStringLiteral("axis=") + Breaks(axes.Cells(TAxisRow::Title, r));
    const TStringGridModel& texts = *p.Annotations().StrGridText;
    for (int r = 1; r < texts.RowCount(); ++r)
        d << QStringLiteral("text=") + Breaks(texts.Cells(TLegendTextRow::Text, r));
    const TStringGridModel& files = *p.Annotations().StrGridFile;
    for (int r = 1; r < files.RowCount(); ++r)
        d << QStringLiteral("file=") + Breaks(files.Cells(TLegendFileRow::path, r));
    // Each block's record under the key it is found by.
    TStringList records;
    p.File.Ini.ReadSectionValues(QLatin1String(ProjectSection::BlockHistory), records);
    for (int i = 0; i < records.Count(); ++i)
        d << QStringLiteral("record=") + records[i];
    return d;
}

} // namespace kvtest
