#pragma once

#include <QLineEdit>

// A single-line edit box framed by the skin's three rings instead of the
// system border.
class CEditTB : public QLineEdit {
    Q_OBJECT
public:
    explicit CEditTB(QWidget* parent = nullptr);
};
