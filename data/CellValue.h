#pragma once

#include "data/Equation.h"

#include <QAnyStringView>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <string>

class TStringList;

// The values of the cell texts a read has handed to the evaluator, kept for that read on one
// thread. A column that holds the block names and is read as values as well (the sample's own
// layout) repeats the same few texts on every row: each is worked out once, not once a row
// through the evaluator's lock and parse. Only texts that reach the evaluator are kept, so a
// column of dates or numbers neither fills nor searches it. The evaluator gives one value to one
// text, so a kept value is the one a second call would give; the record is for one evaluator
// and starts afresh when it is handed another.
class TEvaluatedTexts
{
public:
    // The value kept for `text` evaluated with `fallback` by `evaluate`, or null.
    const double* Find(QLatin1StringView text, double fallback, TEvaluateEquation evaluate) const;
    const double* Find(QStringView text, double fallback, TEvaluateEquation evaluate) const;
    void Keep(QStringView text, double fallback, TEvaluateEquation evaluate, double value);
    bool IsEmpty() const { return m_count == 0; }

    // Enough for the names of a few stations that take turns; a column of ever new
    // expressions replaces the oldest.
    static constexpr int Capacity = 16;
    // A longer text is evaluated each time: names and short expressions are what repeat.
    static constexpr qsizetype LongestKept = 64;

private:
    template <typename Text>
    const double* FindText(Text text, double fallback, TEvaluateEquation evaluate) const;

    struct TEntry
    {
        std::u16string Text;
        double Fallback = 0;
        double Value = 0;
    };
    std::array<TEntry, Capacity> m_entries;
    TEvaluateEquation m_evaluate = nullptr;
    int m_count = 0;
    int m_next = 0;
    // The entry the last search found.
    mutable int m_last = 0;
};

// The one conversion of cell texts to numbers, for data files and the program's grids alike,
// in this order: a text with ":" is a time of day (with an optional date before it), one with
// "/" a date, then a plain number, all under the program's FormatSettings; whatever is left
// goes to `evaluate` with the fallback, so a cell may hold an expression. A time that does
// not convert gives the fallback and never reaches the evaluator. The evaluator is the one of
// the document the text belongs to, handed in by the caller; without one (null) an expression
// gives the fallback. Plain numbers, dates and times never need it. A text that holds a tab is
// never an expression: it gives the fallback.
double StrToValue(const QString& text, double fallback, TEvaluateEquation evaluate);
double StrToValue(QStringView text, double fallback, TEvaluateEquation evaluate);
// The same for the ASCII lines a text file may be held in.
double StrToValue(QLatin1StringView text, double fallback, TEvaluateEquation evaluate);
// The same, a text that reaches the evaluator looked up in and kept in `evaluated` (when not null).
double StrToValue(QStringView text, double fallback, TEvaluateEquation evaluate, TEvaluatedTexts* evaluated);
double StrToValue(QLatin1StringView text, double fallback, TEvaluateEquation evaluate,
                  TEvaluatedTexts* evaluated);

// The value of a cell of a data file: StrToValue with the fallback MissingValue, but a plain
// number passes through FileNumber, so that a number equal to a mark comes boxed and is told
// from a cell without a number. The row decoders below read every cell through it.
double FileCellValue(QStringView text, TEvaluateEquation evaluate, TEvaluatedTexts* evaluated = nullptr);
double FileCellValue(QLatin1StringView text, TEvaluateEquation evaluate, TEvaluatedTexts* evaluated = nullptr);

// The marks of a cell without a number that a file's number equal to them is left out as, under
// the validity limit `limit` (a mark the limit reaches is beyond it): "±1.343348E40", or with
// "or ±1E308" beside it.
QString NoNumberMarksText(double limit);

// The row decoders fill the data part of a table row (targetCount values) and answer whether
// at least two of the values are valid (their magnitude below `limit`, the project's validity
// limit); the readers drop a row that has fewer. A value that
// cannot be formed is MissingValue; a number equal to a mark comes boxed (FileCellValue).

// Target k = source value picks[k], MissingValue when that index is negative or not below
// sourceCount.
bool PickColumns(const double* source, int sourceCount, double* target, int targetCount, const int* picks,
                 double limit);

// Target k = StrToValue of cell picks[k] (untrimmed), MissingValue when there is no such cell
// (a negative index included).
bool ParseCellRow(const TStringList& cells, double* target, int targetCount, const int* picks, double limit,
                  TEvaluateEquation evaluate);

// Positions in fixed-column lines are columns as the user reads them off a fixed-pitch view,
// the header's and the data lines' alike: one for each character, two for a double-width one.
// Under the Japanese ANSI code page a character takes as many columns as its Shift_JIS form has
// bytes (one for a character it lacks, written "?"), as a Japanese system counts; under any
// other the wide and full-width characters of East Asian scripts take two.
int ScreenColumns(char32_t c, int codePage);
// The part of `line` whose characters begin in the columns first..last (0-based, both included),
// by the rule above under `codePage`.
QStringView ColumnPart(QStringView line, qint64 first, qint64 last, int codePage);

// Target k = StrToValue of the characters in the columns starts[k] .. ends[k] (0-based, both
// included, cut at the line's end), MissingValue when starts[k] is not below the line's width. An empty line and a comment
// line (its first character one of `skipChars`, the SkipChar of the data-file format read by) give false and
// leave the target untouched.
// `evaluated`, when not null, keeps the values of texts that reach the evaluator (see TEvaluatedTexts).
bool ParseFixedRow(QAnyStringView line, double* target, int targetCount, const int* starts, const int* ends,
                   double limit, const QString& skipChars, TEvaluateEquation evaluate,
                   TEvaluatedTexts* evaluated = nullptr);
// The lines ParseFixedRow refuses before it cuts a field: an empty line and a comment line. They
// hold no values, and the target keeps those of the line before.
bool IsEmptyOrCommentLine(QAnyStringView line, const QString& skipChars);

// How the cells of one column of a file are read where the column as a whole tells more than
// any one cell: its dates in the order other than the locale's (a column that holds a date
// that cannot be in the locale's order while every date of it reads in the other), its times
// put on the clock of its first zone (a log written across a change of the clock, whose
// instants then keep their order and spacing). A column without either reads as every cell.
struct TColumnRule
{
    bool OtherDateOrder = false;
    // Minutes east of universal time of the zone the column's times are put on.
    std::optional<int> Zone;
    bool IsPlain() const { return !OtherDateOrder && !Zone; }
};

// What the cells converted since the last reset have shown of a column that a rule would read
// better: a date that is none in the locale's order but one in the other, or times written in
// two different zones. Cheap to keep while a read converts its cells, on any thread; a read
// that finds a sign looks at its columns one by one (CellWriting).
void ResetColumnSigns();
bool ColumnSignsSeen();

// How one cell is written, for the look at a column: whether it is a date of three numbers
// and "/" (not year first), whether it reads in the locale's order of dates and in the other,
// and the zone its time is written in.
struct TCellWriting
{
    bool SlashDate = false;
    bool LocaleOrder = false;
    bool OtherOrder = false;
    std::optional<int> Zone;
};
TCellWriting CellWriting(QStringView cell);

// The value of a cell of a column read by `rule`: as FileCellValue gives it, but a date in the
// other order when the rule says so, and a time with a zone put on the rule's zone.
double RuledCellValue(QStringView cell, const TColumnRule& rule, TEvaluateEquation evaluate,
                      TEvaluatedTexts* evaluated = nullptr);
