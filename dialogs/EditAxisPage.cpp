#include "dialogs/EditDlg.h"
#include "dialogs/EditRules.h"

#include "common/DrawHelpers.h"
#include "common/MessageDlg.h"
#include "data/CellValue.h"
#include "data/DoubleTbl.h"
#include "draw/Readout.h"
#include "platform/rtl/DateTimeText.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/GridModel.h"
#include "scale/AxisRecord.h"
#include "scale/rows/AxisRows.h"
#include "select/DrawOption.h"
#include "select/GraphTables.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// The limits of the date-time calendar (years 1 to 9999) in days; a limit outside cannot be
// written as a date and stays a number.
constexpr double FirstCalendarDay = -693593.0;
constexpr double LastCalendarDay = 2958466.0;

bool IsCalendarValue(double value)
{
    return value != MissingValue && value >= FirstCalendarDay && value < LastCalendarDay;
}

// An end of a time axis named whole: the short date (with the year as `settings` write it) and
// the time of day, to the second as the axis' labels name it, to the millisecond where the
// second would name another moment.
QString WholeMomentText(double moment, const TFormatSettings& settings)
{
    const QString text = FormatDateTime(QStringLiteral("ddddd hh:nn:ss"), moment, settings);
    const double second = 1.0 / 86400;
    const double seconds = moment / second;
    if (std::fabs(seconds - std::round(seconds)) * second <= 1.1574074074074073e-08)
        return text;
    return FormatDateTime(QStringLiteral("ddddd hh:nn:ss.zzz"), moment, settings);
}

QToolButton* FontButton(QWidget* parent, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setText(QStringLiteral("F"));
    button->setToolTip(hint);
    return button;
}

} // namespace

