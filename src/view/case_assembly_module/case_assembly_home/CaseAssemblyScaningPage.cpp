/*
 * Builds a card with one scan field and sends the entered text down one of two paths, depending on
 * the stored scan mode. Each edit is filtered and then judged by a validator that only writes the
 * message label, while Return and the arrow both end in scanModeHandle, which passes the text to
 * routeScan. Routing asks the preferences for the mode, whereas the hint and the validation follow
 * m_caseMode. That member stays empty until a zero-delay timer has read the preferences and put
 * the toggle in place of the placeholder, so code that may run earlier must treat empty as Bulk.
 */
#include "view/case_assembly_module/case_assembly_home/CaseAssemblyScaningPage.h"

#include "app/CorvaLog.h"
#include "data/Constants.h"
#include "data/SharedPref.h"
#include "utils/LandingPageUtils.h"
#include "utils/Routes.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "view/case_assembly_module/case_assembly_area/bloc/CaseAssemblyAreaBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyHandOffs.h"
#include "view/case_assembly_module/case_assembly_widgets/ToggleButton.h"
#include "view/shell/Theme.h"
#include "view/widgets/StationHomeFrame.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

bool CaseAssemblyScaningPage::storedCaseMode()
{
    // The preferences throw when they cannot be read or hold no flag here: Bulk, the mode an
    // unset value gives, rather than a home that ends the application.
    try {
        return SharedPref::instance().getCaseAssemblyScanMode().value_or(false);
    } catch (const std::exception& e) {
        Console::line(QStringLiteral("Error reading the case assembly scan mode: "),
                      QString::fromUtf8(e.what()));
        return false;
    }
}

CaseAssemblyScaningPage::CaseAssemblyScaningPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("caseAssemblyScanPage"));
    QVBoxLayout* column = StationHomeFrame::landingColumn(this);
    column->addWidget(StationHomeFrame::landingTitle(QStringLiteral("Case Assembly"),
                                                     QStringLiteral("caseAssemblyHeading"), this),
                      0, Qt::AlignHCenter);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("caseAssemblyScanCard"));
    card->setFixedWidth(470);
    card->setStyleSheet(QStringLiteral("#caseAssemblyScanCard { background: white; border: 1px solid %1; }")
                            .arg(ThemeColor::dividerGrey));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 0, 0, 16);
    cardColumn->setSpacing(14);
    auto* header = new QLabel(QStringLiteral("Scan a Slide(s)"), card);
    header->setAlignment(Qt::AlignCenter);
    header->setFixedHeight(48);
    header->setStyleSheet(QStringLiteral("background: %1; color: white; font-size: 20px; font-weight: 700;")
                              .arg(ThemeColor::brandBlue));
    cardColumn->addWidget(header);
    auto* picture = new QLabel(card);
    picture->setPixmap(Utils::svgPixmap(QStringLiteral("assets/case_assembly/slide.svg"), QSize(150, 150)));
    picture->setAlignment(Qt::AlignCenter);
    cardColumn->addWidget(picture);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(0);
    m_field = new QLineEdit(card);
    m_field->setObjectName(QStringLiteral("caseAssemblyScanField"));
    m_field->setMaxLength(50);
    m_field->setFixedHeight(55);
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid %1; padding: 0 10px; font-size: 16px; }"
                       "QLineEdit:focus { border: 2px solid %2; }")
            .arg(ThemeColor::outlineGrey, ThemeColor::borderBlue));
    // textEdited fires for the user's edits only, so the setText below and the clear calls in
    // routeScan do not run this handler again.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString allowed = Constants::accessionNumberInputFormatters().apply(text);
        if (allowed != text) {
            // The cursor is read before setText, which moves it to the end. It steps back by the
            // number of dropped characters: a paste of 6 that loses 2 with the cursor at 6 leaves
            // it at 4. The lower bound of 0 covers dropped characters that stood behind the
            // cursor.
            const int cursor = m_field->cursorPosition() - int(text.size() - allowed.size());
            m_field->setText(allowed);
            m_field->setCursorPosition(std::max(0, cursor));
        }
        // Reads the field again because the filter may have replaced the text. The message only
        // informs: neither the arrow nor Return looks at it before routing.
        m_error->setText(m_caseMode.value_or(false)
                             ? LandingPageUtils::validateAccessionOrMatrial(m_field->text())
                             : LandingPageUtils::validateMatrialId(m_field->text()));
        refresh();
    });
    // Return arrives here even while the arrow is disabled, so the check for blanks has to sit in
    // routeScan and not only in refresh.
    connect(m_field, &QLineEdit::returnPressed, this, &CaseAssemblyScaningPage::scanModeHandle);
    row->addWidget(m_field, 1);
    m_arrow = new QPushButton(card);
    m_arrow->setObjectName(QStringLiteral("caseAssemblyScanArrow"));
    m_arrow->setFixedSize(55, 55);
    // Without a focus policy a click on the arrow leaves the cursor in the scan field.
    m_arrow->setFocusPolicy(Qt::NoFocus);
    m_arrow->setIcon(
        QIcon(Utils::svgPixmap(QStringLiteral("assets/common/arrow_forward.svg"), QSize(28, 28))));
    m_arrow->setIconSize(QSize(28, 28));
    connect(m_arrow, &QPushButton::clicked, this, &CaseAssemblyScaningPage::scanModeHandle);
    row->addWidget(m_arrow);
    cardColumn->addLayout(row);
    m_error = new QLabel(card);
    m_error->setObjectName(QStringLiteral("caseAssemblyScanError"));
    m_error->setContentsMargins(20, 0, 20, 0);
    m_error->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(ThemeColor::mandatoryRed));
    cardColumn->addWidget(m_error);

    // The fixed size equals the toggle's, so nothing on the card moves when the toggle replaces
    // the placeholder.
    m_switch = new QStackedWidget(card);
    m_switch->setFixedSize(220, 44);
    auto* shimmer = new QFrame(m_switch);
    shimmer->setObjectName(QStringLiteral("caseAssemblyModePlaceholder"));
    shimmer->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 22px;").arg(ThemeColor::dividerGrey));
    m_switch->addWidget(shimmer);
    cardColumn->addWidget(m_switch, 0, Qt::AlignHCenter);
    column->addWidget(card, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // The stored mode is read once the page is up; until then the placeholder shows and the
    // hint follows Bulk.
    refresh();
    // Runs from the event loop after the constructor has returned. With the page as context
    // object, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_caseMode = storedCaseMode();
        m_toggle = new ToggleButton(
            QStringLiteral("Bulk"), QStringLiteral("Case"),
            {QColor(ThemeColor::brandBlue), QColor(ThemeColor::dividerGrey), Qt::white,
             QColor(ThemeColor::readOnlyText)},
            QSize(220, 44), m_caseMode, [this](bool right) { modeChanged(right); }, m_switch);
        m_toggle->setObjectName(QStringLiteral("caseAssemblyModeToggle"));
        m_switch->addWidget(m_toggle);
        m_switch->setCurrentWidget(m_toggle);
        refresh();
        // Only Bulk asks for the list at this point; a start in Case leaves that to modeChanged,
        // should the user switch over later.
        if (!*m_caseMode)
            CorvaLog::current().get<CaseAssemblyBulkReload>().fetchBulkList(true);
        m_field->setFocus();
    });
}

