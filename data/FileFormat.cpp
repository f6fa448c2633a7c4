#include "data/FileFormat.h"

#include "common/IniLists.h"
#include "platform/rtl/PathNames.h"
#include "common/Quoting.h"
#include "data/BinaryRecords.h"
#include "data/DataServices.h"
#include "data/FormatPreview.h"
#include "data/InPlaceReader.h"
#include "data/TextFile.h"
#include "model/ProjectSections.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"
#include "sheet/Workbook.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

namespace {

const QString Section = QLatin1String(ProjectSection::FormFile);
// The keys of the texts a user types in the format dialog.
const QString KeyWildCard = QStringLiteral("WildCard");
const QString KeyBlockName = QStringLiteral("iniBlockName");
const QString KeySkipChar = QStringLiteral("SkipChar");
const QString KeyBlockCols = QStringLiteral("csvBlockCol");
const QString FileTemplate = QStringLiteral("%FILE%");
const QString SheetSuffix = QStringLiteral("[%SHEET%]");
// The characters that usually start a comment line in measurement files.
const QString DefaultSkipChars = QStringLiteral("\"'%#\\*;");

bool HasTypeKeys(TDataFileType type)
{
    return type >= DataFileTypes::Comma && type <= DataFileTypes::Binary;
}

// The stored fields as a record without any project gets them; reading a project starts
// here, so a key the project does not hold never inherits the previous project's value.
void ResetStoredFields(TDataFileFormat& f)
{
    f.Type = DataFileTypes::FixedColumns;
    f.WildCard.clear();
    f.iniBlockName = FileTemplate;
    f.DummyLine = 0;
    f.LineStep = 1;
    f.LineMax = -5000;
    f.SkipChar.clear();
    f.BlockMin = 0;
    f.BlockMax = 0;
    f.VisibleOnly = true;
    f.ReverseCell = false;
    f.csvBlockCol->Clear();
    f.valueType->Clear();
    f.valueType->Add(QStringLiteral("0"));
}

// The value as a whole number, when it is written as one (decimal digits after an optional
// sign), of whatever size; nullopt for any other text, which the reader takes as the default.
std::optional<qint64> WrittenInteger(const QString& text, bool& tooLarge)
{
    tooLarge = false;
    const QString t = text.trimmed();
    qsizetype i = t.startsWith(u'-') || t.startsWith(u'+') ? 1 : 0;
    if (i == t.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < t.size(); ++i) {
        if (!t[i].isDigit() || t[i].unicode() > u'9')
            return std::nullopt;
        if (value > MaxFormatCount * 10) {
            tooLarge = true;
            continue;
        }
        value = value * 10 + (t[i].unicode() - u'0');
    }
    return t.startsWith(u'-') ? -value : value;
}

QString RangeFault(const TMemIniFile& ini, const QString& key, qint64 low, qint64 high)
{
    const QString text = ini.ReadString(Section, key, QString());
    bool tooLarge = false;
    const std::optional<qint64> value = WrittenInteger(text, tooLarge);
    if (!value)
        return QString();
    if (!tooLarge && *value >= low && *value <= high)
        return QString();
    const QString shown =
        text.trimmed().size() > 24 ? text.trimmed().left(24) + QStringLiteral("...") : text.trimmed();
    return QStringLiteral(
               "The data-file format key \"%1\" (section [%2]) holds %3; it must lie between %4 and %5.")
        .arg(key, Section, shown)
        .arg(low)
        .arg(high);
}

QString ListFault(const TMemIniFile& ini, const QString& key, TStringList& list)
{
    list.SetCommaText(ini.ReadString(Section, key, QString()), MaxFormatListEntries + 1);
    if (list.Count() <= MaxFormatListEntries)
        return QString();
    return QStringLiteral("The data-file format key \"%1\" (section [%2]) lists more than %3 entries.")
        .arg(key, Section)
        .arg(MaxFormatListEntries);
}

} // namespace

