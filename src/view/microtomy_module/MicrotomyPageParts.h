#pragma once

// The parts the microtomy slide and stains pages share: the blue top bar with its back arrow,
// centred title and Save button, and the way back from a page with unsaved edits.

#include <QCoroTask>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <functional>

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

// The back arrow and back gestures of a page whose edits are kept nowhere else: with `unsaved`
// the discard question comes first, and only its "Yes" runs `leave` (while `route` is on top).
QCoro::Task<> leaveAsking(QPointer<QWidget> page, QString route, bool unsaved, std::function<void()> leave);

// The style of an editable field: white with a black border, blue while focused.
QString editableFieldStyle(const QString& selector);

} // namespace microtomyparts
