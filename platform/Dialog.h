// Modal dialogs. Every dialog of the program runs through ExecModal, so a
// test can answer a fully prepared dialog instead of a person.
#pragma once

#include <functional>
#include <string>

class QDialog;

// When set, called instead of QDialog::exec() with the prepared dialog; it
// returns the dialog's result (QDialog::Accepted or Rejected).
extern std::function<int(QDialog& dialog)> ModalHook;

int ExecModal(QDialog& dialog);

// The message dialog: the text with one "OK" button, captioned with the
// application title, no icon, centred on the screen; returns when closed.
void ShowMessage(const std::string& text);

// A dialog that asks for a file name, as the load and export commands see
// it: the window's file dialogs stand behind it (TFileDialogPort), a test
// answers it directly.
class IFileNameDialog {
public:
    virtual ~IFileNameDialog() = default;
    // Modal; true when the user confirmed a name.
    virtual bool Execute() = 0;
    // The full path, in UTF-8.
    virtual std::string FileName() const = 0;
};
