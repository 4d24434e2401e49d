#include "platform/ColorDialog.h"

#include <QApplication>
#include <QColorDialog>

#include "platform/Dialog.h"
#include "platform/QtColor.h"

TColorDialog::TColorDialog(TComponent* owner) : TComponent(owner)
{
    custom_.fill(clWhite);
}

bool TColorDialog::Execute()
{
    // Qt keeps one set of custom colours for all its colour dialogs; ours
    // are put in before and taken back only after a confirmation.
    for (int i = 0; i < CustomColorCount; ++i)
        QColorDialog::setCustomColor(i, ToQColor(custom_[size_t(i)]));
    QColorDialog dialog(ToQColor(color_), QApplication::activeWindow());
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (ExecModal(dialog) != QDialog::Accepted)
        return false;
    color_ = FromQColor(dialog.selectedColor());
    for (int i = 0; i < CustomColorCount; ++i)
        custom_[size_t(i)] = FromQColor(QColorDialog::customColor(i));
    return true;
}