QString FileFormatRecordFault(const TMemIniFile& ini)
{
    QString fault = RangeFault(ini, QStringLiteral("Type"), INT_MIN, INT_MAX);
    if (fault.isEmpty())
        fault = RangeFault(ini, QStringLiteral("DummyLine"), 0, MaxFormatCount);
    if (fault.isEmpty())
        fault = RangeFault(ini, QStringLiteral("LineStep"), 1, MaxFormatCount);
    if (!fault.isEmpty())
        return fault;
    const TDataFileType type = ini.ReadInteger(Section, QStringLiteral("Type"), DataFileTypes::FixedColumns);
    if (type == DataFileTypes::FixedColumns) {
        fault = RangeFault(ini, QStringLiteral("BlockMin"), INT_MIN, INT_MAX);
        if (fault.isEmpty())
            fault = RangeFault(ini, QStringLiteral("BlockMax"), INT_MIN, INT_MAX);
        if (fault.isEmpty())
            fault = RangeFault(ini, QStringLiteral("NameRow"), INT_MIN, INT_MAX);
        return fault;
    }
    if (!HasTypeKeys(type))
        return QString();
    fault = RangeFault(ini, QStringLiteral("LineMax"), -MaxFormatCount, MaxFormatCount);
    TStringList list;
    if (fault.isEmpty())
        fault = ListFault(ini, QStringLiteral("csvBlockCol"), list);
    if (fault.isEmpty())
        fault = ListFault(ini, QStringLiteral("valueType"), list);
    if (fault.isEmpty() && type == DataFileTypes::Binary &&
        ini.ValueExists(Section, QStringLiteral("valueType"))) {
        std::vector<std::int32_t> codes;
        int values = 0;
        try {
            BinaryRecordSize(list, codes, values);
        } catch (const Exception& e) {
            fault = QStringLiteral(
                        "The data-file format key \"valueType\" (section [%1]) is no record layout: %2")
                        .arg(Section, e.Message());
        }
    }
    return fault;
}

TDataFileFormat::TDataFileFormat()
    : csvBlockCol(std::make_unique<TStringList>()), valueType(std::make_unique<TStringList>()),
      Workbook(std::make_unique<TWorkbook>())
{
}

TDataFileFormat::~TDataFileFormat() = default;
TDataFileFormat::TDataFileFormat(TDataFileFormat&&) noexcept = default;
TDataFileFormat& TDataFileFormat::operator=(TDataFileFormat&&) noexcept = default;

QString FormatTextLine(TFormatText field, const QString& text)
{
    switch (field) {
    case TFormatText::WildCard:
        return ValueKeyLine(KeyWildCard, text);
    case TFormatText::BlockName:
        return ValueKeyLine(KeyBlockName, text);
    case TFormatText::SkipChar:
        return ValueKeyLine(KeySkipChar, text);
    case TFormatText::BlockCols:
        break;
    }
    TStringList cols;
    cols.SetCommaText(text);
    return KeyBlockCols + u'=' + cols.CommaText();
}

void WriteFileFormat(const TDataFileFormat& f, TMemIniFile& ini, SelectionServices* blocks)
{
    ini.WriteInteger(Section, QStringLiteral("Type"), f.Type);
    // Both come from file names or what the user typed: blanks at their ends are kept.
    WriteValueKey(ini, Section, KeyWildCard, f.WildCard);
    WriteValueKey(ini, Section, KeyBlockName, f.iniBlockName);
    ini.WriteInteger(Section, QStringLiteral("DummyLine"), f.DummyLine);
    ini.WriteInteger(Section, QStringLiteral("LineStep"), f.LineStep);
    if (f.Type == DataFileTypes::FixedColumns) {
        // A blank or a tab among the comment characters marks the lines that start with one.
        WriteValueKey(ini, Section, KeySkipChar, f.SkipChar);
        ini.WriteInteger(Section, QStringLiteral("BlockMin"), f.BlockMin);
        ini.WriteInteger(Section, QStringLiteral("BlockMax"), f.BlockMax);
        // Whether the first line of a file is its title: a project reopened without it would
        // read that line (and, under it, the units line) otherwise than the format it was made
        // with, and its page would change.
        ini.WriteInteger(Section, QStringLiteral("NameRow"), f.NameRow);
    }
    if (f.Type == DataFileTypes::Book) {
        ini.WriteBool(Section, QStringLiteral("VisibleOnly"), f.VisibleOnly);
        ini.WriteBool(Section, QStringLiteral("ReverseCell"), f.ReverseCell);
    }
    if (HasTypeKeys(f.Type)) {
        ini.WriteString(Section, QStringLiteral("valueType"), f.valueType->CommaText());
        ini.WriteString(Section, KeyBlockCols, f.csvBlockCol->CommaText());
        ini.WriteInteger(Section, QStringLiteral("LineMax"), f.LineMax);
    }
    if (blocks != nullptr)
        blocks->WriteBlockTemplate(ini);
}

