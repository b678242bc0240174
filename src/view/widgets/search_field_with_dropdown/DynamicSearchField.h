#pragma once

// A search box whose results float under (or over) it. Typing is debounced, the caller's search
// runs once the query is long enough, placeholder rows show while it waits, and only the answer
// to the latest query is ever shown. Items travel as QVariant and are shown by their text.

#include "view/custom_dropdown/bloc/DropdownLayout.h"
#include "view/widgets/search_field_with_dropdown/bloc/SearchFieldController.h"

#include <QFrame>
#include <QPointer>
#include <QVariantAnimation>

class QLineEdit;
class QToolButton;
class QVBoxLayout;

class DynamicSearchField : public QFrame {
    Q_OBJECT
public:
    struct Options {
        QString objectName = QStringLiteral("dynamicSearchField");
        QString hintText;
        QVariantList localItems;
        std::function<void(const QVariant&)> onItemSelected;
        SearchFieldController::Search searchItems;
        std::function<void(const QString&)> onSearchChanged;
        int minimumQueryLength = 0;
        QString emptyText;
        bool externalLoading = false;
        SearchFieldController::Timings timings;
    };

    static inline const QString kErrorText = QStringLiteral("Something went wrong. Please try again.");
    static constexpr int kMaxListHeight = 240;

    explicit DynamicSearchField(Options options, QWidget* parent = nullptr);
    ~DynamicSearchField() override;

    QLineEdit* lineEdit() const { return m_field; }
    QString text() const;
    void setText(const QString& text);
    // The caller's own loading flag: while on, placeholders show and searches wait.
    void setExternalLoading(bool loading);
    const SearchFieldController& controller() const { return *m_controller; }

    QFrame* overlay() const { return m_overlay; }
    // Where the open list was placed when it was made.
    const dropdown::SearchListPlacement& placement() const { return m_placement; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateOverlayState();
    void showOrRedrawOverlay();
    void createOverlay();
    void redrawOverlay();
    void removeOverlay();
    void choose(const QVariant& item);
    void pressedSomewhere(QMouseEvent* event);
    void followField();

    Options m_options;
    QLineEdit* m_field;
    QToolButton* m_clear;
    SearchFieldController* m_controller;
    QPointer<QFrame> m_overlay;
    QPointer<QWidget> m_overlayContent;
    QVBoxLayout* m_overlayLayout = nullptr;
    dropdown::SearchListPlacement m_placement;
    QPoint m_overlayTopLeft;
    int m_overlayOffset = 0; // the list's top relative to the field's top
    QVariantAnimation m_shimmer;
    qint64 m_lastPressTimestamp = -1;
};
