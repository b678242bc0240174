#pragma once

// The content of a dropdown's box: fetches suggestions for the field's text, shows the loading,
// empty or error view or the rows, reveals itself with a short growth, and walks a keyboard
// position through the rows. It lives only while the box is open.

#include "view/custom_dropdown/bloc/SuggestionsFetcher.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QVariantAnimation>

class CustomDropdown;
class QScrollArea;
class QVBoxLayout;

// One clickable suggestion; Enter or Space chooses it like a click.
class SuggestionRow : public QFrame {
    Q_OBJECT
public:
    SuggestionRow(QWidget* content, QColor focusColor, QColor highlightColor, QWidget* parent);

signals:
    void chosen();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor m_focusColor;
    QColor m_highlightColor;
    bool m_pressed = false;
    bool m_hovered = false;
};

class SuggestionsList : public QFrame {
    Q_OBJECT
public:
    enum class View { nothing, loading, error, noItems, rows };
    static constexpr int kRevealMs = 500;
    static constexpr double kRevealStart = 0.25;

    SuggestionsList(CustomDropdown& owner, QWidget* parent);
    ~SuggestionsList() override;

    View view() const { return m_view; }
    int keyboardPosition() const { return m_position; }
    void resetKeyboardPosition() { m_position = -1; }
    const QList<SuggestionRow*>& rows() const { return m_rows; }
    const SuggestionsFetcher& fetcher() const { return *m_fetcher; }
    // The natural height of the current view (0 when nothing is drawn).
    int contentHeight() const;
    double revealFactor() const { return m_reveal; }

    // Up or Down from the dropdown's key handler.
    void onArrow(bool down);

    // Which view a state gives.
    static View viewFor(bool hasSuggestions, bool textEmpty, bool loading, bool hasError,
                        bool keepWhileLoading);

signals:
    void layoutChanged();

private:
    void rebuild(bool newResult);
    void clearContent();
    void textChanged(const QString& text);

    CustomDropdown& m_owner;
    SuggestionsFetcher* m_fetcher;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_content;
    QScrollArea* m_scroll = nullptr;
    QList<SuggestionRow*> m_rows;
    View m_view = View::nothing;
    int m_position = -1;
    double m_reveal = 1;
    QVariantAnimation m_animation;
};