void ReadFileFormat(TDataFileFormat& f, TMemIniFile& ini, SelectionServices* blocks)
{
    f.DataDir = ExtractFilePath(ini.FileName());
    f.ProjectName = ExtractFileName(ini.FileName());
    ResetStoredFields(f);

    f.Type = ini.ReadInteger(Section, QStringLiteral("Type"), DataFileTypes::FixedColumns);
    f.WildCard = ReadValueKey(ini, Section, QStringLiteral("WildCard"), QString());
    f.DummyLine = ini.ReadInteger(Section, QStringLiteral("DummyLine"), 0);
    f.LineStep = ini.ReadInteger(Section, QStringLiteral("LineStep"), 1);
    const QString blockDefault = f.Type == DataFileTypes::Book ? FileTemplate + SheetSuffix : FileTemplate;
    f.iniBlockName = ReadValueKey(ini, Section, QStringLiteral("iniBlockName"), blockDefault);

    if (f.Type == DataFileTypes::FixedColumns) {
        f.SkipChar = ReadValueKey(ini, Section, QStringLiteral("SkipChar"), QString());
        f.BlockMin = ini.ReadInteger(Section, QStringLiteral("BlockMin"), 0);
        f.BlockMax = ini.ReadInteger(Section, QStringLiteral("BlockMax"), 0);
        // Projects written before the key was stored read with the name row the record holds.
        f.NameRow = ini.ReadInteger(Section, QStringLiteral("NameRow"), f.NameRow);
    }
    if (f.Type == DataFileTypes::Book) {
        f.VisibleOnly = ini.ReadBool(Section, QStringLiteral("VisibleOnly"), true);
        f.ReverseCell = ini.ReadBool(Section, QStringLiteral("ReverseCell"), false);
    }
    if (HasTypeKeys(f.Type)) {
        f.csvBlockCol->SetCommaText(ini.ReadString(Section, QStringLiteral("csvBlockCol"), QString()));
        f.valueType->SetCommaText(ini.ReadString(Section, QStringLiteral("valueType"), QStringLiteral("0")));
        f.LineMax = ini.ReadInteger(Section, QStringLiteral("LineMax"), -5000);
        NormalizeBlockCols(f);
    }
    if (blocks != nullptr)
        blocks->ResetBlockTemplate(ini);
}

void InitFileFormatFromPath(TDataFileFormat& f, const QString& path)
{
    f.DataDir = ExtractFilePath(path);
    const QString name = ExtractFileName(path);
    // By the one rule that names a project after a file, the format dialog's for a typed name,
    // in a form that dialog lets the project keep.
    f.ProjectName = DataFileProjectName(name);

    // The last character before the first dot becomes "*", so files numbered like this one
    // (data1.csv, data2.csv) match the pattern; a name without a dot gets "*" appended. The
    // character is a whole one: half of a surrogate pair left behind could never be saved.
    QString wild = name;
    const qsizetype dot = wild.indexOf(u'.');
    if (dot < 0) {
        wild.append(u'*');
    } else {
        const qsizetype start = CharacterStartBefore(wild, dot);
        wild.replace(start, dot - start, u'*');
    }
    f.WildCard = wild;

    f.NameRow = 1;
    f.LineStep = 1;
    f.DummyLine = 0;
    f.LineMax = -5000;
    f.SkipChar = DefaultSkipChars;
    f.valueType->Clear();
    f.csvBlockCol->Clear();
}

