/*
 * Stores the path and runs the dialog modally, returning 1 when accepted, otherwise 2.
 */
#include "ui/DlgSelDir.h"

CDlgSelDir::CDlgSelDir(QWidget* parent) : QDialog(parent) {}

void CDlgSelDir::SetPath(const QString& path)
{
    m_path = path;
}

QString CDlgSelDir::GetPath() const
{
    return m_path;
}

int CDlgSelDir::DoModal()
{
    return exec() == QDialog::Accepted ? 1 : 2;
}
