#pragma once

#include "app/FileChooser.h"
#include "app/Main.h"
#include "common/MessageDlg.h"
#include "controls/KvTabControl.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/IniFile.h"
#include "select/Select.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <memory>

namespace kvtest {

// The main window with the real graph model, as the program makes them, in a folder of its
// own; the dialog and file-chooser seams answer for the user.
class MainWithModel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApp();
        SetAnsiCodePageOverride(CodePages::Western);
        DialogSeam::Reset();
        FileChooserSeam::Reset();
        StartFolder = QDir::currentPath();
        SettingsIni = new TMemIniFile(Dir.File(QStringLiteral("Kurvex.ini")));
        Model = std::make_unique<TFormSelect>();
        FormSelect = Model.get();
        SetSelectionServices(Model.get());
        Form = std::make_unique<TFormMain>();
        Form->CommandLine.clear();
        Form->KeyModifiers = [this] { return Keys; };
        Form->FormShow();
    }
    void TearDown() override
    {
        Form.reset();
        SetSelectionServices(nullptr);
        FormSelect = nullptr;
        Model.reset();
        delete SettingsIni;
        SettingsIni = nullptr;
        QDir::setCurrent(StartFolder);
        DialogSeam::Reset();
        FileChooserSeam::Reset();
        SetAnsiCodePageOverride(0);
    }
    // A data file of three columns starting a project (the format dialog confirms).
    void OpenCsv(const QString& name = QStringLiteral("a.csv"))
    {
        DialogSeam::PushAnswer(mrOk);
        ASSERT_TRUE(Form->OpenDataFile(Dir.Write(name, "t,u,v\r\n1,2,3\r\n4,5,6\r\n7,8,9\r\n")));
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
    QString StartFolder;
    std::unique_ptr<TFormSelect> Model;
    std::unique_ptr<TFormMain> Form;
    Qt::KeyboardModifiers Keys = Qt::NoModifier;
};

} // namespace kvtest
