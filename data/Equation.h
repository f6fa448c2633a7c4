#pragma once

// The equation evaluator that the program binds at start from its equation library: it takes a
// NUL-terminated UTF-16 equation text and a fallback, and answers the text's value, or exactly
// the fallback when the text cannot be computed.
using TEvaluateEquation = double (*)(const char16_t* text, double fallback);

// The program's binding: null until the start binds it; during a normal run it is always
// bound. A data table never reads it by name: the graph model hands its tables where the
// binding is, with their rules, and a table made elsewhere is given its own. The conversion
// of cell texts calls through it.
extern TEvaluateEquation EvaluateEquation;