QWidget* TEditDlg::BuildAxisPage()
{
    auto* page = new QWidget(PageControl1);
    auto* grid = new QGridLayout(page);
    JvComboEditTitle = new TComboEdit(page);
    SpeedButton5 = FontButton(page, QStringLiteral("Font Set(Title) ..."));
    SpeedButton4 = FontButton(page, QStringLiteral("font Set(Scale) ..."));
    grid->addWidget(new QLabel(QStringLiteral("&Title"), page), 0, 0);
    grid->addWidget(JvComboEditTitle, 0, 1, 1, 3);
    grid->addWidget(SpeedButton5, 0, 4);
    EditScaleA = new QLineEdit(page);
    EditScaleB = new QLineEdit(page);
    grid->addWidget(new QLabel(QStringLiteral("Scale ="), page), 1, 0);
    grid->addWidget(EditScaleA, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("* (value) +"), page), 1, 2);
    grid->addWidget(EditScaleB, 1, 3);
    grid->addWidget(SpeedButton4, 1, 4);

    auto* autoBox = new QGroupBox(QStringLiteral("Auto"), page);
    auto* autoGrid = new QGridLayout(autoBox);
    MaskEditMax = new QLineEdit(autoBox);
    MaskEditMin = new QLineEdit(autoBox);
    MaskEditPitch = new QLineEdit(autoBox);
    for (QLineEdit* limit : {MaskEditMax, MaskEditMin, MaskEditPitch})
        limit->setMinimumWidth(170);
    JvSpinEditGrid = new QSpinBox(autoBox);
    JvSpinEditGrid->setRange(0, 20);
    JvCheckBoxMax = new QCheckBox(QStringLiteral("Max"), autoBox);
    JvCheckBoxMin = new QCheckBox(QStringLiteral("Min"), autoBox);
    JvCheckBoxPitch = new QCheckBox(QStringLiteral("Pitch"), autoBox);
    JvCheckBoxGrid = new QCheckBox(QStringLiteral("Sub Scale Count"), autoBox);
    ButtonAllAuto = new QPushButton(QStringLiteral("Check &All"), autoBox);
    autoGrid->addWidget(JvCheckBoxMax, 0, 0);
    autoGrid->addWidget(MaskEditMax, 0, 1);
    autoGrid->addWidget(JvCheckBoxMin, 1, 0);
    autoGrid->addWidget(MaskEditMin, 1, 1);
    autoGrid->addWidget(JvCheckBoxPitch, 2, 0);
    autoGrid->addWidget(MaskEditPitch, 2, 1);
    autoGrid->addWidget(JvCheckBoxGrid, 3, 0);
    autoGrid->addWidget(JvSpinEditGrid, 3, 1);
    autoGrid->addWidget(ButtonAllAuto, 4, 1);
    grid->addWidget(autoBox, 2, 0, 1, 3);

    RadioGroupType = new QGroupBox(QStringLiteral("Type"), page);
    auto* typeGrid = new QGridLayout(RadioGroupType);
    RadioTypeItems = new QButtonGroup(RadioGroupType);
    for (int k = 0; k < AxisKindCount; ++k) {
        auto* item = new QRadioButton(AxisKindNames[static_cast<size_t>(k)], RadioGroupType);
        RadioTypeItems->addButton(item, k);
        typeGrid->addWidget(item, k / 2, k % 2);
    }
    grid->addWidget(RadioGroupType, 2, 3, 1, 2);
    JvSpinEditMean = new QSpinBox(page);
    JvSpinEditMean->setRange(0, 200);
    grid->addWidget(new QLabel(QStringLiteral("Mean Point Count"), page), 3, 0);
    grid->addWidget(JvSpinEditMean, 3, 1);

    GroupBoxTimeFormat = new QGroupBox(QStringLiteral("Time String Format"), page);
    auto* timeBox = new QVBoxLayout(GroupBoxTimeFormat);
    EditTimeFormat = new QLineEdit(GroupBoxTimeFormat);
    ListBoxTimeFormat = new QListWidget(GroupBoxTimeFormat);
    for (const QString& example : TimeFormatExamples)
        ListBoxTimeFormat->addItem(example);
    timeBox->addWidget(EditTimeFormat);
    timeBox->addWidget(ListBoxTimeFormat);
    grid->addWidget(GroupBoxTimeFormat, 4, 0, 1, 5);

    const std::array<QLineEdit*, 3> limits = {MaskEditMin, MaskEditMax, MaskEditPitch};
    for (int tag = 0; tag < 3; ++tag)
        connect(limits[static_cast<size_t>(tag)], &QLineEdit::textChanged, this,
                [this, tag] { EditScaleChange(tag); });
    connect(JvSpinEditGrid, &QSpinBox::valueChanged, this, [this] { EditScaleChange(3); });
    const std::array<QCheckBox*, 4> boxes = {JvCheckBoxMin, JvCheckBoxMax, JvCheckBoxPitch, JvCheckBoxGrid};
    for (int tag = 0; tag < 4; ++tag)
        connect(boxes[static_cast<size_t>(tag)], &QCheckBox::clicked, this,
                [this, tag] { CheckBoxClick(tag); });
    connect(ButtonAllAuto, &QPushButton::clicked, this, [this] { ButtonAllAutoClick(); });
    connect(RadioTypeItems, &QButtonGroup::idClicked, this, [this] { RadioGroupTypeClick(); });
    connect(ListBoxTimeFormat, &QListWidget::itemClicked, this, [this] { ListBoxTimeFormatClick(); });
    connect(SpeedButton5, &QToolButton::clicked, this, [this] { FontButtonClick(1); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { FontButtonClick(2); });
    connect(JvComboEditTitle->Button, &QToolButton::clicked, this,
            [this] { JvComboEditButtonClick(JvComboEditTitle); });
    return page;
}

int TEditDlg::AxisKindIndex() const
{
    return RadioTypeItems->checkedId();
}

void TEditDlg::SetAxisKindIndex(int kind)
{
    if (QAbstractButton* item = RadioTypeItems->button(kind)) {
        item->setChecked(true);
        return;
    }
    RadioTypeItems->setExclusive(false);
    for (QAbstractButton* item : RadioTypeItems->buttons())
        item->setChecked(false);
    RadioTypeItems->setExclusive(true);
}

QString TEditDlg::EditMaskOf(const QLineEdit* edit) const
{
    if (edit == MaskEditMin)
        return m_limitMasks[0];
    if (edit == MaskEditMax)
        return m_limitMasks[1];
    if (edit == MaskEditPitch)
        return m_limitMasks[2];
    return QString();
}

int TEditDlg::LimitIndex(const QLineEdit* edit) const
{
    return edit == MaskEditMin ? 0 : edit == MaskEditMax ? 1 : 2;
}

