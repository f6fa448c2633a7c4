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
