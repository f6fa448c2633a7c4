#include "app/AboutBox.h"

#include "common/SysFacts.h"
#include "platform/sys/SysInfo.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, int x, int y)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(x, y);
    // The version block's texts are shown as they stand: no "&" becomes an accelerator.
    label->setTextFormat(Qt::PlainText);
    return label;
}

void SetTitleFont(QLabel* label, int pixels, bool bold)
{
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
    label->setPalette(palette);
}

} // namespace

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(IsJapaneseUI() ? QStringLiteral("\u30d0\u30fc\u30b8\u30e7\u30f3\u60c5\u5831")
                                  : QStringLiteral("About"));
    setFixedSize(364, 233);
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setGeometry(8, 8, 348, 189);

    ProgramIcon = MakeLabel(panel, "ProgramIcon", 10, 10);
    ProgramIcon->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    ProgramIcon->resize(48, 48);
    LabelDescription = MakeLabel(panel, "LabelDescription", 64, 8);
    SetTitleFont(LabelDescription, 11, false);
    LabelProductName = MakeLabel(panel, "LabelProductName", 64, 23);
    SetTitleFont(LabelProductName, 15, true);
    Version = MakeLabel(panel, "Version", 64, 42);
    Version->setFixedSize(209, 17);
    Version->setAlignment(Qt::AlignCenter);
    SetTitleFont(Version, 11, false);
    Copyright = MakeLabel(panel, "Copyright", 11, 64);
    Company = MakeLabel(panel, "Company", 11, 77);
    Comments = MakeLabel(panel, "Comments", 11, 92);
    Comments->setFixedSize(329, 78);
    Comments->setWordWrap(true);
    Comments->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    LabelProductName->setText(GetVersionInfoText(QStringLiteral("ProductName")));
    LabelDescription->setText(GetVersionInfoText(QStringLiteral("FileDescription")));
    Version->setText(QStringLiteral("Version ") + GetVersionInfoText(QStringLiteral("FileVersion")));
    Company->setText(GetVersionInfoText(QStringLiteral("CompanyName")));
    Copyright->setText(GetVersionInfoText(QStringLiteral("LegalCopyright")));
    Comments->setText(GetVersionInfoText(QStringLiteral("Comments")));
    for (QLabel* label : {LabelDescription, LabelProductName, Copyright, Company})
        label->adjustSize();

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(145, 203, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}
