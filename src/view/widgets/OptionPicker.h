#pragma once

#include "data/models/RadioPopUpOption.h"
#include "view/widgets/KeyedRoute.h"

#include <QCoroTask>
#include <QList>
#include <QVariant>
#include <functional>
#include <optional>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The option source of a picker: a list, nothing (shown as "Something Went Wrong!"), or an error
// whose text is shown.
using RadioOptionSource = std::function<QCoro::Task<std::optional<QList<RadioPopUpOption>>>()>;

// What the cores picker and the option picker share: a rounded dark-blue dialog at most three
// quarters of the window, the heading with a close icon, the options as large buttons drawn from
// an asynchronous source, the focus rules and Escape. Closing without a choice gives the value
// passed in, whatever its type.
class OptionPicker : public KeyedRoute {
    Q_OBJECT
public:
    OptionPicker(QWidget* window, QString heading, RadioOptionSource getOptions, QVariant selectedValue);

    int focusedOptionIndex() const { return m_focusedOptionIndex; }
    QList<QPushButton*> optionButtons() const { return m_buttons; }
    QVariant selectedValue() const { return m_selectedValue; }
    QString heading() const { return m_heading; }

signals:
    void optionsShown();

protected:
    // The source completed with an empty list.
    virtual void showEmpty() = 0;
    // An option button was pressed.
    virtual void optionPressed(const RadioPopUpOption& option) = 0;
    // The widget standing for an option other than a button, or nullptr for a button.
    virtual QWidget* optionWidget(const RadioPopUpOption&, QWidget*) { return nullptr; }
    virtual bool othersTapped() const { return false; }
    // Below the option area (the option picker's "Done" bar).
    virtual QWidget* footer(QWidget*) { return nullptr; }
    // Whether Escape and Tab are left to content of the derived picker.
    virtual bool handleContentKey(QKeyEvent*, bool*) { return false; }
    // Escape is ignored while Enter is held.
    virtual bool escapeNeedsEnterReleased() const { return false; }
    // The close icon: closes without a choice.
    virtual void closeIconPressed();
    // Whether the heading and close icon stay above messages too, not only above the options.
    virtual bool headerAlways() const { return false; }

    bool handleKey(QKeyEvent* event) override;
    void focusMovedToNothing() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Replaces whatever the panel shows below the header.
    void setContent(QWidget* content, bool withHeader);
    void showMessage(const QString& text);
    void relook();
    void closeWithoutChoice();
    int windowWidth() const;
    QWidget* host() const;

private:
    QCoro::Task<> load();
    void showOptions(const QList<RadioPopUpOption>& options);
    void setFocusedOptionIndex(int index);

    QString m_heading;
    RadioOptionSource m_getOptions;
    QVariant m_selectedValue;
    QWidget* m_header = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_content = nullptr;
    QList<QPushButton*> m_buttons;
    QList<RadioPopUpOption> m_buttonOptions;
    QPushButton* m_closeIcon = nullptr;
    int m_focusedOptionIndex = 0;
    bool m_loading = false;
};
