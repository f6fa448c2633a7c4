#pragma once

#include "data/DataServices.h"
#include "data/Equation.h"

#include <QString>

#include <array>
#include <vector>

namespace kvtest {

// The selection window as data reading sees it: five user equations, already expanded.
class TFakeSelection : public SelectionServices
{
public:
    // Where the evaluator of reads into this selection is bound; null: none.
    const TEvaluateEquation* EvaluatorAt = nullptr;
    TEvaluateEquation Evaluator() const override { return EvaluatorAt != nullptr ? *EvaluatorAt : nullptr; }
    std::array<QString, 5> Expanded;
    QString ExpandUserEquation(int index) override
    {
        return index >= 0 && index < 5 ? Expanded[static_cast<std::size_t>(index)] : QString();
    }
    // The ini documents the block template was stored to and restored from, in call order.
    std::vector<const TMemIniFile*> TemplateWrites, TemplateResets;
    void WriteBlockTemplate(TMemIniFile& ini) override { TemplateWrites.push_back(&ini); }
    void ResetBlockTemplate(TMemIniFile& ini) override { TemplateResets.push_back(&ini); }
};

class TFakeMainWindow : public MainWindowServices
{
public:
    double Limit = DefaultInvalidValueCheck;
    double InvalidValueCheck() const override { return Limit; }
    TDataFileFormat* Format = nullptr;
    TDataFileFormat* DataFileFormat() override { return Format; }
};

// The equation library's entry, loaded from the program's folder; null when it is missing.
TEvaluateEquation LoadEquationLibrary();

// The fakes a test hands to what it calls; tables and reads over them compute with Evaluate.
class TDataFakesScope
{
public:
    TFakeSelection Selection;
    TFakeMainWindow MainWindow;
    // The evaluator the tables of Rules() use: the real one, unless a test swaps it.
    TEvaluateEquation Evaluate = LoadEquationLibrary();
    // What a table reads from the fakes: the main window's limit, the selection's equations and
    // Evaluate.
    TTableRules Rules() { return {&MainWindow.Limit, &Selection, &Evaluate}; }
    TDataFakesScope() { Selection.EvaluatorAt = &Evaluate; }
};

} // namespace kvtest
