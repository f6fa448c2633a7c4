/*
 * Shows an archive's members filtered by file type and hands the choice back through public
 * fields. The constructor sets defaults, the caller overrides them, and the first show queues the
 * activation that reads them and fills the list. Each change of file type lists the archive again.
 * Every way of closing goes through done(), which captures the choice once, on cancel too, so the
 * caller must look at the result code. The two state flags are not reset, so each use needs a new
 * dialog.
 */
#include "data/ArcOpenDlg.h"

#include "common/MessageSink.h"
#include "common/Quoting.h"
#include "data/Archive.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StringList.h"
#include "platform/sys/SysInfo.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TArcOpenDlg::TArcOpenDlg(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("ArcOpenDlg"));
    resize(531, 304);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // Four columns of names flowing top to bottom, as a multi-column list box shows them.
    ListBox1->setFlow(QListView::TopToBottom);
    ListBox1->setWrapping(true);
    ListBox1->setResizeMode(QListView::Adjust);
    // The cell is 531 / 4 - 4 = 128 wide and 17 high: four columns take 512 of the dialog's 531
    // pixels and leave 19 for the frame and a scroll bar.
    ListBox1->setGridSize(QSize(531 / 4 - 4, 13 + 4));
    ListBox1->setSortingEnabled(true);
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(85);
    Label2 = new QLabel(QStringLiteral("ファイルの種類(&T):"), Panel1);
    FilterComboBox1 = new QComboBox(Panel1);
    FilterComboBox1->setObjectName(QStringLiteral("FilterComboBox1"));
    Label2->setBuddy(FilterComboBox1);
    OKBtn = new QPushButton(QStringLiteral("開く(&O)"), Panel1);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("キャンセル"), Panel1);

    auto* panelLayout = new QHBoxLayout(Panel1);
    panelLayout->addWidget(Label2);
    panelLayout->addWidget(FilterComboBox1, 1);
    panelLayout->addWidget(OKBtn);
    panelLayout->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ListBox1, 1);
    layout->addWidget(Panel1);

    connect(OKBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // activated comes only from the user's own choice, not from setCurrentIndex, which is why
    // FormActivate calls the listing itself.
    connect(FilterComboBox1, qOverload<int>(&QComboBox::activated), this, [this] { FilterComboBox1Click(); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { ListBox1DblClick(); });

    // FormCreate
    Filter = QStringLiteral("*.*");
    MultiSelect = true;
    FilterIndex = 0;
    // These entries last only until FormActivate loads Filter in their place.
    LoadFilter(QStringLiteral("すべてのファイル(*.*)|*.*"));
    if (!IsJapaneseUI()) {
        Label2->setText(QStringLiteral("File &Type"));
        OKBtn->setText(QStringLiteral("&OK"));
        CancelBtn->setText(QStringLiteral("&Cancel"));
        LoadFilter(QStringLiteral("All Files(*.*)|*.*"));
    }
}

void TArcOpenDlg::LoadFilter(const QString& filter)
{
    // Pairs of description and mask. A lone text with no mask after it is its own mask, so
    // the plain "*.*" the dialog starts with lists every member.
    FilterComboBox1->clear();
    FMasks.clear();
    const QStringList parts = filter.split(QLatin1Char('|'));
    // "Text|*.txt;*.csv|All|*.*" gives the items Text and All with the masks "*.txt;*.csv" and
    // "*.*". Item and mask share one index, which the listing relies on.
    for (int i = 0; i < parts.size(); i += 2) {
        FilterComboBox1->addItem(parts[i]);
        FMasks << (i + 1 < parts.size() ? parts[i + 1] : parts[i]);
    }
}

void TArcOpenDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once, for instance after being hidden; listing again would
    // lose the user's selection.
    if (FActivated)
        return;
    FActivated = true;
    // Listed from the event loop: a listing that fails closes the dialog, which must not
    // happen before the dialog's own loop runs.
    QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TArcOpenDlg::FormActivate()
{
    LoadFilter(Filter);
    // An index out of range leaves the first item current, as filling an empty combo box selects
    // it.
    if (FilterIndex >= 0 && FilterIndex < FilterComboBox1->count())
        FilterComboBox1->setCurrentIndex(FilterIndex);
    ListBox1->setSelectionMode(MultiSelect ? QAbstractItemView::ExtendedSelection
                                           : QAbstractItemView::SingleSelection);
    setWindowTitle(ArchiveName);
    FilterComboBox1Click();
}

void TArcOpenDlg::FilterComboBox1Click()
{
    QStringList members;
    const TListResult listed = ListArchiveMembers(ArchiveName, members);
    if (listed != TListResult::Listed) {
        const QString text = listed == TListResult::NoLibrary
                                 ? LibraryNotFoundText(SelectArchiver(ArchiveName))
                                 : ArchiveUnreadableText(ArchiveName);
        TellUser(Messages, TUserMessage{text, mtError, mbOKOnly, TMessageOwner::Main, TMessageWay::Box});
        // Leaves before the list is touched. If this was the first listing, the list is still
        // empty, so closing captures only the filter index.
        done(mrCancel);
        return;
    }

    QStringList masks;
    const int item = FilterComboBox1->currentIndex();
    if (item >= 0 && item < FMasks.size()) {
        TStringList parts;
        SplitDelimited(FMasks[item], parts, QStringLiteral(";"), QChar());
        for (int i = 0; i < parts.Count(); ++i) {
            // Archives inside the archive cannot be read as data.
            const QString ext = ExtractFileExt(parts[i]);
            if (ext.compare(QLatin1String(".lzh"), Qt::CaseInsensitive) == 0 ||
                ext.compare(QLatin1String(".zip"), Qt::CaseInsensitive) == 0)
                continue;
            // "*.csv;*.zip" leaves only "*.csv". A type made up of archive masks alone leaves
            // none, and the list stays empty although the archive was read.
            masks << parts[i];
        }
    }

    Files.clear();
    ListBox1->clear();
    for (const QString& member : members)
        for (const QString& mask : masks)
            if (MatchesMask(member, mask))
                ListBox1->addItem(member);
    // The list is sorted, so row 0 is the first name in sort order, not the archive's first
    // member. Making it current also selects it, so OK at once returns a member.
    if (!MultiSelect && ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
}

void TArcOpenDlg::ListBox1DblClick()
{
    done(mrOk);
}

void TArcOpenDlg::FormDeactivate()
{
    // Taken before the empty check, so the chosen file type is reported even when no member
    // matched.
    FilterIndex = FilterComboBox1->currentIndex();
    if (ListBox1->count() == 0)
        return;
    // In extended selection the current item need not be selected: FileName can name a member that
    // Files lacks.
    if (QListWidgetItem* current = ListBox1->currentItem())
        FileName = current->text();
    for (int i = 0; i < ListBox1->count(); ++i)
        if (ListBox1->item(i)->isSelected())
            Files << ListBox1->item(i)->text();
    // Plain QStringList order is case-sensitive, so "B.txt" comes before "a.txt"; the order on
    // screen may differ.
    Files.sort();
}

void TArcOpenDlg::done(int result)
{
    // FormDeactivate appends to Files, so a second call while closing would enter each selected
    // name twice. It runs before QDialog::done so that the fields are filled when the caller's
    // modal call returns.
    if (!FClosing) {
        FClosing = true;
        FormDeactivate();
    }
    QDialog::done(result);
}
