#pragma once

// The form that sets the workstation up for one station: workstation id, control-scan id,
// laboratory, printer and magazine printing, laid out from the organisation's device-setting
// configuration. As a full page after sign-in or station selection its button reads "Finish" and
// leads to the station's home; inside a station home it reads "Save" and the page stays.

#include "data/models/ModuleName.h"
#include "data/models/PrintingServices.h"
#include "data/models/UserModel.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QMultiHash>
#include <QPointer>
#include <QWidget>
#include <optional>

class CustomDropdown;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

class DeviceSettingsWidget : public QWidget {
    Q_OBJECT
public:
    static inline const QString kPlaceholder = QStringLiteral("Unable to Load Device Settings.");
    static inline const QString kSaved = QStringLiteral("Data saved successfully");
    static constexpr int kMaxTextLength = 2000;

    DeviceSettingsWidget(bool fromLogin, ModuleName module, QWidget* parent = nullptr);

    bool fromLogin() const { return m_fromLogin; }
    ModuleName module() const { return m_module; }

    // The station title and the configuration member the form reads.
    static QString getModulename(ModuleName module);
    static QString getModulenameJson(ModuleName module);

    // Whether Save (or Finish) is offered now.
    bool showSaveOrFinishButton() const;
    // Picks a print service as a user would.
    void choosePrintService(const PrintingServices& service);

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Row {
        QWidget* widget = nullptr;
        bool printer = false;
    };

    QCoro::Task<> buildJsonConfigurationUi();
    Row getFormFieldByType(const QJsonValue& children);
    void addRowToLayout(const Row& row);
    void addErrorPlaceholder();
    QWidget* textFieldContainer(const QString& key, const QString& heading, const QString& hint);
    QWidget* checkBox(const QString& heading);
    QWidget* laboratoryDropDown(const QString& heading);
    QWidget* printDropDown(const QString& heading, const QString& hint);
    void getControlScanData();
    QCoro::Task<> save();
    void setSessionValue();
    QWidget* buildSectionCard(const QString& title, QVBoxLayout** rows);
    void buildUIDeviceSettings();
    void refresh();
    void backAction();

    QString text(const QString& key) const;
    bool hasField(const QString& key) const;
    void setText(const QString& key, const QString& value);
    QJsonArray stationSections(const QJsonObject& config) const;

    bool m_fromLogin;
    ModuleName m_module;

    QMultiHash<QString, QLineEdit*> m_fields; // by key in lower case
    QString m_controlScanId;
    QString m_storedPrintConfiguration;
    QString m_storedWorkstationId;
    QString m_storedLaboratoryName;
    std::optional<PrintingServices> m_chosenPrintService;
    std::optional<UserLocationModel> m_chosenLaboratory;
    bool m_magazine = false;
    bool m_storedMagazine = false;
    QString m_configText;
    std::optional<UserModel> m_user;
    QList<PrintingServices> m_printingServices;
    bool m_severalStations = false;
    int m_mainRowCount = 0;
    int m_printerRowCount = 0;
    bool m_opened = false;

    QStackedLayout* m_stack = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_form = nullptr;
    QLabel* m_stationTitle = nullptr;
    QWidget* m_mainCard = nullptr;
    QVBoxLayout* m_mainRows = nullptr;
    QWidget* m_gapBetweenCards = nullptr;
    QWidget* m_printerCard = nullptr;
    QVBoxLayout* m_printerRows = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_saveButton = nullptr;
    QList<QToolButton*> m_magazineBoxes;
    QList<QToolButton*> m_clearButtons;
    QList<CustomDropdown*> m_printerPickers;
    QList<CustomDropdown*> m_laboratoryPickers;
    bool m_saving = false;
};
