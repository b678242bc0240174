/*
 * Builds an editable profile form and keeps it in step with the record held by
 * ProfileInformationBloc. The constructor builds the widgets first, then asks the bloc to load;
 * each bloc state comes back through stateChanged, which fills the fields when the record differs
 * from the one last shown. Edits and picks run the other way: the page compares its fields with
 * the stored record and reports the outcome to the bloc, whose flag shows or hides Save. The three
 * name-format fields display a finished name while their codes are kept in separate members, so a
 * change to a name part rebuilds their text. m_filling mutes the comparison while a record is
 * being written into the fields.
 */
#include "view/profile_information/ProfileInformationView.h"

#include "app/CorvaLog.h"
#include "data/repository/ProfileInformationRepo.h"
#include "utils/DisplayHelpers.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/MaskLineEditBinder.h"
#include "view/custom_dropdown/CustomDropdown.h"
#include "view/profile_information/bloc/ProfileInformationBloc.h"
#include "view/shell/Theme.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

namespace {

using Field = ProfileInformationView::Field;

// Letters, digits, the blank and the listed signs.
const QString kTextCharacters = QStringLiteral("[A-Za-z0-9_`!@#$%^&*()\\-+={}\\[\\]\\\\|;:\",<.>/?' ]");
const QString kLettersAndDigits = QStringLiteral("[A-Za-z0-9]");
const QString kDigits = QStringLiteral("[0-9]");

// Every field, in reading order (the Tab order too).
const QList<Field> kAllFields{
    Field::title,         Field::firstName,    Field::lastName,    Field::middleName,
    Field::aliasName,     Field::npi,          Field::initials,    Field::eduQualification,
    Field::displayFormat, Field::reportFormat, Field::grossFormat, Field::phone,
    Field::fax,           Field::email,        Field::address1,    Field::address2,
    Field::street,        Field::city,         Field::state,       Field::zip};

// The user record's text behind a field; for the name-format fields, the format code.
QString recordText(const UserModel& u, Field f)
{
    // Fields map to pointers to members, so one lookup serves filling and comparing alike. A Field
    // without a row here would yield a null member pointer, and applying that to the record is
    // undefined behaviour: a new Field needs its row before it joins kAllFields.
    static const QHash<Field, QString UserModel::*> members{
        {Field::title, &UserModel::title},
        {Field::firstName, &UserModel::firstName},
        {Field::lastName, &UserModel::lastName},
        {Field::middleName, &UserModel::middleInitials},
        {Field::aliasName, &UserModel::aliasName},
        {Field::npi, &UserModel::npi},
        {Field::initials, &UserModel::initials},
        {Field::eduQualification, &UserModel::eduQualification},
        {Field::displayFormat, &UserModel::usernamedisplayformat},
        {Field::reportFormat, &UserModel::usernamereportformat},
        {Field::grossFormat, &UserModel::usernamegrossformat},
        {Field::phone, &UserModel::phone},
        {Field::fax, &UserModel::fax},
        {Field::email, &UserModel::email},
        {Field::address1, &UserModel::address1},
        {Field::address2, &UserModel::address2},
        {Field::street, &UserModel::street},
        {Field::city, &UserModel::city},
        {Field::state, &UserModel::userState},
        {Field::zip, &UserModel::zip},
    };
    return u.*members.value(f);
}

// For these three the record holds a code while the field holds the name built from it, so they
// can't be filled from or compared with the record's text directly.
bool isNameFormat(Field f)
{
    return f == Field::displayFormat || f == Field::reportFormat || f == Field::grossFormat;
}

// Field::npi gives "profileNpi". Other names grow from this one: captions add "Label" and the tick
// of a locked field adds "Verified", so a change here changes those too.
QString objectNameOf(Field f)
{
    static const QHash<Field, QString> names{
        {Field::title, "Title"},
        {Field::firstName, "FirstName"},
        {Field::lastName, "LastName"},
        {Field::middleName, "MiddleName"},
        {Field::aliasName, "AliasName"},
        {Field::npi, "Npi"},
        {Field::initials, "Initials"},
        {Field::eduQualification, "EduQualification"},
        {Field::displayFormat, "DisplayFormat"},
        {Field::reportFormat, "ReportFormat"},
        {Field::grossFormat, "GrossFormat"},
        {Field::phone, "Phone"},
        {Field::fax, "Fax"},
        {Field::email, "Email"},
        {Field::address1, "Address1"},
        {Field::address2, "Address2"},
        {Field::street, "Street"},
        {Field::city, "City"},
        {Field::state, "State"},
        {Field::zip, "Zip"},
    };
    return QStringLiteral("profile") + names.value(f);
}

// A stored value as the page shows it: blank, absent and "null" in any letter case are empty.
QString valid(const QString& stored)
{
    return Utils::isValidString(stored).value_or(QString());
}

// A stored value as is, except that a stored "null" reads as empty.
QString asStored(const QString& stored)
{
    return stored.compare(QStringLiteral("null"), Qt::CaseInsensitive) == 0 ? QString() : stored;
}

// The pattern is tried on one character at a time, so it must describe a single character, as the
// bracket sets above do. With kDigits, "12a4" becomes "124"; the order of the kept characters
// stays.
InputFormatters allowOnly(const QString& pattern)
{
    InputFormatters f;
    const QRegularExpression allowed(pattern);
    f.steps.append([allowed](const QString& text) {
        QString out;
        for (const QChar c : text)
            if (allowed.match(QString(c)).hasMatch())
                out.append(c);
        return out;
    });
    return f;
}

// Handed to each dropdown as its buildNoItems builder. The box belongs to the given parent, and
// the icon and text belong to the box.
QWidget* noSuggestions(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("noItemsFound"));
    box->setFixedHeight(100);
    auto* column = new QVBoxLayout(box);
    column->setAlignment(Qt::AlignCenter);
    auto* icon = new QLabel(box);
    icon->setPixmap(Utils::svgPixmap(QStringLiteral("assets/common/person_off.svg"), QSize(24, 24)));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* text = new QLabel(QStringLiteral("No Suggestions Found"), box);
    text->setObjectName(QStringLiteral("noItemsFoundText"));
    column->addWidget(text, 0, Qt::AlignHCenter);
    return box;
}