void TEditDlg::SetLimitText(QLineEdit* edit, const QString& text, bool timeMask, double value)
{
    const auto index = static_cast<size_t>(LimitIndex(edit));
    // The pattern of the shown time is remembered, but the edit takes any text: a mask of the
    // old text's digits garbles a date or time typed as it reads ("12:00:00" over "06:00:00"
    // became "12:00:  :00"). What does not convert is refused at OK instead.
    m_limitMasks[index] = timeMask ? TimeEditMask(text) : QString();
    edit->setText(text);
    m_limitShown[index] = {text, value};
}

void TEditDlg::ShowLimits(int kind)
{
    const TEvaluateEquation evaluate = Services().Evaluator();
    // A limit still as it was shown is the number it was shown for (its text may round it to
    // the second); only a limit the user typed is read from its text.
    const auto shownOr = [this](const QLineEdit* edit, double typed) {
        const TShownLimit& shown = m_limitShown[static_cast<size_t>(LimitIndex(edit))];
        return edit->text() == shown.Text && !std::isnan(shown.Value) ? shown.Value : typed;
    };
    const double min =
        shownOr(MaskEditMin, AxisEndValue(MaskEditMin->text(), m_limitsAsMoments, MissingValue, evaluate));
    const double max =
        shownOr(MaskEditMax, AxisEndValue(MaskEditMax->text(), m_limitsAsMoments, MissingValue, evaluate));
    const double pitch = shownOr(MaskEditPitch, StrToValue(MaskEditPitch->text(), MissingValue, evaluate));
    const bool autoMin = JvCheckBoxMin->isChecked();
    const bool autoMax = JvCheckBoxMax->isChecked();
    const bool autoPitch = JvCheckBoxPitch->isChecked();
    EnableControlTree(GroupBoxTimeFormat, kind == akTimeUser, true);
    m_limitsAsMoments = kind == akTimeAuto || kind == akTimeUser;
    if (m_limitsAsMoments) {
        // A limit that is no date (not set, or beyond the calendar) stays a plain number.
        // An end is shown as the moment the axis' label at that place names, always whole: its
        // date with the whole year and its time of day. A text without its year would be read
        // back in the current year, so a user who changes only the time would move the end by
        // years (the days around 30 December 1899 are near 0, which once read as a span of a
        // day or two and lost the date altogether). The whole year keeps the day whatever the
        // locale's short date writes. The pitch is a length of time.
        TFormatSettings settings = FormatSettings;
        settings.ShortDateFormat = WithFourDigitYears(settings.ShortDateFormat);
        auto showEnd = [this, &settings](QLineEdit* edit, double value) {
            const double moment = DateTimeOfDays(value);
            if (IsCalendarValue(moment))
                SetLimitText(edit, WholeMomentText(moment, settings), true, value);
            else
                SetLimitText(edit, FloatToStr(value), false, value);
        };
        showEnd(MaskEditMin, min);
        showEnd(MaskEditMax, max);
        if (pitch > -1 && pitch < 1)
            SetLimitText(MaskEditPitch, TimeToAxisText(pitch, -99999.99, settings), true, pitch);
        else
            SetLimitText(MaskEditPitch, FloatToStr(pitch), false, pitch);
    } else {
        SetLimitText(MaskEditMin, FloatToStr(min), false, min);
        SetLimitText(MaskEditMax, FloatToStr(max), false, max);
        SetLimitText(MaskEditPitch, FloatToStr(pitch), false, pitch);
    }
    JvCheckBoxMin->setChecked(autoMin);
    JvCheckBoxMax->setChecked(autoMax);
    JvCheckBoxPitch->setChecked(autoPitch);
}

