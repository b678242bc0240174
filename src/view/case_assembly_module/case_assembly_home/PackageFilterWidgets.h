#pragma once

// Pieces of the Packages tab's filters: a dropdown tied to its pill, the range calendar and the
// block of date choices that the time-range dropdown and the panel's Created Date editor share.

#include <QCalendarWidget>
#include <QDate>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;

// A dropdown drawn in the application window under its pill, over a transparent layer that
// covers the window: a tap on the layer closes it. It follows the pill and deletes itself once
// closed.
class PillDropdown : public QWidget {
    Q_OBJECT
public:
    // Null when the pill is not laid out yet.
    static PillDropdown* open(QWidget* pill, QWidget* content, const QString& objectName);
    QWidget* content() const { return m_content; }
    // Places the dropdown again, after its content changed size.
    void follow();
    void close();

signals:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    PillDropdown(QWidget* window, QWidget* pill, QWidget* content);

    QPointer<QWidget> m_pill;
    QWidget* m_content;
    bool m_closing = false;
};

// Picks a range of days between 1 January 1970 and today; today is marked. The first tap starts
// a range, the second ends it.
class RangeCalendar : public QCalendarWidget {
    Q_OBJECT
public:
    explicit RangeCalendar(QWidget* parent = nullptr);
    void setRange(const QList<QDate>& dates);
    QList<QDate> range() const { return m_range; }

signals:
    void rangeChanged(const QList<QDate>& dates);

private:
    void paintRange();

    QList<QDate> m_range;
    QList<QDate> m_painted;
};

// "Last 24 hrs", "Last 48 hrs" and "Select Range", and under "Select Range" the two date
// fields with the range calendar.
class DateChoiceBlock : public QWidget {
    Q_OBJECT
public:
    // prefix names the block's controls, so the dropdown's and the panel's can be told apart.
    DateChoiceBlock(const QString& prefix, QWidget* parent = nullptr);
    void showChoices(const QString& timeRange, const QString& startText, const QString& lastText,
                     const QList<QDate>& calendar);
    RangeCalendar* calendar() const { return m_calendar; }

signals:
    void timeRangePicked(const QString& timeRange);
    void rangeChanged(const QList<QDate>& dates);
    void startTyped(const QString& text);

private:
    QList<QPushButton*> m_buttons;
    QWidget* m_rangeArea = nullptr;
    QLineEdit* m_start = nullptr;
    QLineEdit* m_last = nullptr;
    RangeCalendar* m_calendar = nullptr;
};