QWidget* suggestionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setContentsMargins(12, 10, 12, 10);
    return label;
}

// Plain fields and pickers share this style. Its disabled rule is what greys a validated NPI or a
// verified e-mail once autoPopulateOfData disables the field.
QString fieldStyle()
{
    return Theme::textFieldStyle(8) + QStringLiteral("QLineEdit:disabled { background: %1; color: %2; }")
                                          .arg(ThemeColor::fieldDisabled, ThemeColor::disabledText);
}

} // namespace

ProfileInformationView::ProfileInformationView(QWidget* parent)
    : QWidget(parent), m_bloc(CorvaLog::current().get<ProfileInformationBloc>()),
      m_repo(CorvaLog::current().get<ProfileInformationRepo>())
{
    setObjectName(QStringLiteral("profileInformationView"));
    buildInformation();
    connect(&m_bloc, &BlocBase::stateChanged, this, &ProfileInformationView::stateChanged);
    // Every opening loads afresh.
    m_bloc.add(GetProfileInformationsEvent{});
    // Shows whatever the bloc holds at this moment instead of waiting for its next signal. It
    // needs m_content and m_save, so buildInformation has to have run.
    stateChanged();
}

ProfileInformationView::~ProfileInformationView() = default;

// For a picker field this is the line edit inside its dropdown, so callers can read and focus both
// kinds of field alike. A field that has not been built gives null.
QLineEdit* ProfileInformationView::field(Field f) const
{
    return m_fields.value(f);
}

// Null for the plain text fields; showStored relies on that to tell the two kinds apart.
CustomDropdown* ProfileInformationView::picker(Field f) const
{
    return m_pickers.value(f);
}

// Looks the field up without a null check, so it may be called only after buildInformation has
// registered the fields.
QString ProfileInformationView::text(Field f) const
{
    return m_fields.value(f)->text();
}

// QLineEdit emits textEdited for the user's edits and not for setText, so the plain fields' filter
// and edit handler stay quiet here. Code that changes a field on the user's behalf therefore calls
// onChangeTextField itself.
void ProfileInformationView::setText(Field f, const QString& text)
{
    m_fields.value(f)->setText(text);
}

