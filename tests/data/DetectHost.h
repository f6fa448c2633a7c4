#pragma once

#include "data/FormatDetect.h"
#include "platform/ui/GridModel.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace kvtest {

// The axis table and the format dialog of a new project as the format detection sees them: the
// dialog takes the guess as it stands, after OnDialog (when set) has had its say.
class TDetectHost : public FormatDetectServices
{
public:
    std::vector<QStringList> Rows; // five calculated rows, then data rows
    int InitCount = 0;
    int DialogCount = 0;
    std::function<void()> OnDialog;
    TStringGridModel Preview;
    bool NextLine = false;

    TDetectHost()
    {
        Preview.SetFixedCols(1);
        Preview.SetFixedRows(2);
    }
    void InitAxisGrid() override
    {
        ++InitCount;
        Rows.assign(5, QStringList{QString(), QString(), QStringLiteral("calc")});
    }
    void AddAxisColumn(const QString& title, int a, int b) override
    {
        QStringList row;
        for (int i = 0; i < 13; ++i)
            row.append(QString());
        row[2] = title;
        row[11] = QString::number(a);
        row[12] = QString::number(b);
        Rows.push_back(row);
    }
    std::vector<QStringList> AxisRows() const override { return Rows; }
    void SetAxisRows(const std::vector<QStringList>& rows) override { Rows = rows; }
    void ShowFormatDialog() override
    {
        ++DialogCount;
        if (OnDialog)
            OnDialog();
    }
    const TStringGridModel* FormatPreviewGrid() override { return &Preview; }
    bool FormatNextLineChecked() override { return NextLine; }
};

} // namespace kvtest
