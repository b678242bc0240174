#pragma once

// The application's searchable dropdown: a one-line field with a floating box of suggestions
// under it (or over it, when there is no room below). The caller gives the suggestions source,
// how a suggestion row looks and what a choice does; items travel as QVariant.

#include "data/Constants.h"
#include "view/custom_dropdown/SuggestionsList.h"
#include "view/custom_dropdown/bloc/DropdownLayout.h"

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractScrollArea;
class QAction;
class QFrame;
class QLineEdit;

// The look and size limits of the suggestions box.
struct SuggestionsBoxDecoration {
    int elevation = 12;
    QColor background = Qt::white;
    int cornerRadius = 8;
    std::optional<double> minWidth;
    std::optional<double> maxWidth;
    std::optional<double> minHeight;
    std::optional<double> maxHeight;
    QColor focusColor{0xE6, 0xF1, 0xFB};
    QColor highlightColor{0xCE, 0xEF, 0xFF};
    QColor shadowColor = Qt::black;
};

// The text field of a dropdown.
struct TextFieldConfiguration {
    QString objectName;
    QString hintText;
    QString styleSheet;
    bool enabled = true;
    bool autofocus = false;
    InputFormatters inputFormatters;
    int maxLength = -1;
    std::function<void(const QString&)> onChanged;
    std::function<void(const QString&)> onSubmitted;
    std::function<void()> onTap;
    std::function<void()> onTapOutside;
};

class CustomDropdown;

// The box's state: where it opens, how tall it may grow, and the layer that shows it above the
// window's content.
class SuggestionsBox {
public:
    explicit SuggestionsBox(CustomDropdown& owner);
    ~SuggestionsBox();

    void open();
    void close();
    void toggle();
    void resize();
    // The window's metrics changed (size, insets): measure again.
    void onChangeMetrics();
    // Moves the open box along with its field without measuring again.
    void follow();

    bool isOpened() const { return m_opened; }
    bool isMounted() const { return m_mounted; }
    void unmount() { m_mounted = false; }
    dropdown::Direction direction() const { return m_orientation.direction; }
    double maxHeight() const { return m_orientation.maxHeight; }
    const dropdown::BoxOrientation& orientation() const { return m_orientation; }
    QFrame* overlay() const { return m_overlay; }
    SuggestionsList* list() const { return m_list; }

private:
    void adjustMaxHeightAndOrientation();
    void ensureOverlay();
    void place();

    CustomDropdown& m_owner;
    QPointer<QFrame> m_overlay;
    QPointer<SuggestionsList> m_list;
    dropdown::BoxOrientation m_orientation;
    bool m_opened = false;
    bool m_mounted = true;
    double m_fieldWidth = 100;
    double m_fieldHeight = 100;

    friend class SuggestionsList;
};

class CustomDropdown : public QWidget {
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<QVariantList>(QString)>;
    using Builder = std::function<QWidget*(QWidget* parent)>;

    struct Options {
        Fetch fetchSuggestions;
        std::function<QWidget*(const QVariant& item, QWidget* parent)> buildSuggestion;
        std::function<void(const QVariant& item)> onSelected;
        SuggestionsBoxDecoration decoration;
        Builder buildLoading; // default: a small spinner in a box 100 high
        Builder buildNoItems; // default: "No Suggestions Found."
        dropdown::Direction preferredDirection = dropdown::Direction::down;
        TextFieldConfiguration fieldConfiguration;
        bool closeOnFocusLoss = true;
        bool keepSuggestionsWhileLoading = false;
        bool flipWhenCramped = false;
        bool reverseListWhenUp = false;
        bool hideKeyboard = false;
        int minimumCharacters = 0;
        bool showToggleArrow = false;
    };

    static constexpr int kScrollResizeMs = 500;

    explicit CustomDropdown(Options options, QWidget* parent = nullptr);
    ~CustomDropdown() override;

    QLineEdit* lineEdit() const { return m_field; }
    QString text() const;
    void setText(const QString& text);
    // A value read from the back end, shown as it is stored: the field's filters and length
    // limit are for what is typed, so an untouched field saves the value unchanged.
    void setStoredText(const QString& text);
    SuggestionsBox& suggestionsBox() { return m_box; }
    const Options& options() const { return m_options; }
    void setCloseOnFocusLoss(bool close) { m_options.closeOnFocusLoss = close; }
    void setMinimumBoxWidth(double width) { m_options.decoration.minWidth = width; }

    // What the list calls back.
    void giveTextFieldFocus();
    void onSuggestionFocus() { m_suggestionHasFocus = true; }
    void choose(const QVariant& item);
    // The key handler of the field and of every suggestion row; true when the key is consumed.
    bool onKeyEvent(QObject* target, QKeyEvent* event);

    // Window-space geometry of the field, for the box.
    dropdown::FieldGeometry fieldGeometry() const;
    dropdown::WindowMetrics windowMetrics() const;
    QPoint fieldTopLeftInWindow() const;

signals:
    void boxOpened();
    void boxClosed();
    // The field's text after every change, filters applied; the suggestions follow this.
    void fieldTextChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void focusChanged(bool gained);
    void pressedSomewhere(QMouseEvent* event);
    void subscribeToScrolling();
    void scrolled();
    void updateToggleArrow();
    void applyFormatters(const QString& text);

    Options m_options;
    QLineEdit* m_field;
    QAction* m_toggle = nullptr;
    SuggestionsBox m_box;
    bool m_suggestionHasFocus = false;
    bool m_firstFrameDone = false;
    bool m_formatting = false;
    bool m_showingStored = false; // setStoredText under way: no filter runs
    QPointer<QAbstractScrollArea> m_scrollArea;
    QTimer m_scrollResizeTimer;
    QTimer m_scrollEndTimer;
    QPointer<QWidget> m_window;
    qint64 m_lastPressTimestamp = -1;
    QPoint m_lastPressPosition;
};

// The pickers most screens use: a white box of elevation 12 and radius 8, the spinner while
// loading, "No Suggestions Found." (or "No URL Configured." on the device settings page) when
// empty, opening downwards, flipping and reversing when cramped, staying open on focus loss.
namespace Utils {
CustomDropdown* commonCustomDropDownWidget(std::function<QWidget*(const QVariant&, QWidget*)> buildSuggestion,
                                           std::function<void(const QVariant&)> onSelected, bool showArrow,
                                           CustomDropdown::Fetch fetchSuggestions,
                                           TextFieldConfiguration fieldConfiguration,
                                           bool hideKeyboard = false, bool isAddOrEditTemplate = false,
                                           bool isDeviceSettingsPage = false, int minimumCharacters = 0,
                                           QWidget* parent = nullptr);
} // namespace Utils