void ProfileInformationView::showStored(Field f, const QString& text)
{
    if (CustomDropdown* dropdown = picker(f)) {
        dropdown->setStoredText(text);
        return;
    }
    QLineEdit* edit = m_fields.value(f);
    // QLineEdit cuts text to its maximum length, so the limit is raised before the text is set. A
    // first name of 60 characters lifts the limit of 50 to 60; when a later record brings 40, the
    // limit returns to 50, because m_typingLimits keeps the original figure.
    if (m_typingLimits.contains(f))
        edit->setMaxLength(std::max(m_typingLimits.value(f), int(text.size())));
    edit->setText(text);
}

NameParts ProfileInformationView::nameParts() const
{
    // The values are passed by position, so their order must follow NameParts; two swapped strings
    // would still compile and would build wrong names.
    return {text(Field::title),      text(Field::firstName),        text(Field::lastName),
            text(Field::middleName), text(Field::eduQualification), text(Field::aliasName)};
}

// Empty while no profile is loaded, or when the loaded state carries no user. Callers get their
// own copy of the record.
std::optional<UserModel> ProfileInformationView::loadedUser() const
{
    if (const ProfileLoadedState* loaded = m_bloc.loaded())
        return loaded->userModel;
    return std::nullopt;
}

QString ProfileInformationView::generateNameFormat(const QString& code) const
{
    // The display code passed along is the one in the loaded record, not m_displayCode, so a newly
    // picked display format reaches this argument only once the bloc holds a record with it. The
    // leading :: is needed below because this member hides the free function of the same name.
    std::optional<QString> storedDisplay;
    if (const auto user = loadedUser())
        storedDisplay = Utils::isValidString(user->usernamedisplayformat);
    return ::generateNameFormat(code, nameParts(), storedDisplay);
}

// Rebuilds the three names from the codes in use and the name parts as they stand in the fields.
// The codes themselves don't change, so this can be repeated after each edit.
void ProfileInformationView::setNameAsPerFormat()
{
    setText(Field::displayFormat, generateNameFormat(m_displayCode));
    setText(Field::grossFormat, generateNameFormat(m_grossCode));
    setText(Field::reportFormat, generateNameFormat(m_reportCode));
}

// The caption takes its object name from the input, so the input must be named before it comes
// here. Adding the input to the layout also moves it from the page to the new box, which then owns
// it.
QWidget* ProfileInformationView::labelled(const QString& label, bool required, QWidget* input)
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* caption = new QLabel(box);
    caption->setTextFormat(Qt::RichText);
    // The caption is rich text for the sake of the red star, so the label is escaped first; a "<"
    // or "&" in it would otherwise be read as markup.
    caption->setText(label.toHtmlEscaped() +
                     (required
                          ? QStringLiteral("<span style=\"color:%1\"> *</span>").arg(ThemeColor::mandatoryRed)
                          : QString()));
    caption->setObjectName(input->objectName() + QStringLiteral("Label"));
    column->addWidget(caption);
    column->addWidget(input);
    return box;
}

// Makes one plain field and registers it with its typing limit. Slots on the same signal run in
// the order they were connected, so the character filter is connected before the handler that
// judges the result.
QLineEdit* ProfileInformationView::textFieldContainer(Field f, const QString& hint, int maxLength,
                                                      const QString& allowed, const QString& mask)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(objectNameOf(f));
    edit->setPlaceholderText(hint);
    edit->setMaxLength(maxLength);
    edit->setStyleSheet(fieldStyle());
    m_fields.insert(f, edit);
    m_typingLimits.insert(f, maxLength);
    if (!mask.isEmpty()) {
        // "#" takes one digit; the other characters are written as the digits reach them.
        const MaskTextInputFormatter::Filter digits{
            {QLatin1Char('#'), QRegularExpression(QStringLiteral("[0-9]"))}};
        new MaskLineEditBinder(edit, mask, digits);
    }
    if (!allowed.isEmpty()) {
        const InputFormatters filter = allowOnly(allowed);
        connect(edit, &QLineEdit::textEdited, edit, [edit, filter](const QString& typed) {
            const QString kept = filter.apply(typed);
            if (kept != typed) {
                // The cursor is worked out before setText, which moves it to the end. Typing "-"
                // after the 2 in the NPI "1234" gives "12-34" with the cursor at 3; one character
                // is dropped, so it goes back to 2. The removed characters are counted as lying
                // before the cursor, and the lower bound of 0 keeps the position valid.
                const int cursor = edit->cursorPosition() - int(typed.size() - kept.size());
                edit->setText(kept);
                edit->setCursorPosition(std::max(0, cursor));
            }
        });
    }
    connect(edit, &QLineEdit::textEdited, this, [this, f, edit] {
        // The filter above may have rewritten the text: judge what the field holds now.
        if (const QString now = edit->text(); now.trimmed().isEmpty() && !now.isEmpty()) {
            // Text of nothing but blanks counts as empty. Clearing it emits no second textEdited,
            // and the code goes on to the switch, so the comparison still sees the change.
            edit->clear();
            edit->setCursorPosition(0);
        }
        // The fields listed here rebuild the three names before the page is compared; the others
        // go straight to the comparison. Title is missing because it is a picker and does the same
        // work in its onSelected.
        switch (f) {
        case Field::firstName:
        case Field::lastName:
        case Field::middleName:
        case Field::aliasName:
        case Field::initials:
        case Field::eduQualification:
            nameEdited();
            break;
        default:
            onChangeTextField();
        }
    });
    return edit;
}

