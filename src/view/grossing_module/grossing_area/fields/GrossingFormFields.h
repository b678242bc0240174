#pragma once

// The grossing form's simple fields: the display text and the check box. They read the jar from
// the grossing screen's state and the form's values from GrossingAreaBloc.

#include "data/models/AccountCaseTypeConfig.h"
#include "data/models/FormFieldSetting.h"
#include "data/models/RadioPopUpOption.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <utility>

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;

// TextWidget: one long text of the jar record, read-only.
class TextWidget : public QWidget {
    Q_OBJECT
public:
    explicit TextWidget(FormFieldSetting setting, QWidget* parent = nullptr);
    // The jar record's text the key names ("null" shows empty).
    static QString textFor(const QString& key, const class SpecimenInfoModel& jar);

private:
    QPlainTextEdit* m_text = nullptr;
};

// CheckBoxWidget: the site-not-submitted box (key "sitenotsubmitted") or the margin box.
class CheckBoxWidget : public QWidget {
    Q_OBJECT
public:
    CheckBoxWidget(FormFieldSetting setting, AccountCaseTypeConfig config, QWidget* parent = nullptr);

private:
    void render();
    void tapped();
    bool isSiteBox() const;

    FormFieldSetting m_setting;
    AccountCaseTypeConfig m_config;
    QToolButton* m_box = nullptr;
    bool m_asking = false;
};

// RadioPopUpForCaseType: one single-valued jar attribute picked from the organisation's list for
// the case type; the heading tells which attribute.
class RadioPopUpForCaseType : public QWidget {
    Q_OBJECT
public:
    RadioPopUpForCaseType(FormFieldSetting setting, int layoutNumber, QWidget* parent = nullptr);

    enum class Attribute { color, fixative, containerAnatomic, clarity, cores, other };
    static Attribute attributeOf(const QString& heading);

private:
    QCoro::Task<> loadDefaultRadioPopUpValues();
    QList<RadioPopUpOption> optionsFor(Attribute attribute) const;
    void send(const QString& value, bool edited);
    void render();
    void tapped();

    FormFieldSetting m_setting;
    Attribute m_attribute;
    QString m_value;
    QString m_before;
    QList<RadioPopUpOption> m_colors, m_second, m_third;
    QToolButton* m_card = nullptr;
    // The card's look last given (mandatory and unfilled, site not submitted): every change of the
    // form renders the card, and a new style sheet re-polishes it.
    std::optional<std::pair<bool, bool>> m_look;
    bool m_picking = false;
    // The technician's choice, made while the lists were still on their way, stands over the
    // start value the lists bring; a start value that lands while a picker is open waits for it.
    bool m_chosen = false;
    std::optional<QString> m_pendingStart;
};

// ProstateLengthWidget: the prostate core lengths, one comma-separated text edited on the
// core-length number pad.
class ProstateLengthWidget : public QWidget {
    Q_OBJECT
public:
    explicit ProstateLengthWidget(FormFieldSetting setting, QWidget* parent = nullptr);

    // The jar's saved lengths (grossattr 2, 3, 5, 6, 7, empty ones dropped) joined by ",".
    static QString startText(const class SpecimenInfoModel& jar);
    // Leading and trailing runs of "," and "." removed; inner separators kept.
    static QString shownText(const QString& edited);

private:
    void render();
    void tapped();

    FormFieldSetting m_setting;
    QString m_text;
    QLabel* m_heading = nullptr;
    QToolButton* m_field = nullptr;
};

// FragmentCounterWidget: the number of fragments (1 to 10, or Multiple) and each fragment's
// dimensions. The dimension lists live in the form's state; the rows render from it.
class FragmentCounterWidget : public QWidget {
    Q_OBJECT
public:
    // `formScroll`: the grossing form's scroll area, scrolled to its end when the fourth row is
    // the one missing value left.
    explicit FragmentCounterWidget(FormFieldSetting setting, QScrollArea* formScroll = nullptr,
                                   QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void scrollFormToEnd();
    void plus();
    void minus();
    void onClickOfAddBulkFragments();
    void countEntered(const QString& text);
    void launchNumPad(int fragment, int field);
    QCoro::Task<> readShortToLongFormat(QString key);
    void dimensionsEntered(const QStringList& lengths, const QStringList& breadths,
                           const QStringList& heights, int count);

    FormFieldSetting m_setting;
    bool m_highlight = false; // the last value of the highlight signal
    bool m_shortToLong = false;
    int m_count = 1;
    bool m_multiple = false;
    QString m_multipleText;
    bool m_range = false;
    QString m_unit;
    QToolButton* m_minus = nullptr;
    QToolButton* m_countButton = nullptr;
    QToolButton* m_plus = nullptr;
    QLabel* m_dimensions = nullptr;
    QWidget* m_rows = nullptr;
    QPointer<QScrollArea> m_formScroll;
    std::optional<bool> m_styledSite;   // the site switch the buttons were styled for
    std::optional<QString> m_rowsShown; // what the rows were last built from
};
