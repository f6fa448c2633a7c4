#pragma once

#include "app/FileChooser.h"
#include "app/Main.h"
#include "app/MainLegend.h"
#include "common/MessageDlg.h"
#include "common/SysFacts.h"
#include "controls/KvTabControl.h"
#include "data/Equation.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/IniFile.h"
#include "select/Legend.h"
#include "select/Select.h"
#include "tests/data/DataFakes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <memory>
#include <utility>

namespace kvtest {

// What a test of the program's windows runs in, for the life of the object: the application
// object, the Western ANSI code page (texts and files read alike on every machine), dialog and
// file-chooser seams with nothing queued or logged, and the settings file in the test's own
// folder. Afterwards the settings object is gone, the seams are
// empty, the code page is the locale's again and the current folder is what it was, wherever
// the program moved it.
class ProgramEnvironment
{
public:
    explicit ProgramEnvironment(const TempDir& dir) : m_startFolder(QDir::currentPath())
    {
        EnsureApp();
        SetAnsiCodePageOverride(CodePages::Western);
        DialogSeam::Reset();
        FileChooserSeam::Reset();
        Settings = std::make_unique<TMemIniFile>(dir.File(QStringLiteral("Kurvex.ini")));
    }
    ~ProgramEnvironment()
    {
        Settings.reset();
        QDir::setCurrent(m_startFolder);
        DialogSeam::Reset();
        FileChooserSeam::Reset();
        SetAnsiCodePageOverride(0);
    }
    ProgramEnvironment(const ProgramEnvironment&) = delete;
    ProgramEnvironment& operator=(const ProgramEnvironment&) = delete;

    // The program's settings file, which the windows made here are given.
    std::unique_ptr<TMemIniFile> Settings;

    // Settings of a program that has already offered the file-type registration: the start
    // asks nothing.
    void RegistrationOffered() const
    {
        Settings->WriteString(QStringLiteral("Kurvex"), QStringLiteral("Version"), GetVersionInfoText());
    }
    // The equation library of the built program, bound as the start binds it; the windows of
    // NewForm compute through it.
    void LoadEquations() { Evaluate = LoadEquationLibrary(); }
    TEvaluateEquation Evaluate = nullptr;
    // A main window on these settings whose project computes through Evaluate, as the program
    // hands its project the start's binding.
    std::unique_ptr<TFormMain> NewForm() const
    {
        auto form = std::make_unique<TFormMain>(Settings.get());
        form->Project.SetEvaluator(&Evaluate);
        return form;
    }

private:
    QString m_startFolder;
};

// The graph model and the annotation rows of a main window's project, by their short names.
struct ProgramModels
{
    TGraphModel& Model;
    TAnnotations& Legend;
    explicit ProgramModels(TFormMain& main) : Model(main.Project.Model()), Legend(main.Project.Annotations())
    {
    }
};

// The main window with the real graph model, as the program makes them, in a folder of its
// own; the dialog and file-chooser seams answer for the user.
class MainWithModel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Form = Program.NewForm();
        Model = &Form->Project.Model();
        Form->CommandLine.clear();
        Form->Tabs.KeyModifiers = [this] { return Keys; };
        Form->FormShow();
    }
    void TearDown() override
    {
        Model = nullptr;
        Form.reset();
    }
    // A data file of three columns starting a project (the format dialog confirms).
    void OpenCsv(const QString& name = QStringLiteral("a.csv"))
    {
        DialogSeam::PushAnswer(mrOk);
        ASSERT_TRUE(Form->Project.OpenData(Dir.Write(name, "t,u,v\r\n1,2,3\r\n4,5,6\r\n7,8,9\r\n")));
        ASSERT_GT(Model->BlockRowCount(), 1);
        ASSERT_GE(Model->AxisRowCount(), 8);
    }
    // A tab change as a click on the tab does it.
    void ClickTab(int index)
    {
        if (Form->TabControl1->CanChange())
            Form->TabControl1->setCurrentIndex(index);
    }

    TempDir Dir;
    ProgramEnvironment Program{Dir};
    // The window's own graph model.
    TGraphModel* Model = nullptr;
    std::unique_ptr<TFormMain> Form;
    Qt::KeyboardModifiers Keys = Qt::NoModifier;
};

// The program's windows and models as a start makes them, on a settings file in the test's
// folder, for tests over a pair of a project and its data file; each Start is a new run of the
// program on the project named.
class ProjectRuns : public ::testing::TestWithParam<std::pair<const char*, const char*>>
{
protected:
    void SetUp() override
    {
        Program.RegistrationOffered();
        Program.LoadEquations();
    }
    void TearDown() override { Stop(); }
    void Start(const QString& project)
    {
        Form = Program.NewForm();
        Models = std::make_unique<ProgramModels>(*Form);
        JoinLegendModel(*Form);
        Form->CommandLine = QStringList{project};
        Form->resize(900, 800);
        Form->FormShow();
    }
    void Stop()
    {
        Models.reset();
        Form.reset();
    }

    TempDir Dir;
    ProgramEnvironment Program{Dir};
    std::unique_ptr<ProgramModels> Models;
    std::unique_ptr<TFormMain> Form;
};

} // namespace kvtest
