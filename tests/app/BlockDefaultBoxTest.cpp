// The block editor's "Default" box makes the edited block's style the one new blocks take. That
// style is saved with the project (the "default" line of its block history), so taking it is a
// change the user must not lose: the project is marked, closing asks, and the save writes it.
// Taking the style the template already has changes nothing and marks nothing.
#include "tests/app/ProgramRun.h"

#include "app/Main.h"
#include "controls/KvStrGrid.h"
#include "dialogs/EditDlg.h"
#include "dialogs/SelectWindow.h"
#include "model/BlockTable.h"
#include "platform/rtl/StringList.h"
#include "select/Select.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using kvtest::FileBytes;

// The columns of the template row that "Default" copies from the block edited.
constexpr int StyleColumns[] = {
    TBlockRow::sw,        TBlockRow::Curve,    TBlockRow::Mk,     TBlockRow::Ln,        TBlockRow::MkSz,
    TBlockRow::LnW,       TBlockRow::MkW,      TBlockRow::LnP,    TBlockRow::dSW,       TBlockRow::color,
    TBlockRow::TagOrigin, TBlockRow::TagAngle, TBlockRow::Rcolor, TBlockRow::RMarkCode, TBlockRow::RLineCode};

// The cells of the line `key=` in the section "Block History" of saved project bytes; none when
// the line is missing.
QStringList HistoryLine(const QByteArray& saved, const QByteArray& key)
{
    bool inSection = false;
    for (const QByteArray& raw : saved.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('['))
            inSection = line == "[Block History]";
        else if (inSection && line.startsWith(key + '=')) {
            TStringList cells;
            cells.SetCommaText(QString::fromUtf8(line.mid(key.size() + 1)));
            QStringList out;
            for (int i = 0; i < cells.Count(); ++i)
                out.append(cells[i]);
            return out;
        }
    }
    return {};
}

// The style columns of a history line, for comparing one block's style with another's.
QStringList StyleOf(const QStringList& cells)
{
    QStringList out;
    for (int c : StyleColumns)
        out.append(cells.value(c, QStringLiteral("<missing>")));
    return out;
}

class BlockDefaultBox : public kvtest::ProgramRun
{
protected:
    // The user double-clicks block row `row`, which opens the block editor on it, checks
    // "Default" when asked, and leaves with OK. False when the editor did not come up.
    bool EditBlockWithOk(TFormMain& main, int row, bool asDefault)
    {
        TKvStrGrid& grid = ShowBlocksAsTable();
        const TRect r = grid.CellRect(TBlockRow::BlockName, row);
        EXPECT_GT(r.Right, r.Left) << "row " << row << " is on screen";
        bool driven = false;
        DialogSeam::Reset();
        DialogSeam::PushAnswer(DialogSeam::ShowForReal);
        QTimer::singleShot(0, &main, [&] {
            auto* dialog = dynamic_cast<TEditDlg*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            driven = true;
            EXPECT_FALSE(dialog->CheckBoxDefault->isChecked()) << "the box starts unchecked";
            if (asDefault) {
                EXPECT_TRUE(dialog->CheckBoxDefault->isVisible());
                // On its square: the box spans the page, its caption only the left.
                QCheckBox& box = *dialog->CheckBoxDefault;
                QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier,
                                  QPoint(box.height() / 2, box.height() / 2));
                EXPECT_TRUE(dialog->CheckBoxDefault->isChecked()) << "the click checked the box";
            }
            QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
            if (dialog->isVisible())
                dialog->reject();
        });
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier,
                           QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        QApplication::processEvents();
        return driven;
    }
};