// Makes two kinds of picker. Title and the name formats list what the loaded state already holds,
// while city, state and zip ask the repository for rows matching the typed text. typedSearch has
// to agree with the field, because the switch below chooses the callbacks by field alone.
CustomDropdown* ProfileInformationView::commonCustomDropDown(Field f, const QString& hint, bool typedSearch)
{
    CustomDropdown::Options o;
    o.fieldConfiguration.objectName = objectNameOf(f);
    o.fieldConfiguration.hintText = hint;
    o.fieldConfiguration.styleSheet = fieldStyle();
    o.buildNoItems = noSuggestions;
    o.keepSuggestionsWhileLoading = false;
    o.flipWhenCramped = false;
    o.reverseListWhenUp = false;
    o.closeOnFocusLoss = false;
    o.hideKeyboard = !typedSearch;
    o.preferredDirection = typedSearch ? dropdown::Direction::up : dropdown::Direction::down;
    // Typed searches have a minimum of 3 characters; the fixed lists have none and can open on an
    // empty field.
    o.minimumCharacters = typedSearch ? kSearchMinimum : 0;
    if (typedSearch) {
        o.fieldConfiguration.maxLength = f == Field::zip ? 15 : 50;
        // This assignment replaces the whole set of formatters, so it must come before the blank
        // rule is prepended; the other way round, zip would lose that rule.
        if (f == Field::zip)
            o.fieldConfiguration.inputFormatters = allowOnly(kDigits);
        // Blanks alone are no search text.
        o.fieldConfiguration.inputFormatters.steps.prepend(
            [](const QString& text) { return text.trimmed().isEmpty() ? QString() : text; });
    }

    QPointer<ProfileInformationView> self(this);
    // Reads the bloc's state when the list is asked for, so the entries follow the latest load and
    // the names follow what is typed now. A format whose name comes out empty is left out, since
    // its row would have no text; titles are not filtered. Without a loaded profile or a list, the
    // result is empty.
    auto lookups = [this](bool titles) {
        QVariantList items;
        if (const ProfileLoadedState* loaded = m_bloc.loaded()) {
            const auto& list = titles ? loaded->titles : loaded->nameFormats;
            for (const UserNameFormatModel& entry : list.value_or(QList<UserNameFormatModel>{}))
                if (titles || !generateNameFormat(entry.lookupValue).isEmpty())
                    items.append(QVariant::fromValue(entry));
        }
        return items;
    };

    switch (f) {
    case Field::title:
        o.fetchSuggestions = [lookups](QString) -> QCoro::Task<QVariantList> { co_return lookups(true); };
        o.buildSuggestion = [](const QVariant& item, QWidget* parent) {
            return suggestionLabel(item.value<UserNameFormatModel>().lookupValue, parent);
        };
        // The title goes into its field first because setNameAsPerFormat reads the name parts from
        // the fields; the comparison comes after both, so it sees the finished names.
        o.onSelected = [this](const QVariant& item) {
            setText(Field::title, item.value<UserNameFormatModel>().lookupValue);
            setNameAsPerFormat();
            onChangeTextField();
            focusNext(Field::title);
        };
        break;
    case Field::displayFormat:
    case Field::reportFormat:
    case Field::grossFormat:
        o.fetchSuggestions = [lookups](QString) -> QCoro::Task<QVariantList> { co_return lookups(false); };
        // The row shows the name the format would give this user, not the code. The item itself
        // still carries the code, which onSelected needs.
        o.buildSuggestion = [this](const QVariant& item, QWidget* parent) {
            return suggestionLabel(generateNameFormat(item.value<UserNameFormatModel>().lookupValue), parent);
        };
        // Keeps the code in its member and puts the name in the field. Save sends the code, and
        // later edits to a name part rebuild the name from it, so the two must be set together.
        o.onSelected = [this, f](const QVariant& item) {
            const QString code = item.value<UserNameFormatModel>().lookupValue;
            if (f == Field::displayFormat)
                m_displayCode = code;
            else if (f == Field::reportFormat)
                m_reportCode = code;
            else
                m_grossCode = code;
            setText(f, generateNameFormat(code));
            onChangeTextField();
            focusNext(f);
        };
        break;
    default: // city, state and zip: typed searches of the zip table
        // The query goes into the one filter that belongs to this field; the other two stay unset,
        // so a city search is not narrowed by the state or zip on the page.
        o.fetchSuggestions = [this, self, f](QString query) -> QCoro::Task<QVariantList> {
            ProfileInformationRepo& repo = m_repo;
            // Named first: the compiler mishandles temporaries inside a co_await expression.
            std::optional<QString> city, state, zip;
            (f == Field::city ? city : f == Field::state ? state : zip) = query;
            const auto rows = co_await repo.getStateDropDown(city, state, zip);
            // A state nobody knows is not kept, as long as the reply still answers what is typed.
            if (self && f == Field::state && rows && rows->isEmpty() && text(Field::state) == query) {
                // An answer without rows clears the field, but a reply with no value at all leaves
                // the text alone. The text must also still equal the query: if "Xyz" was asked and
                // the field now reads "Xyza", the late answer changes nothing.
                setText(Field::state, QString());
                onChangeTextField();
            }
            QVariantList items;
            for (const StateDropDownModel& row : rows.value_or(QList<StateDropDownModel>{}))
                items.append(QVariant::fromValue(row));
            co_return items;
        };
        o.buildSuggestion = [f](const QVariant& item, QWidget* parent) {
            const StateDropDownModel row = item.value<StateDropDownModel>();
            return suggestionLabel(f == Field::city    ? row.city
                                   : f == Field::state ? row.stateName
                                                       : row.value,
                                   parent);
        };
        // A zip row settles state and city along with the zip, whereas picking a city or a state
        // changes that field alone. The comparison follows once the fields are written, so it
        // judges the finished set.
        o.onSelected = [this, f](const QVariant& item) {
            const StateDropDownModel row = item.value<StateDropDownModel>();
            if (f == Field::city) {
                setText(Field::city, row.city);
            } else if (f == Field::state) {
                setText(Field::state, row.stateName);
            } else {
                m_pickedZip = row;
                setText(Field::zip, row.value);
                setText(Field::state, row.stateName);
                setText(Field::city, row.city);
            }
            onChangeTextField();
            focusNext(f);
        };
        o.fieldConfiguration.onChanged = [this](const QString&) {
            if (!m_filling)
                onChangeTextField();
        };
        break;
    }

    // A tap on the picker keeps its list open when the focus moves; a tap elsewhere closes it.
    auto holder = std::make_shared<QPointer<CustomDropdown>>();
    // The callbacks are part of the options and so exist before the dropdown does. They share a
    // holder that is filled right after construction; it holds a QPointer, which owns nothing and
    // turns null when the dropdown is destroyed.
    o.fieldConfiguration.onTap = [holder] {
        if (*holder)
            (*holder)->setCloseOnFocusLoss(false);
    };
    o.fieldConfiguration.onTapOutside = [holder] {
        if (*holder)
            (*holder)->setCloseOnFocusLoss(true);
    };
    // The options are moved into the dropdown, so every setting has to be made above this line.
    auto* dropdown = new CustomDropdown(std::move(o), this);
    *holder = dropdown;
    m_pickers.insert(f, dropdown);
    // Registering the inner line edit lets text, setText and the Tab chain treat pickers like
    // plain fields.
    m_fields.insert(f, dropdown->lineEdit());
    return dropdown;
}

