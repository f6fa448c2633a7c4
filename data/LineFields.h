#pragma once

#include "data/Equation.h"
#include "data/FileFormat.h"

#include <QAnyStringView>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <climits>
#include <cstddef>
#include <vector>

class TEvaluatedTexts;
class TStringList;

// The cells of one data line, cut the way SplitDataLine cuts them but as views into the line,
// so a file of a million lines costs no string per cell. Lines the in-place cut cannot take
// exactly (a double quote anywhere) are left to the list splitter and adopted from its list.
// One object serves every line of a read; its storage is reused.
class TLineFields
{
public:
    // Cuts the line (ASCII bytes or UTF-16) by the format type (1 comma, 3 tab, 2 and 4
    // comma text). False when the line holds a double quote, is UTF-8, or the type is none of
    // these; the fields are then undefined. Only the first maxFields fields are cut and the
    // rest of the line is not looked at (a quote there does not matter): a read that uses a
    // few columns of a very long line neither stores nor scans the others.
    bool Split(QAnyStringView line, TDataFileType type, int maxFields = INT_MAX);
    // Takes the cells of a list (the fallback for lines Split refuses).
    void Adopt(const TStringList& list);

    int Count() const { return static_cast<int>(m_spans.size()); }
    // Field `index`: a view into the line (Latin-1 or UTF-16, as the line) or into the list
    // adopted last.
    QAnyStringView Field(int index) const;

    // Target k = CellValue of field picks[k], MissingValue when there is no such field (a
    // negative pick included). True when at least two target values are valid (below `limit`,
    // the project's validity limit). `evaluate` computes the cells that hold an expression.
    // `evaluated`, when not null, keeps the values of cells that reach the evaluator.
    bool ParseRow(double* target, int targetCount, const int* picks, double limit, TEvaluateEquation evaluate,
                  TEvaluatedTexts* evaluated = nullptr) const;

private:
    template <typename Char, typename Convert>
    bool ParseChars(const Char* text, double* target, int targetCount, const int* picks, double limit,
                    Convert convert) const;

    template <typename Char>
    bool SplitChars(const Char* text, qsizetype size, TDataFileType type, std::size_t maxFields);

    struct TSpan
    {
        qsizetype Start;
        qsizetype Length;
    };
    enum class TKind
    {
        Latin1,
        Utf16,
        Owned
    };
    TKind m_kind = TKind::Owned;
    const void* m_text = nullptr;
    std::vector<TSpan> m_spans;
    std::vector<QString> m_owned;
};

// The value of one cell as FileCellValue gives it (a number equal to a mark boxed), trying the
// plain number first: that is what nearly every cell of a data file holds. A text kept in
// `evaluated` (when not null) is not evaluated again, and one evaluated is kept there.
double CellValue(QStringView cell, TEvaluateEquation evaluate, TEvaluatedTexts* evaluated = nullptr);
double CellValue(QLatin1StringView cell, TEvaluateEquation evaluate, TEvaluatedTexts* evaluated = nullptr);
double CellValue(QAnyStringView cell, TEvaluateEquation evaluate, TEvaluatedTexts* evaluated = nullptr);

// TLineFields::ParseRow for callers that hold the fields.
bool ParseFieldRow(const TLineFields& fields, double* target, int targetCount, const int* picks, double limit,
                   TEvaluateEquation evaluate, TEvaluatedTexts* evaluated = nullptr);
