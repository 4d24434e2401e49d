/*
 * Sends modal dialogs through ExecModal, which chooses between the hook and Qt's own loop on each
 * call; ShowMessage takes the same path and drops the result.
 */
#include "platform/Dialog.h"

#include <QDialog>
#include <QMessageBox>

#include "platform/Application.h"

std::function<int(QDialog& dialog)> ModalHook;

int ExecModal(QDialog& dialog)
{
    if (ModalHook)
        return ModalHook(dialog);
    return dialog.exec();
}

void ShowMessage(const std::string& text)
{
    // No parent: the box is centred on the screen.
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(Application().Title()),
                    QString::fromStdString(text), QMessageBox::Ok);
    ExecModal(box);
}
