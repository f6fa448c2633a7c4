#include "app/AboutBox.h"

#include "common/SysFacts.h"
#include "platform/sys/SysInfo.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>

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

} // namespace

double RelativeLuminance(const QColor& colour)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor TitleInk(const QColor& window)
{
    // Navy is the titles' colour. On a dark window (a dark desktop palette) navy would vanish,
    // so there they take the lightest needed blue of navy's hue that reads as well as body text.
    const QColor navy(0, 0, 128);
    constexpr double Readable = 4.5;
    if (ContrastRatio(navy, window) >= Readable)
        return navy;
    const QColor hsl = navy.toHsl();
    for (double lightness = 0.6; lightness < 1.0; lightness += 0.05) {
        const QColor light = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), lightness).toRgb();
        if (ContrastRatio(light, window) >= Readable)
            return light;
    }
    return QColor(Qt::white);
}

namespace {

void SetTitleFont(QLabel* label, int pixels, bool bold)
{
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, TitleInk(palette.color(QPalette::Window)));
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
