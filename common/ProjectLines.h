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
    // Longer than a line of a project may be (MaxProjectLineChars).
    TooLong,
};

// The line as the document writes it, key, "=" and value.
TLineFault ProjectLineFault(QStringView line);

// A typed text as the line it goes into can hold it.
struct TFittedText
{
    // What the project takes.
    QString Text;
    // Characters (code points) typed and kept.
    qsizetype Typed = 0;
    qsizetype Kept = 0;
    // The length (UTF-16 units, as lines are measured) of the line the whole text would make.
    qsizetype LineChars = 0;
    // A character no line keeps was there, taken as U+FFFD.
    bool Replaced = false;
    bool Cut() const { return Kept < Typed; }
    bool Whole() const { return !Cut() && !Replaced; }
};

// `lineOf` makes the line the save writes with the text given in its place (the writer's own
// making of that line, with the widest key it may stand under). Each character no line keeps
// becomes U+FFFD, as in a title read from a file; then the text is cut between characters to
// the longest start whose line is no longer than a line may be.
TFittedText FitTypedText(const QString& typed, const std::function<QString(const QString&)>& lineOf);

// What FitTypedText did to `what` ("The tab name"), said after the text was taken; empty when
// it was taken whole.
QString FittedTextNote(const QString& what, const TFittedText& fit);
// Why a dialog that refuses such a text at OK refuses it; empty when it would be taken whole.
QString FittedTextRefusal(const QString& what, const TFittedText& fit);
