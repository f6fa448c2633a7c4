#pragma once

#include <QString>
#include <QStringView>

#include <functional>

// The one judgement of a line of a project file. The save passes it on every line it writes,
// and whatever takes a typed text into the project passes it on the line that text goes into,
// so that nothing typed is taken that the save would then refuse.

// What keeps a line of a project file from reading back as it was held.
enum class TLineFault
{
    None,
    // A character no line keeps: code 0 (it ends a list's comma text, and early in the file
    // makes it no project) or half of a surrogate pair (no encoding has a form for it).
    Unwritable,
    // A line break (CR or LF): the reader would end the line there and take the rest for a
    // line of its own.
    LineBreak,
    // Longer than a line of a project may be (MaxProjectLineChars).
    TooLong,
};

// The line as the document writes it, key, "=" and value. A character no line keeps counts
// before a line break, and both before the length.
TLineFault ProjectLineFault(QStringView line);

// The widest text the program writes into a cell of its own making: a number (a range's end, a
// factor, a pitch) in its longest exact form, as "-2.2250738585072014E-308"; and a whole number
// of 32 bits (a flag, a count, a position), as "-2147483648". A text typed beside such a cell
// leaves it this much room, so that no number written there later makes the line one the save
// refuses.
constexpr qsizetype WidestNumberChars = 24;
constexpr qsizetype WidestIntegerChars = 11;

// A typed text as the line it goes into can hold it.
struct TFittedText
{
    // What the project takes.
    QString Text;
    // Characters (code points) typed, held once the line breaks its line cannot keep were taken
    // out, and kept.
    qsizetype Typed = 0;
    qsizetype Held = 0;
    qsizetype Kept = 0;
    // The length (UTF-16 units, as lines are measured) of the line the whole text would make.
    qsizetype LineChars = 0;
    // A character no line keeps was there, taken as U+FFFD.
    bool Replaced = false;
    // Line breaks were there that the text's line holds in no form of its own: taken out.
    bool BreaksTaken = false;
    bool Cut() const { return Kept < Held; }
    bool Whole() const { return !Cut() && !Replaced && !BreaksTaken; }
};

// `lineOf` makes the line the save writes with the text given in its place (the writer's own
// making of that line, with the widest key it may stand under and every number beside it at its
// widest). Each character no line keeps becomes U+FFFD, as in a title read from a file. Line
// breaks the writer keeps in a form of its own (a table's cell writes "\n") stay; where the
// line would hold them as they are, they are taken out: at the text's ends they go, between its
// words each becomes a blank. Then the text is cut between characters to the longest start
// whose line is no longer than a line may be.
TFittedText FitTypedText(const QString& typed, const std::function<QString(const QString&)>& lineOf);

// The text with its line breaks (CR LF, CR or LF) taken out: those at its ends go, each other
// one becomes a blank.
QString WithoutLineBreaks(const QString& text);

// What FitTypedText did to `what` ("The tab name"), said after the text was taken; empty when
// it was taken whole.
QString FittedTextNote(const QString& what, const TFittedText& fit);
// Why a dialog that refuses such a text at OK refuses it; empty when it would be taken whole.
QString FittedTextRefusal(const QString& what, const TFittedText& fit);