// Derives the arrow and the hint from the field's text and m_caseMode. Call it after either
// changes in code, because no signal connected here reports such a change.
void CaseAssemblyScaningPage::refresh()
{
    const bool enabled = !m_field->text().trimmed().isEmpty();
    m_arrow->setEnabled(enabled);
    m_arrow->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; }")
                               .arg(enabled ? ThemeColor::brandBlue : ThemeColor::outlineGrey));
    m_field->setPlaceholderText(m_caseMode.value_or(false) ? kCaseHint : kBulkHint);
}

void CaseAssemblyScaningPage::modeChanged(bool caseMode)
{
    // The choice holds for this session (the preferences keep it in memory), but the user hears
    // that the workstation will not remember it.
    try {
        SharedPref::instance().setCaseAssemblyScanMode(caseMode);
    } catch (const std::exception& e) {
        Console::line(QStringLiteral("Error storing the case assembly scan mode: "),
                      QString::fromUtf8(e.what()));
        Utils::showSnackBar(kModeNotStored);
        Utils::loadAudio(Sounds::errorBuzz);
    }
    m_caseMode = caseMode;
    // The message came from the other mode's validator, so it no longer applies to the text in the
    // field.
    m_error->clear();
    refresh();
    if (!caseMode)
        CorvaLog::current().get<CaseAssemblyBulkReload>().fetchBulkList(true);
}

// True means the text was consumed, which includes a bulk scan turned down with a message and a
// buzz: the field is emptied in that case too. False is given for blanks only and leaves the field
// as it is.
bool CaseAssemblyScaningPage::routeScan(const QString& raw)
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return false;
    // Asks the preferences and not m_caseMode, so a scan routed before the start-up timer has
    // fired still follows the stored mode.
    if (storedCaseMode()) {
        CorvaLog::current().get<CaseAssemblyAreaBloc>().add(GetCaseAssemblyDetails{text, std::nullopt});
        // Counts parts by separators, and empty parts count as well: "A;B;C;D" and "A;;C;" both
        // give 4 and pass, while "A;B;C" gives 3 and is turned down.
        m_field->clear();
    } else if (text.split(QLatin1Char(';')).size() == 4) {
        // The trimmed text is a copy of its own, so clearing the field first does not affect what
        // the route carries.
        m_field->clear();
        Utils::navigatorKey().navigate(
            {Routes::caseAssemblyBulk, RouteRequest::Mode::push, {{Routes::scanDataArg, text}}});
    } else {
        m_field->clear();
        Utils::showSnackBar(kInvalidBulkScan);
        Utils::loadAudio(Sounds::errorBuzz);
    }
    refresh();
    return true;
}

void CaseAssemblyScaningPage::scanModeHandle()
{
    // After a consumed scan the focus returns to the field, ready for the next one.
    if (routeScan(m_field->text()))
        m_field->setFocus();
}

#include "moc_CaseAssemblyScaningPage.cpp"
