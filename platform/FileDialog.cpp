#include "platform/FileDialog.h"

#include <QApplication>
#include <QCoreApplication>

#include "platform/Dialog.h"

QStringList TFileDialog::QtNameFilters(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        result << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return result;
}

bool TFileDialog::Execute()
{
    QFileDialog dialog(QApplication::activeWindow(), Caption());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The save mode takes any typed name, also one of a missing file, which
    // the open dialog needs as well; the open dialog keeps its own wording.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setLabelText(QFileDialog::Accept, AcceptLabel());
    const QStringList filters = QtNameFilters(Filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!FileName.empty())
        dialog.selectFile(QString::fromStdString(FileName));
    else if (!InitialDir.empty())
        dialog.setDirectory(QString::fromStdString(InitialDir));
    if (ExecModal(dialog) != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    FileName = chosen.first().toStdString();
    return true;
}

// The captions come from Qt's own dialog texts, so they follow its language.
QString TOpenDialog::Caption() const
{
    return QCoreApplication::translate("QFileDialog", "Open");
}

QString TOpenDialog::AcceptLabel() const
{
    return QCoreApplication::translate("QFileDialog", "&Open");
}

QString TSaveDialog::Caption() const
{
    return QCoreApplication::translate("QFileDialog", "Save As");
}

QString TSaveDialog::AcceptLabel() const
{
    return QCoreApplication::translate("QFileDialog", "&Save");
}
