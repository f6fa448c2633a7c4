/*
 * Defines a namespace-scope evaluator pointer, null at start.
 */
#include "data/Equation.h"

// Calling through it while null is undefined behaviour.
TEvaluateEquation EvaluateEquation = nullptr;
