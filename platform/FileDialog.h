// File dialogs. The filter is written as pairs "description|patterns", the
// patterns separated by ";" ("HTML|*.htm;*.html"). The name is used exactly
// as the user gives it: no extension is added, any name may be typed (also
// one of a file that does not exist), and an existing file is taken without
// a question. The dialog starts with the name chosen last time, or in
// InitialDir while none was chosen.
#pragma once

#include "platform/GuiOnly.h"

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <string>

#include "engine/Component.h"
#include "platform/Dialog.h"

class TFileDialog : public TComponent {
public:
    using TComponent::TComponent;

    std::string Filter;
    // The full path, in UTF-8.
    std::string FileName;
    // The folder to open in while no name was chosen (UTF-8; empty: the
    // platform's choice).
    std::string InitialDir;

    // Modal; true when the user confirmed a name, which is then in FileName.
    bool Execute();

    // "HTML|*.htm;*.html" -> {"HTML (*.htm *.html)"}.
    static QStringList QtNameFilters(const std::string& filter);

protected:
    virtual QString Caption() const = 0;
    virtual QString AcceptLabel() const = 0;
};

class TOpenDialog : public TFileDialog {
public:
    using TFileDialog::TFileDialog;

protected:
    QString Caption() const override;
    QString AcceptLabel() const override;
};

class TSaveDialog : public TFileDialog {
public:
    using TFileDialog::TFileDialog;

protected:
    QString Caption() const override;
    QString AcceptLabel() const override;
};

// A file dialog as a command asks it.
class TFileDialogPort : public IFileNameDialog {
public:
    explicit TFileDialogPort(TFileDialog& dialog) : dialog_(dialog) {}
    bool Execute() override { return dialog_.Execute(); }
    std::string FileName() const override { return dialog_.FileName; }

private:
    TFileDialog& dialog_;
};
