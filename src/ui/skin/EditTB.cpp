#include "ui/skin/EditTB.h"

CEditTB::CEditTB(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
}