void ForEachDataLineField(const TDataFileFormat& f, QStringView line, const std::function<bool(QStringView)>& field)
{
    switch (f.Type) {
    case DataFileTypes::Comma:
        ForEachQuotedField(line, u',', field);
        break;
    case DataFileTypes::Tab:
        ForEachQuotedField(line, u'\t', field);
        break;
    case DataFileTypes::Book:
    case DataFileTypes::Space:
        TStringList::ForEachCommaTextEntry(line, [&field](const QString& cell) { return field(cell); });
        break;
    default:
        break;
    }
}

TStringList& SplitDataLine(const TDataFileFormat& f, const QString& line, TStringList& list, int maxFields)
{
    list.Clear();
    if (maxFields <= 0)
        return list;
    ForEachDataLineField(f, line, [&list, maxFields](QStringView cell) {
        list.Add(cell.toString());
        return list.Count() < maxFields;
    });
    return list;
}

namespace {

// The fields of a delimited line as SplitQuotedFields cuts them, handed one at a time to `field`
// until it returns false or maxFields were handed; how many were handed. A field without quotes
// is handed as the part of the line it is, not a copy: a cell may be megabytes long.
template <typename Field>
qsizetype WalkQuotedFields(QStringView line, QChar delimiter, qsizetype maxFields, Field&& field)
{
    if (maxFields <= 0)
        return 0;
    const qsizetype n = line.size();
    QString text;
    qsizetype count = 0;
    qsizetype pos = 0;
    for (;;) {
        qsizetype p = pos;
        while (p < n && (line[p] == u' ' || line[p] == u'\t') && line[p] != delimiter)
            ++p;
        const bool quoted = p < n && line[p] == u'"';
        if (quoted) {
            text.resize(0);
            // Quoted: up to the closing quote, a doubled quote standing for one. The text goes
            // over a stretch between quotes at a time.
            for (++p;;) {
                const qsizetype quote = line.indexOf(u'"', p);
                if (quote < 0) {
                    text += line.sliced(p);
                    p = n;
                    break;
                }
                text += line.sliced(p, quote - p);
                p = quote + 1;
                if (p < n && line[p] == u'"') {
                    text += u'"';
                    ++p;
                    continue;
                }
                break;
            }
        } else {
            p = pos;
        }
        const qsizetype end = line.indexOf(delimiter, p);
        const QStringView rest = line.sliced(p, (end < 0 ? n : end) - p);
        ++count;
        bool more = false;
        if (quoted) {
            text += rest;
            more = field(QStringView(text));
        } else {
            more = field(rest);
        }
        if (!more || end < 0 || count >= maxFields)
            return count;
        pos = end + 1;
    }
}

} // namespace

void SplitQuotedFields(QStringView line, QChar delimiter, TStringList& list, int maxFields)
{
    list.Clear();
    WalkQuotedFields(line, delimiter, maxFields, [&list](QStringView field) {
        list.Add(field.toString());
        return true;
    });
}

qsizetype ForEachQuotedField(QStringView line, QChar delimiter, const std::function<bool(QStringView)>& field)
{
    return WalkQuotedFields(line, delimiter, std::numeric_limits<qsizetype>::max(), field);
}

bool IsTextFileType(TDataFileType type)
{
    return type == DataFileTypes::FixedColumns || type == DataFileTypes::Comma ||
           type == DataFileTypes::Tab || type == DataFileTypes::Space;
}

QString TitleLineText(QAnyStringView line)
{
    return line.visit([](auto view) -> QString {
        using View = decltype(view);
        const auto code = [&view](qsizetype i) -> char32_t {
            if constexpr (std::is_same_v<View, QUtf8StringView>)
                return static_cast<unsigned char>(view[i]);
            else
                return view[i].unicode();
        };
        qsizetype first = 0;
        while (first < view.size() && code(first) <= 32)
            ++first;
        // Units of the view: a character is at most two UTF-16 units, or four bytes of UTF-8.
        constexpr qsizetype units = std::is_same_v<View, QStringView> ? TitleLineBytes / 4 : TitleLineBytes / 2;
        const View part = view.sliced(first, std::min(units, view.size() - first));
        return Trim(part.toString());
    });
}