// Creates a widget for each Field, which the unchecked lookups in text and setText depend on. The
// content starts hidden and is shown by stateChanged once there is a user.
void ProfileInformationView::buildInformation()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("profileScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(scroll);

    m_content = new QWidget(scroll);
    m_content->setObjectName(QStringLiteral("profileContent"));
    m_content->setStyleSheet(QStringLiteral("#profileContent { background: white; }"));
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(18);
    scroll->setWidget(m_content);

    auto heading = [&](const QString& text) {
        auto* label = new QLabel(text, m_content);
        label->setFont(Theme::font(16, QFont::Bold));
        label->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColor::brandBlue));
        column->addWidget(label);
    };
    // Rows are filled up to three cells of equal stretch, so the columns line up down the page.
    // The row with Initials and Education Qualification has two inputs and gets one blank widget
    // as its third cell.
    auto row = [&](QList<QWidget*> cells) {
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        while (cells.size() < 3)
            cells.append(nullptr);
        for (QWidget* cell : cells) {
            line->addWidget(cell ? cell : new QWidget(m_content), 1);
        }
        column->addLayout(line);
    };
    // Inside this function the name text means this helper and hides the member that reads a
    // field.
    auto text = [&](Field f, const QString& label, const QString& hint, int max, const QString& allowed,
                    bool required = false, const QString& mask = QString()) {
        return labelled(label, required, textFieldContainer(f, hint, max, allowed, mask));
    };
    auto pick = [&](Field f, const QString& label, const QString& hint, bool typed, bool required = false) {
        return labelled(label, required, commonCustomDropDown(f, hint, typed));
    };

    heading(QStringLiteral("Personal Details"));
    row({pick(Field::title, "Title", "* Search Title", false, true),
         text(Field::firstName, "First Name", "*First Name", 50, kTextCharacters, true),
         text(Field::lastName, "Last Name", "*Last Name", 50, kTextCharacters, true)});
    row({text(Field::middleName, "Middle Name", "Middle Name", 25, kTextCharacters),
         text(Field::aliasName, "Alias Name", "Alias Name", 100, kTextCharacters),
         text(Field::npi, "NPI", "NPI", 25, kLettersAndDigits)});
    row({text(Field::initials, "Initials", "Initials", 25, kTextCharacters),
         text(Field::eduQualification, "Education Qualification", "Education Qualification", 100,
              kTextCharacters)});
    heading(QStringLiteral("Name Formats"));
    row({pick(Field::displayFormat, "In Quorvex", "In Quorvex", false),
         pick(Field::reportFormat, "On Patient Report", "On Patient Report", false),
         pick(Field::grossFormat, "In Gross Description", "In Gross Description", false)});
    heading(QStringLiteral("Contact Details"));
    // The limits must leave room for the full masks: the phone mask is 24 characters long against
    // a limit of 25, and the fax mask, with four numbers and three commas, is 51 against 55. These
    // two fields pass no character set, since the mask decides what is accepted.
    row({text(Field::phone, "Phone", "Phone", 25, QString(), false, kPhoneMask),
         text(Field::fax, "Fax", "Fax", 55, QString(), false, kFaxMask),
         text(Field::email, "Email", "Email", 100, kTextCharacters)});
    row({text(Field::address1, "Address1", "Address1", 100, kTextCharacters),
         text(Field::address2, "Address2", "Address2", 100, kTextCharacters),
         text(Field::street, "Street", "Street", 50, kTextCharacters)});
    row({pick(Field::city, "City", "Search City", true), pick(Field::state, "State", "Search State", true),
         pick(Field::zip, "Zip", "Search Zip", true)});

    m_save = new QPushButton(QStringLiteral("Save"), m_content);
    m_save->setObjectName(QStringLiteral("profileSaveButton"));
    m_save->setFixedSize(90, 42);
    m_save->setStyleSheet(Theme::primaryButtonStyle(QStringLiteral("font-weight: 600;")));
    connect(m_save, &QPushButton::clicked, this, &ProfileInformationView::save);
    // Hidden until stateChanged finds the edited flag set in the loaded state.
    m_save->hide();
    column->addWidget(m_save, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Fields with the focus glow; Tab runs through them in reading order.
    for (int i = 1; i < kAllFields.size(); ++i)
        setTabOrder(field(kAllFields[i - 1]), field(kAllFields[i]));
    // Ends the chain at Save; the fields must already be built, as the chain looks them up by key.
    setTabOrder(field(Field::zip), m_save);
    m_content->hide();
}

