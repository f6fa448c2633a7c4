#pragma once

// The equation evaluator that the program binds at start from its equation library: it takes a
// NUL-terminated UTF-16 equation text and a fallback, and answers the text's value, or exactly
// the fallback when the text cannot be computed.
using TEvaluateEquation = double (*)(const char16_t* text, double fallback);

// There is no program-wide binding. The start binds the library's function into its own record
// (TStartUp::Evaluate) and the program hands where that binding lives to its project; the graph
// model passes it on to its tables with their rules, and whoever turns a cell text into a
// value is handed the evaluator of the document the text belongs to. Tests hand their own.