bool HasTitleLine(const TDataFileFormat& format)
{
    return format.Type == DataFileTypes::FixedColumns && format.NameRow != 1;
}

int FirstDataLine(const TDataFileFormat& format)
{
    const qint64 skipped =
        (HasTitleLine(format) ? 1 : 0) + static_cast<qint64>(std::max(format.DummyLine, 0));
    return static_cast<int>(std::min<qint64>(skipped, INT_MAX));
}

void NormalizeBlockCols(TDataFileFormat& f)
{
    TStringList kept;
    for (int i = 0; i < f.csvBlockCol->Count(); ++i) {
        const int column = StrToIntDef(Trim(f.csvBlockCol->Strings(i)), 0);
        if (column > 0)
            kept.Add(QString::number(column));
    }
    f.csvBlockCol->Clear();
    f.csvBlockCol->AddStrings(kept);
}

std::vector<int> BlockNameColumns(const TDataFileFormat& f)
{
    std::vector<int> columns;
    columns.reserve(static_cast<std::size_t>(f.csvBlockCol->Count()));
    for (int i = 0; i < f.csvBlockCol->Count(); ++i)
        columns.push_back(StrToIntDef(f.csvBlockCol->Strings(i), 0) - 1);
    return columns;
}

void ClearFormatLines(TDataFileFormat& f)
{
    f.Lines.reset();
}

bool LoadDeferredFormatLines(TDataFileFormat& f)
{
    if (f.Lines || f.LinesSource.isEmpty())
        return true;
    // They are only shown: the start of the file is enough.
    return LoadFormatLines(f, f.LinesSource, LineSources::File, nullptr, true);
}

bool LoadFormatLines(TDataFileFormat& f, const QString& sourceName, int sourceKind, TStream* stream,
                     bool headOnly, bool* lineHeld, QString* refusal)
{
    // Lines held for a file still being written may end in the unfinished line: loaded afresh.
    if (f.Lines && f.LinesSource == sourceName && (headOnly || !f.LinesCut) && lineHeld == nullptr)
        return true;
    ClearFormatLines(f);
    f.Lines = std::make_unique<TTextLines>();
    f.LinesCut = false;
    switch (sourceKind) {
    case LineSources::File: {
        f.LinesSource = sourceName;
        // The detection and its preview read the lines they look at, whole, not a file of
        // gigabytes; a line longer than a read takes is refused as the read refuses it.
        const THeadLoad loaded =
            headOnly ? LoadTextHead(*f.Lines, sourceName, FormatHeadLines, LongestLineBytes(), &f.LinesCut)
            : LoadTextFile(f.Lines.get(), sourceName, nullptr, 0, &f.LinesCut, lineHeld != nullptr)
                ? THeadLoad::Loaded
                : THeadLoad::Unreadable;
        if (loaded != THeadLoad::Loaded) {
            // Nothing of that file is held; a later call must not take the empty list for it.
            f.Lines->Clear();
            f.LinesSource.clear();
            if (refusal != nullptr && loaded == THeadLoad::LineTooLong)
                *refusal = LineTooLongText(LongestLineBytes());
            return false;
        }
        if (lineHeld != nullptr && !headOnly)
            *lineHeld = f.LinesCut;
        return true;
    }
    case LineSources::Clipboard: {
        f.LinesSource.clear();
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            f.Lines->SetText(app->clipboard()->text());
        return true;
    }
    case LineSources::Stream: {
        f.LinesSource.clear();
        if (!stream)
            return true;
        try {
            // Bytes the stream shares are taken as they are, not copied again.
            auto* const shared = dynamic_cast<TBytesStream*>(stream);
            QByteArray bytes =
                shared != nullptr ? shared->Bytes().mid(shared->Position()) : stream->ReadBytes(-1);
            // Sent text is the same text as a file of its bytes, whatever its encoding: the
            // file's guess, lines and names. Its bytes are kept and decoded a window of lines at
            // a time, so a text of many megabytes costs no decoded copy beside it.
            if (!LoadTextBytes(*f.Lines, std::move(bytes)))
                return false;
        } catch (const Exception&) {
            f.Lines->Clear();
            return false;
        }
        return true;
    }
    default:
        return true;
    }
}