// Moves on after a pick as if Tab had been pressed. Zip has no successor here, so picking a zip
// leaves the focus where it is.
void ProfileInformationView::focusNext(Field f)
{
    static const QHash<Field, Field> next{{Field::title, Field::firstName},
                                          {Field::displayFormat, Field::reportFormat},
                                          {Field::reportFormat, Field::grossFormat},
                                          {Field::grossFormat, Field::phone},
                                          {Field::city, Field::state},
                                          {Field::state, Field::zip}};
    if (next.contains(f))
        field(next.value(f))->setFocus(Qt::TabFocusReason);
}

void ProfileInformationView::stateChanged()
{
    const ProfileLoadedState* loaded = m_bloc.loaded();
    if (!loaded || !loaded->userModel) {
        m_content->hide();
        // Forgetting the shown record makes the next loaded one fill the page again, even if it is
        // identical to the last.
        m_shownUser.reset();
        return;
    }
    // Filled after loading and after a save; a change of the edited flag alone keeps the edits.
    const QString record = loaded->userModel->toJson();
    // The whole record is compared as JSON, so a difference in any part that toJson writes refills
    // the page. An empty m_shownUser differs from every record, which makes the first load fill
    // it.
    if (m_shownUser != record) {
        m_shownUser = record;
        autoPopulateOfData(*loaded->userModel);
    }
    m_content->show();
    m_save->setVisible(loaded->isProfileDataChanged);
    updateBoxWidths();
}

