#pragma once

// The form that sets the workstation up for one station: workstation id, control-scan id,
// laboratory, printer and magazine printing, laid out from the organisation's device-setting
// configuration. As a full page after sign-in or station selection its button reads "Finish" and
// leads to the station's home; inside a station home it reads "Save" and the page stays.
// The rules live in its state holder (DeviceSettingsBloc); the form renders its state and
// forwards what the technician does.

#include "data/models/ModuleName.h"
#include "data/models/PrintingServices.h"
#include "view/widgets/bloc/DeviceSettingsBloc.h"

#include <QMultiHash>
#include <QWidget>
#include <memory>

class CustomDropdown;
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
    static inline const QString kSaved = DeviceSettingsBloc::kSaved;
    static constexpr int kMaxTextLength = 2000;
    static constexpr int kBlankDelayMs = 110; // a tap on the empty printer field, then a blank

    DeviceSettingsWidget(bool fromLogin, ModuleName module, QWidget* parent = nullptr);
    ~DeviceSettingsWidget() override;

    bool fromLogin() const { return state().fromLogin; }
    ModuleName module() const { return state().module; }
    const DeviceSettingsState& state() const { return m_bloc->state(); }

    // The station title and the configuration member the form reads.
    static QString getModulename(ModuleName module) { return DeviceSettingsBloc::stationTitle(module); }
    static QString getModulenameJson(ModuleName module) { return DeviceSettingsBloc::stationMember(module); }

    // Whether Save (or Finish) is offered now.
    bool showSaveOrFinishButton() const { return state().showSaveOrFinishButton(); }
    // Picks a print service as a user would.
    void choosePrintService(const PrintingServices& service);

signals:
    // Back inside a station home: the home shows its scan page again.
    void backRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildUIDeviceSettings();
    QWidget* buildSectionCard(const QString& title, QVBoxLayout** rows);
    void buildRows();
    QWidget* rowWidget(const DeviceSettingsRow& row);
    QWidget* textFieldContainer(const DeviceSettingsCell& cell);
    QWidget* checkBox(const DeviceSettingsCell& cell);
    QWidget* laboratoryDropDown(const DeviceSettingsCell& cell);
    QWidget* printDropDown(const DeviceSettingsCell& cell);
    void render();
    void backAction();

    std::unique_ptr<DeviceSettingsBloc> m_bloc;
    bool m_opened = false;
    bool m_rowsBuilt = false;

    QMultiHash<QString, QLineEdit*> m_fields; // by key in lower case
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
};
