#include "app/StartUp.h"

#include "common/MessageDlg.h"
#include "data/Equation.h"

#include <QDir>

namespace {

TLibraryLoader& LoaderOf(TStartUp& start)
{
    return start.Loader != nullptr ? *start.Loader : SystemLibraryLoader();
}

void ShowError(TStartUp& start, const QString& text)
{
    if (start.ShowError)
        start.ShowError(text);
    else
        ShowMessageDlg(text, mtError, mbOKOnly, nullptr, 0);
}

} // namespace

int BindEquationLibrary(TStartUp& start)
{
    const QString name = QString::fromLatin1(EquationLibraryName);
    const QString path = QDir(start.ProgramDir).absoluteFilePath(name);
    TLibraryLoader& loader = LoaderOf(start);
    EvaluateEquation = nullptr;
    void* handle = loader.Load(path);
    if (handle != nullptr)
        EvaluateEquation = reinterpret_cast<TEvaluateEquation>(loader.Symbol(handle, "ZantorCalcW"));
    if (EvaluateEquation != nullptr) {
        start.EquationLibrary = handle;
        return ContinueStart;
    }
    if (handle != nullptr) {
        loader.Free(handle);
        ShowError(start, QStringLiteral("Kurvex can't start process!!\n'") + name +
                             QStringLiteral("' is not correct.\nGet new version."));
    } else {
        ShowError(start, QStringLiteral("Kurvex can't start process!!\nCan't find '") + name +
                             QStringLiteral("'."));
    }
    return 2;
}

void ReleaseEquationLibrary(TStartUp& start)
{
    // Unbound first: anything that still asks for a value after this gets "no value" instead
    // of calling into freed code.
    EvaluateEquation = nullptr;
    if (start.EquationLibrary != nullptr) {
        LoaderOf(start).Free(start.EquationLibrary);
        start.EquationLibrary = nullptr;
    }
}

int RunStartUp(TStartUp& start)
{
    // Steps in their fixed order; each joins here as it is built: system version, settings
    // file, update check, leftover file, equation library.
    return BindEquationLibrary(start);
}