// Measured from the top-level window, not from this page: a window 1200 pixels wide gives boxes of
// at least 300. It runs on each resize and each time a loaded user is shown.
void ProfileInformationView::updateBoxWidths()
{
    // Every suggestion box is at least a quarter of the window wide.
    for (CustomDropdown* dropdown : std::as_const(m_pickers))
        dropdown->setMinimumBoxWidth(window()->width() / 4.0);
}

void ProfileInformationView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateBoxWidths();
}

void ProfileInformationView::autoPopulateOfData(const UserModel& user)
{
    // Until the loop is done, the fields hold a mix of the old and the new record. A comparison
    // made then would report edits nobody made, so onChangeTextField returns at once while this is
    // set.
    m_filling = true;
    // A code the user never chose arrives absent or as "null": it is held as empty, so the page
    // shows the name and Save sends an empty code.
    m_displayCode = valid(user.usernamedisplayformat);
    m_reportCode = valid(user.usernamereportformat);
    m_grossCode = valid(user.usernamegrossformat);
    // The order of kAllFields matters here: title, the name parts, alias and qualification come
    // before the three formats, so the names are built from the new record's parts. With a name
    // part placed after displayFormat, that name would still use the previous text.
    for (Field f : kAllFields) {
        const QString value = recordText(user, f);
        if (isNameFormat(f))
            setText(f, generateNameFormat(valid(value)));
        else
            showStored(f, asStored(value));
    }
    m_pickedZip.reset();

    // A validated NPI and a verified e-mail are shown, greyed, with a tick, and not edited here.
    const bool npiValidated = user.NPIStatus.compare(QStringLiteral("validated"), Qt::CaseInsensitive) == 0;
    for (auto [f, locked] :
         {std::pair{Field::npi, npiValidated}, std::pair{Field::email, user.isEmailIdVerified}}) {
        QLineEdit* edit = field(f);
        // Set in both directions, so a later record without the validation opens the field again.
        edit->setEnabled(!locked);
        const QString tickName = edit->objectName() + QStringLiteral("Verified");
        // The page is filled more than once, so an existing tick is looked up by name and reused;
        // adding one each time would line up several ticks in the field. For an unlocked field the
        // tick is hidden, not removed.
        QAction* tick = edit->findChild<QAction*>(tickName);
        if (locked && !tick) {
            // The field is disabled, but its tick keeps its green: a disabled icon would be greyed.
            const QPixmap green =
                Utils::svgPixmap(QStringLiteral("assets/common/check_circle.svg"), QSize(20, 20));
            QIcon icon;
            icon.addPixmap(green, QIcon::Normal);
            icon.addPixmap(green, QIcon::Disabled);
            tick = edit->addAction(icon, QLineEdit::TrailingPosition);
            tick->setObjectName(tickName);
        }
        if (tick)
            tick->setVisible(locked);
    }
    m_filling = false;
}

