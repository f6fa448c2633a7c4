/*
 * Answers a read's questions from the project, or with defaults where a service is null, and
 * reports its result: first into the outcome record, then, for asked reads, in a message box.
 */
#include "data/DataServices.h"

#include "data/ReadContext.h"

TDataFileFormat* TReadContext::Format() const
{
    return Main != nullptr ? Main->DataFileFormat() : nullptr;
}

TEvaluateEquation TReadContext::Evaluator() const
{
    return Selection != nullptr ? Selection->Evaluator() : nullptr;
}

double TReadContext::InvalidValueCheck() const
{
    return Main != nullptr ? Main->InvalidValueCheck() : DefaultInvalidValueCheck;
}

void TReadContext::FailRead(const QString& reason, const QString& shown, TMessageOwner owner) const
{
    if (Outcome != nullptr) {
        Outcome->Failed = true;
        Outcome->Reason = reason;
    }
    // `shown` replaces `reason` in the box only; the outcome keeps `reason`.
    const QString text = shown.isEmpty() ? reason : shown;
    if (Way == TReadWay::Asked && !text.isEmpty())
        Tell(text, mtError, mbOKOnly, owner);
}

void TReadContext::SayNoRow(const QString& reason, const QString& shown) const
{
    if (Outcome != nullptr) {
        Outcome->NoRow = true;
        // An earlier reason stays: after FailRead with "damaged", a "no rows" here sets NoRow but
        // leaves "damaged", whereas FailRead overwrites.
        if (Outcome->Reason.isEmpty())
            Outcome->Reason = reason;
    }
    const QString text = shown.isEmpty() ? reason : shown;
    if (Way == TReadWay::Asked && !text.isEmpty())
        Tell(text, mtError);
}
