#include "app/AboutBox.h"

#include "common/SysFacts.h"
#include "platform/sys/SysInfo.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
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
    // The box is drawn for a 12-pixel text; at the desktop's own font every line is as far from
    // the next as that font needs, and the titles keep their size beside the text.
    const double scale = QFontInfo(font()).pixelSize() / 12.0;
    const auto scaled = [scale](int pixels) { return std::max(pixels, int(std::lround(pixels * scale))); };

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);

    ProgramIcon = MakeLabel(panel, "ProgramIcon");
    ProgramIcon->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    ProgramIcon->setFixedSize(48, 48);
    LabelDescription = MakeLabel(panel, "LabelDescription");
    SetTitleFont(LabelDescription, scaled(11), false);
    LabelProductName = MakeLabel(panel, "LabelProductName");
    SetTitleFont(LabelProductName, scaled(15), true);
    Version = MakeLabel(panel, "Version");
    Version->setMinimumWidth(scaled(209));
    Version->setAlignment(Qt::AlignCenter);
    SetTitleFont(Version, scaled(11), false);
    Copyright = MakeLabel(panel, "Copyright");
    Company = MakeLabel(panel, "Company");
    Comments = MakeLabel(panel, "Comments");
    Comments->setWordWrap(true);
    Comments->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    LabelProductName->setText(GetVersionInfoText(QStringLiteral("ProductName")));
    LabelDescription->setText(GetVersionInfoText(QStringLiteral("FileDescription")));
    Version->setText(QStringLiteral("Version ") + GetVersionInfoText(QStringLiteral("FileVersion")));
    Company->setText(GetVersionInfoText(QStringLiteral("CompanyName")));
    Copyright->setText(GetVersionInfoText(QStringLiteral("LegalCopyright")));
    Comments->setText(GetVersionInfoText(QStringLiteral("Comments")));
    // The comments take the width of the box and as many lines as their text needs.
    const int commentsWidth = scaled(329);
    Comments->setFixedWidth(commentsWidth);
    Comments->setMinimumHeight(std::max(scaled(78), Comments->heightForWidth(commentsWidth)));

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    for (QLabel* label : {LabelDescription, LabelProductName, Version})
        titles->addWidget(label, 0, Qt::AlignLeft);
    titles->addStretch();
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(ProgramIcon, 0, Qt::AlignTop);
    head->addLayout(titles, 1);
    auto* lines = new QVBoxLayout(panel);
    lines->setContentsMargins(10, 8, 8, 8);
    lines->setSpacing(2);
    lines->addLayout(head);
    lines->addSpacing(4);
    lines->addWidget(Copyright);
    lines->addWidget(Company);
    lines->addSpacing(2);
    lines->addWidget(Comments);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setMinimumSize(75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(8, 8, 8, 5);
    box->setSpacing(6);
    box->addWidget(panel);
    box->addWidget(OKButton, 0, Qt::AlignHCenter);
    // As large as the font makes it, and no larger: the box is not resized by the user.
    box->setSizeConstraint(QLayout::SetFixedSize);
    // Sized now, so that it is centred on its owner at the size it is shown at.
    box->activate();
}