// The names are rebuilt before the comparison because the comparison builds its expected names
// from the parts as typed now. Done the other way round, the old names in the fields would differ
// from those and count as a change.
void ProfileInformationView::nameEdited()
{
    setNameAsPerFormat();
    onChangeTextField();
}

// Compares the whole page each time instead of remembering that something was touched, so undoing
// an edit counts. Changing "Smith" to "Smit" reports true, and typing the "h" again reports false
// if nothing else differs.
void ProfileInformationView::onChangeTextField()
{
    if (m_filling)
        return;
    const std::optional<UserModel> stored = loadedUser();
    if (!stored)
        return;
    // Most fields compare with the tidied stored value; these compare with the value as stored.
    static const QSet<Field> comparedAsStored{Field::lastName, Field::aliasName, Field::phone, Field::fax,
                                              Field::city};
    bool changed = false;
    for (Field f : kAllFields) {
        const QString value = recordText(*stored, f);
        // The expected name uses the stored code with the name parts now in the fields. An edited
        // first name therefore shows up as a difference in its own field and not in the three
        // names as well.
        const QString expected = isNameFormat(f)                ? generateNameFormat(valid(value))
                                 : comparedAsStored.contains(f) ? asStored(value)
                                                                : valid(value);
        if (text(f) != expected)
            changed = true;
    }
    // Sent for false as well as true, because false is what takes Save away again.
    m_bloc.add(IsProfileDataChangedEvent{changed});
}

// Both names are checked before returning, so a page lacking both shows both messages. Nothing is
// sent unless both are filled in and a user is loaded.
void ProfileInformationView::save()
{
    const bool firstEmpty = text(Field::firstName).isEmpty();
    const bool lastEmpty = text(Field::lastName).isEmpty();
    if (firstEmpty)
        Utils::showSnackBar(kFirstNameRequired);
    if (lastEmpty)
        Utils::showSnackBar(kLastNameRequired);
    if (firstEmpty || lastEmpty)
        return;
    const std::optional<UserModel> user = loadedUser();
    if (!user)
        return;

    ProfileSave s;
    s.title = text(Field::title).trimmed();
    s.firstName = text(Field::firstName).trimmed();
    s.lastName = text(Field::lastName).trimmed();
    s.middleInitials = text(Field::middleName).trimmed();
    s.email = text(Field::email).trimmed();
    s.state = text(Field::state).trimmed();
    s.aliasName = text(Field::aliasName).trimmed();
    s.eduQualification = text(Field::eduQualification).trimmed();
    s.initials = text(Field::initials).trimmed();
    s.phone = text(Field::phone).trimmed();
    s.fax = text(Field::fax).trimmed();
    s.address1 = text(Field::address1).trimmed();
    s.address2 = text(Field::address2).trimmed();
    s.street = text(Field::street).trimmed();
    s.city = text(Field::city).trimmed();
    s.zip = text(Field::zip).trimmed();
    s.npi = text(Field::npi).trimmed();
    // The codes are sent for the three formats, not the names visible in their fields.
    s.userNameDisplayFormat = m_displayCode.trimmed();
    s.userNameGrossFormat = m_grossCode.trimmed();
    s.userNameReportFormat = m_reportCode.trimmed();
    s.userId = user->userId;
    s.commonKey = user->commonKey.trimmed();
    // The state is carried twice, under state and userState, and both hold the same trimmed text.
    s.userState = s.state;
    // Built from the display code being saved and the name parts as typed, so it matches the edits
    // in this save.
    s.formattedDisplayName = generateNameFormat(s.userNameDisplayFormat);
    // The record as it was loaded, without the edits; those travel in the separate members above.
    s.userModel = *user;
    // The page changes nothing itself after this. The outcome arrives as a new bloc state, and
    // stateChanged refills the fields if the record in it differs.
    m_bloc.add(SaveProfileInfoEvent{s});
}

#include "moc_ProfileInformationView.cpp"
