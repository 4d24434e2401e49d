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
