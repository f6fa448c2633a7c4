// Opens each data file given on the command line the way the program does for a file without a
// project and saves a picture of the format dialog as it stands before the user answers it:
//   format_dialog_shots <output folder> <data file>...
// Meant to run under a virtual display, for looking at the dialog's previews.

#include "common/MessageDlg.h"
#include "controls/KvStrGrid.h"
#include "data/FileFormat.h"
#include "data/FormatDetect.h"
#include "data/ReadContext.h"
#include "dialogs/FormatFileDlg.h"
#include "platform/rtl/FileUtils.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSpinBox>
#include <QTabBar>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

namespace {

class TShotHost : public FormatDetectServices
{
public:
    TShotHost(TFormatFileDlg& dialog, TDataFileFormat& format, QString out)
        : m_dialog(dialog), m_format(format), m_out(std::move(out))
    {
    }
    void InitAxisGrid() override { m_rows.assign(5, QStringList{QString(), QString(), QString()}); }
    void AddAxisColumn(const QString& title, int a, int b) override
    {
        m_rows.push_back({QString(), QString(), title, QString::number(a), QString::number(b)});
    }
    std::vector<QStringList> AxisRows() const override { return m_rows; }
    void SetAxisRows(const std::vector<QStringList>& rows) override { m_rows = rows; }
    void ShowFormatDialog() override
    {
        // Take the picture once the dialog is up, then close it with OK as the user would.
        QTimer::singleShot(400, &m_dialog, [this] {
            // A binary layout is the user's to define; KV_SHOT_LAYOUT plays that part.
            const QStringList layout = qEnvironmentVariable("KV_SHOT_LAYOUT").split(u',', Qt::SkipEmptyParts);
            if (m_format.Type == DataFileTypes::Binary && !layout.isEmpty()) {
                m_dialog.JvSpinEditCount->setValue(static_cast<int>(layout.size()));
                for (int c = 0; c < layout.size(); ++c)
                    m_dialog.StrGrid2->SetCells(c, 1, layout[c]);
                m_dialog.BinaryPreview();
            }
            m_dialog.grab().save(m_out);
            std::printf("tabs %d, tab bar %dx%d visible %d\n", m_dialog.TabControl1->count(),
                        m_dialog.TabControl1->width(), m_dialog.TabControl1->height(),
                        m_dialog.TabControl1->isVisible());
            std::printf("%s\n", qPrintable(m_out));
            m_dialog.accept();
        });
        DialogSeam::PushAnswer(DialogSeam::ShowForReal);
        ExecFormatFileDlg(m_dialog, m_format, false);
    }
    const TStringGridModel* FormatPreviewGrid() override { return &m_dialog.StrGrid1->Table(); }
    bool FormatNextLineChecked() override { return false; }

private:
    TFormatFileDlg& m_dialog;
    TDataFileFormat& m_format;
    QString m_out;
    std::vector<QStringList> m_rows;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: format_dialog_shots <folder> <data file>...\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    for (int i = 2; i < argc; ++i) {
        const QString path = QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath();
        TDataFileFormat format;
        TFormatFileDlg dialog;
        TShotHost host(dialog, format, folder + u'/' + QFileInfo(path).fileName() + QStringLiteral(".png"));
        TReadContext context;
        context.AxisTable = &host;
        context.FormatDialog = &host;
        const bool ok = OpenDataFileAuto(context, format, path);
        std::printf("%s: %s, type %d\n", qPrintable(path), ok ? "set up" : "not set up", format.Type);
        DialogSeam::Reset();
    }
    return 0;
}
