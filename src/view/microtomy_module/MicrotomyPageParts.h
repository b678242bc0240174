#pragma once

// The parts the microtomy slide and stains pages share: the blue top bar with its back arrow,
// centred title and Save button.

#include <QLabel>
#include <QString>

class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace microtomyparts {

struct PageBar {
    QWidget* bar = nullptr;
    QToolButton* back = nullptr;
    QLabel* title = nullptr;
    QPushButton* save = nullptr; // hidden until the page has something to save
};
// Names its controls `<prefix>Back`, `<prefix>Title` and `<prefix>Save`.
PageBar pageBar(const QString& title, const QString& prefix, QWidget* parent);

// One line of text cut with an ellipsis to the width it is given; the whole text is its tooltip.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    void setFullText(const QString& text);
    QString fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString m_full;
};

// The style of an editable field: white with a black border, blue while focused.
QString editableFieldStyle(const QString& selector);

} // namespace microtomyparts
