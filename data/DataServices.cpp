#include "data/DataServices.h"

#include "data/ReadContext.h"

TDataFileFormat* TReadContext::Format() const
{
    return Main != nullptr ? Main->DataFileFormat() : nullptr;
}

double TReadContext::InvalidValueCheck() const
{
    return Main != nullptr ? Main->InvalidValueCheck() : DefaultInvalidValueCheck;
}
