#pragma once

// The grossing screen's cassette scan field with its state icon: a typed label goes to the
// screen's cassette verification on Enter or on the icon; the border and icon show the result.

#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class GrossingScreenActions;
class QLineEdit;
class QToolButton;

class GrossingScanBox : public QWidget {
    Q_OBJECT
public:
    // isTopRoute: whether the screen is the one on top, with no popup over it.
    GrossingScanBox(GrossingScreenActions& actions, std::function<bool()> isTopRoute, QWidget* parent);

    QLineEdit* field() const { return m_field; }
    QToolButton* icon() const { return m_icon; }

private:
    void submit();
    void restyle();

    GrossingScreenActions& m_actions;
    std::function<bool()> m_isTopRoute;
    QLineEdit* m_field = nullptr;
    QToolButton* m_icon = nullptr;
    // The look last given (scan result, text typed with no result): a new style sheet re-polishes
    // the field.
    std::optional<std::pair<int, bool>> m_look;
};
