#pragma once

// The signed-in user's own profile: personal details, the three name formats and contact
// details, with Save shown while the page holds unsaved edits.

#include "data/models/StateDropDownModel.h"
#include "data/models/UserModel.h"
#include "view/profile_information/bloc/NameFormat.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <optional>

class CustomDropdown;
class ProfileInformationBloc;
class ProfileInformationRepo;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class ProfileInformationView : public QWidget {
    Q_OBJECT
public:
    // Field keys; each field's objectName is "profile" followed by the key with a capital.
    enum class Field {
        title,
        firstName,
        lastName,
        middleName,
        aliasName,
        npi,
        initials,
        eduQualification,
        displayFormat,
        reportFormat,
        grossFormat,
        phone,
        fax,
        email,
        address1,
        address2,
        street,
        city,
        state,
        zip
    };

    static inline const QString kPhoneMask = QStringLiteral("###.###.#### x##########");
    static inline const QString kFaxMask =
        QStringLiteral("###.###.####,###.###.####,###.###.####,###.###.####");
    static inline const QString kFirstNameRequired = QStringLiteral("* First Name is required");
    static inline const QString kLastNameRequired = QStringLiteral("* Last Name is required");
    static constexpr int kSearchMinimum = 3;

    explicit ProfileInformationView(QWidget* parent = nullptr);
    ~ProfileInformationView() override;

    QLineEdit* field(Field f) const;
    CustomDropdown* picker(Field f) const;
    QPushButton* saveButton() const { return m_save; }

    // The name as a format code writes it, from the fields as they are typed now.
    QString generateNameFormat(const QString& code) const;
    void setNameAsPerFormat();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildInformation();
    void updateBoxWidths();
    QWidget* labelled(const QString& label, bool required, QWidget* input);
    QLineEdit* textFieldContainer(Field f, const QString& hint, int maxLength, const QString& allowed,
                                  const QString& mask = QString());
    CustomDropdown* commonCustomDropDown(Field f, const QString& hint, bool typedSearch);
    void stateChanged();
    void autoPopulateOfData(const UserModel& user);
    void onChangeTextField();
    void nameEdited();
    void save();
    void setText(Field f, const QString& text);
    // Fills a field with the record's value, whole, whatever the typing limit or filter.
    void showStored(Field f, const QString& text);
    QString text(Field f) const;
    NameParts nameParts() const;
    std::optional<UserModel> loadedUser() const;
    void focusNext(Field f);

    ProfileInformationBloc& m_bloc;
    ProfileInformationRepo& m_repo;
    QHash<Field, QLineEdit*> m_fields;
    QHash<Field, int> m_typingLimits; // the plain fields' limits in characters
    QHash<Field, CustomDropdown*> m_pickers;
    QWidget* m_content = nullptr;
    QPushButton* m_save = nullptr;
    QString m_displayCode;
    QString m_reportCode;
    QString m_grossCode;
    std::optional<StateDropDownModel> m_pickedZip;
    std::optional<QString> m_shownUser; // the record the fields were last filled from
    bool m_filling = false;
};