bool TEditDlg::AxisLimitsConvert()
{
    // The scale's factor and offset are read as the limits are (a number, a date or time, an
    // expression); one that is none of them, such as a decimal comma, would be drawn as 1 or
    // 0 without a word. Left empty they are those defaults on purpose.
    for (QLineEdit* edit : {EditScaleA, EditScaleB}) {
        const QString text = edit->text().trimmed();
        if (text.isEmpty() ||
            !std::isnan(StrToValue(text, std::numeric_limits<double>::quiet_NaN(), Services().Evaluator())))
            continue;
        ShowMessageDlg(QStringLiteral("\"%1\" is not a number.").arg(edit->text()), mtError, mbOKOnly, this);
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    const std::array<std::pair<QLineEdit*, QCheckBox*>, 3> limits = {
        {{MaskEditMin, JvCheckBoxMin}, {MaskEditMax, JvCheckBoxMax}, {MaskEditPitch, JvCheckBoxPitch}}};
    for (const auto& [edit, autoBox] : limits) {
        // An automatic limit is computed again at the next drawing, whatever its text.
        if (autoBox->isChecked())
            continue;
        if (!std::isnan(StrToValue(edit->text().trimmed(), std::numeric_limits<double>::quiet_NaN(),
                                   Services().Evaluator())))
            continue;
        ShowMessageDlg(QStringLiteral("\"%1\" is not a number, a date or a time.").arg(edit->text()), mtError,
                       mbOKOnly, this);
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    return true;
}

void TEditDlg::RadioGroupTypeClick()
{
    ShowLimits(AxisKindIndex());
}

void TEditDlg::EditScaleChange(int tag)
{
    const std::array<QCheckBox*, 4> boxes = {JvCheckBoxMin, JvCheckBoxMax, JvCheckBoxPitch, JvCheckBoxGrid};
    if (tag >= 0 && tag < 4)
        boxes[static_cast<size_t>(tag)]->setChecked(false);
}

void TEditDlg::CheckBoxClick(int tag)
{
    const std::array<QCheckBox*, 4> boxes = {JvCheckBoxMin, JvCheckBoxMax, JvCheckBoxPitch, JvCheckBoxGrid};
    const std::array<QWidget*, 4> values = {MaskEditMin, MaskEditMax, MaskEditPitch, JvSpinEditGrid};
    if (tag >= 0 && tag < 4 && !boxes[static_cast<size_t>(tag)]->isChecked())
        values[static_cast<size_t>(tag)]->setFocus();
}

void TEditDlg::ButtonAllAutoClick()
{
    for (QCheckBox* box : {JvCheckBoxMin, JvCheckBoxMax, JvCheckBoxPitch, JvCheckBoxGrid})
        box->setChecked(true);
}

void TEditDlg::ListBoxTimeFormatClick()
{
    const QListWidgetItem* item = ListBoxTimeFormat->currentItem();
    if (!item)
        return;
    EditTimeFormat->setText(TimeFormatFromExample(item->text()));
}

bool TEditDlg::LoadAxisPage()
{
    int subCount = 0;
    int flags = 0;
    if (!StrictInt(TAxisRow::SubCount, subCount) || !StrictInt(TAxisRow::AutoFlags, flags))
        return false;
    for (QLineEdit* edit : {MaskEditMin, MaskEditMax, MaskEditPitch})
        SetLimitText(edit, edit->text(), false);
    // The cells hold the axis' own values.
    m_limitsAsMoments = false;
    JvComboEditTitle->setText(Cell(TAxisRow::Title));
    EditScaleA->setText(Cell(TAxisRow::Factor));
    EditScaleB->setText(Cell(TAxisRow::Offset));
    MaskEditMin->setText(Cell(TAxisRow::Min));
    MaskEditMax->setText(Cell(TAxisRow::Max));
    MaskEditPitch->setText(Cell(TAxisRow::Pitch));
    JvSpinEditGrid->setValue(subCount);
    JvSpinEditMean->setValue(IntDef(TAxisRow::MeanCount, 0));
    SetAxisKindIndex(IntDef(TAxisRow::Kind, 0));
    // A kind the list does not offer keeps its limits as they are; the known kinds show
    // theirs as the kind writes them.
    if (AxisKindIndex() >= 0)
        RadioGroupTypeClick();
    else
        EnableControlTree(GroupBoxTimeFormat, false, true);
    EditTimeFormat->setText(Services().DrawOption().TimeFormat);
    JvCheckBoxMin->setChecked(flags & TAxisAuto::Min);
    JvCheckBoxMax->setChecked(flags & TAxisAuto::Max);
    JvCheckBoxPitch->setChecked(flags & TAxisAuto::Pitch);
    JvCheckBoxGrid->setChecked(flags & TAxisAuto::SubCount);
    const QString autoText = QStringLiteral("auto");
    if (JvCheckBoxMin->isChecked())
        RowCopy[TAxisRow::Min] = autoText;
    if (JvCheckBoxMax->isChecked())
        RowCopy[TAxisRow::Max] = autoText;
    if (JvCheckBoxPitch->isChecked())
        RowCopy[TAxisRow::Pitch] = autoText;
    if (JvCheckBoxGrid->isChecked())
        RowCopy[TAxisRow::SubCount] = autoText;
    return true;
}

QString TEditDlg::StoredValueText(const QString& typed)
{
    // Without the evaluator only numbers, dates and times read: an expression stays as typed.
    const double value = StrToValue(typed.trimmed(), std::numeric_limits<double>::quiet_NaN(), nullptr);
    if (std::isnan(value))
        return typed;
    return FloatToStrExact(value, InvariantFormatSettings());
}

void TEditDlg::SaveAxisPage(TDocumentEdit& edit, int row)
{
    // Numbers, dates and times are stored as plain numbers with a point, read alike in every
    // locale (the edits show them in the locale's form).
    const auto store = [&](int col, const QLineEdit* typed) { edit.Set(col, row, StoredValueText(typed->text())); };
    // A moment typed for an end of a time axis is stored as the axis' value for it.
    const auto endValue = [&](int col, const QLineEdit* typed) {
        const double none = std::numeric_limits<double>::quiet_NaN();
        if (col == TAxisRow::Pitch || !m_limitsAsMoments || !NamesMoment(typed->text()))
            return StrToValue(typed->text().trimmed(), none, nullptr);
        return AxisEndValue(typed->text().trimmed(), true, none, nullptr);
    };
    const auto endText = [&](int col, const QLineEdit* typed) {
        const double value = endValue(col, typed);
        return std::isnan(value) ? typed->text() : FloatToStrExact(value, InvariantFormatSettings());
    };
    // A limit is written as its text reads. One left as it was shown is written so only where
    // its text reads back as the very number it was shown for (its cell may just be written in
    // another form); where the text would name another number (a moment rounded to the second,
    // digits beyond those shown) the cell keeps its number as stored, to the last digit. An
    // automatic limit is the drawing's to set: left as shown, it is no change of the user's.
    const auto storeLimit = [&](int col, const QLineEdit* typed) {
        const TShownLimit& shown = m_limitShown[static_cast<size_t>(LimitIndex(typed))];
        const bool untouched = typed->text() == shown.Text;
        if (untouched && !(endValue(col, typed) == shown.Value))
            return;
        const bool automatic = (col == TAxisRow::Min && JvCheckBoxMin->isChecked()) ||
                               (col == TAxisRow::Max && JvCheckBoxMax->isChecked()) ||
                               (col == TAxisRow::Pitch && JvCheckBoxPitch->isChecked());
        if (automatic)
            edit.SetDrawn(col, row, endText(col, typed));
        else
            edit.Set(col, row, endText(col, typed));
    };
    edit.Set(TAxisRow::Title, row, JvComboEditTitle->text());
    store(TAxisRow::Factor, EditScaleA);
    store(TAxisRow::Offset, EditScaleB);
    storeLimit(TAxisRow::Min, MaskEditMin);
    storeLimit(TAxisRow::Max, MaskEditMax);
    storeLimit(TAxisRow::Pitch, MaskEditPitch);
    if (JvCheckBoxGrid->isChecked())
        edit.SetDrawn(TAxisRow::SubCount, row, QString::number(JvSpinEditGrid->value()));
    else
        edit.Set(TAxisRow::SubCount, row, QString::number(JvSpinEditGrid->value()));
    edit.Set(TAxisRow::Kind, row,
               AxisKindIndex() < 0 ? Cell(TAxisRow::Kind) : QString::number(AxisKindIndex()));
    edit.Set(TAxisRow::MeanCount, row, QString::number(JvSpinEditMean->value()));
    int flags = 0;
    if (JvCheckBoxMin->isChecked())
        flags |= TAxisAuto::Min;
    if (JvCheckBoxMax->isChecked())
        flags |= TAxisAuto::Max;
    if (JvCheckBoxPitch->isChecked())
        flags |= TAxisAuto::Pitch;
    if (JvCheckBoxGrid->isChecked())
        flags |= TAxisAuto::SubCount;
    edit.Set(TAxisRow::AutoFlags, row, QString::number(flags));
    // The time format lives outside the row: it goes with the row's change.
    const QString typedFormat = EditTimeFormat->text();
    edit.Also([this, typedFormat] {
        QString& timeFormat = Services().DrawOption().TimeFormat;
        if (timeFormat == typedFormat)
            return false;
        timeFormat = typedFormat;
        return true;
    });
}