// Block row 1 made the default: the project is marked (Save offered), closing asks, Cancel
// keeps it, and the real question answered Yes writes the row's style as the "default" line. The
// project opened again has that style in its template, and "Default" on the same row is then no
// change: nothing marked, closing asks nothing.
TEST_F(BlockDefaultBox, TheDefaultTakenIsKeptAndTakenAgainIsNoChange)
{
    const QString path = Dir.File(ProjectName);
    QByteArray before;
    Run([&](TFormMain& main) {
        TGraphModel& model = main.Project.Model();
        const TStringGridModel& blocks = *model.StrGridBlock;
        ASSERT_GE(blocks.RowCount(), 2);
        // The sample's first block is drawn otherwise than the template: "Default" has
        // something to take.
        QStringList rowStyle, templateStyle;
        for (int c : StyleColumns) {
            rowStyle.append(blocks.Cells(c, 1));
            templateStyle.append(blocks.Cells(c, TBlockRow::TemplateRow));
        }
        ASSERT_NE(rowStyle, templateStyle);

        // OK alone, then saved: the start of the user's story.
        ASSERT_TRUE(EditBlockWithOk(main, 1, false));
        if (main.Actions.ActionSaveKVX->isEnabled())
            main.Actions.ActionSaveKVX->trigger();
        ASSERT_FALSE(main.Project.Modified());
        ASSERT_FALSE(main.Actions.ActionSaveKVX->isEnabled());
        before = FileBytes(path);

        ASSERT_TRUE(EditBlockWithOk(main, 1, true));
        EXPECT_TRUE(main.Project.Modified()) << "the template row is saved with the project";
        EXPECT_TRUE(main.Actions.ActionSaveKVX->isEnabled()) << "File > Save is offered";

        // The close button asks; Cancel keeps the program, the change and the file as it was.
        DialogSeam::Reset();
        DialogSeam::PushAnswer(mrCancel);
        main.close();
        ASSERT_EQ(DialogSeam::ShownTexts().size(), 1) << "closing asks";
        EXPECT_TRUE(DialogSeam::ShownTexts()[0].endsWith(QStringLiteral("Save?")))
            << DialogSeam::ShownTexts()[0].toStdString();
        EXPECT_TRUE(main.isVisible());
        EXPECT_TRUE(main.Project.Modified());
        EXPECT_EQ(FileBytes(path), before) << "nothing written yet";

        // Closed again, the question on the screen this time, answered Yes: saved and ended.
        DialogSeam::Reset();
        DialogSeam::PushAnswer(DialogSeam::ShowForReal);
        QString asked;
        bool answered = false;
        kvtest::WhenBoxShown([&](QMessageBox* box) {
            asked = box->text();
            for (QAbstractButton* button : box->buttons())
                if (box->buttonRole(button) == QMessageBox::YesRole) {
                    answered = true;
                    QTest::mouseClick(button, Qt::LeftButton);
                    break;
                }
        });
        main.close();
        EXPECT_TRUE(answered) << "the question came with a Yes button";
        EXPECT_TRUE(asked.endsWith(QStringLiteral("Save?"))) << asked.toStdString();
        EXPECT_FALSE(main.isVisible()) << "the program ended";
    });

    const QByteArray saved = FileBytes(path);
    const QStringList oldDefault = HistoryLine(before, "default");
    const QStringList newDefault = HistoryLine(saved, "default");
    const QStringList north = HistoryLine(saved, "weather(North)");
    ASSERT_FALSE(oldDefault.isEmpty());
    ASSERT_FALSE(newDefault.isEmpty()) << "a default line was saved";
    ASSERT_FALSE(north.isEmpty());
    EXPECT_NE(StyleOf(newDefault), StyleOf(oldDefault)) << "the default line changed";
    EXPECT_EQ(StyleOf(newDefault), StyleOf(north)) << "the default is block row 1's style";

    // Opened again: the template is that style, and taking it once more is no change.
    Run([&](TFormMain& main) {
        const TStringGridModel& blocks = *main.Project.Model().StrGridBlock;
        ASSERT_EQ(blocks.Cells(TBlockRow::defaultName, 1), QStringLiteral("weather(North)"));
        for (int c : StyleColumns)
            EXPECT_EQ(blocks.Cells(c, TBlockRow::TemplateRow), blocks.Cells(c, 1)) << "column " << c;
        ASSERT_FALSE(main.Project.Modified());

        ASSERT_TRUE(EditBlockWithOk(main, 1, true));
        EXPECT_FALSE(main.Project.Modified()) << "the template already is this style";
        EXPECT_FALSE(main.Actions.ActionSaveKVX->isEnabled());
        DialogSeam::Reset();
        DialogSeam::PushAnswer(mrCancel);
        main.close();
        EXPECT_TRUE(DialogSeam::Shown().empty()) << "closing asks nothing";
        EXPECT_FALSE(main.isVisible());
    });
    EXPECT_EQ(FileBytes(path), saved) << "nothing written";
}

} // namespace
