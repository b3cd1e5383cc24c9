#pragma once

#include <QLineEdit>

// A single-line edit box framed by the skin's three rings instead of the
// system border. Place it at FramedGeometry(text area): the rings lie on its
// outer pixels and the text stays inside the innermost one.
class SkinEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit SkinEdit(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
