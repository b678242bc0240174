#pragma once

#include "view/microtomy_module/bloc/MicrotomyAreaBlocStates.h"
#include "view/microtomy_module/bloc/StainsRules.h"

#include <QCoroTask>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class MicrotomyAreaBloc;
class SearchableStainsList;

// The stains editor. Add mode ("Add/Edit Stain"): the catalogue on the left, the stains added on
// this page and those saved on the cassette on the right, each with its cassettes. Edit mode
// ("Edit Additional Stain"): the cassettes of one saved stain as tick boxes. Every change goes to
// the state holder, which also saves and closes the page. Reached by the route
// Routes::microtomyAddOrEditStains with Routes::isEditArg; openAdd and openEdit prepare the state
// holder first.
class AddOrEditStains : public QWidget {
    Q_OBJECT
public:
    explicit AddOrEditStains(bool isEdit, QWidget* parent = nullptr);

    // The stains table's add/edit button: the cassette's stains become the list under edit.
    static void openAdd();
    // One stain's row of the stains table.
    static void openEdit(const StainsModel& stain);

    bool isEdit() const { return m_isEdit; }
    const QList<StainsModel>& newStains() const { return m_new.stains(); }

    void onStainSelected(const AdditionalTestModel& test, int index);
    QCoro::Task<> saveStains();

private:
    void render();
    QWidget* stainCard(const StainsModel& stain, int newIndex, QWidget* parent);
    QWidget* editStainWidget(const MicrotomyAreaLoaded& open, QWidget* parent);
    void openCassetteDialog(const StainsModel& stain, int newIndex);
    void appendNew(const StainsModel& stain);
    void onEditTick(bool all, const QString& number, bool ticked);
    QCoro::Task<> saveEvent();
    qint64 cassetteCount() const;

    MicrotomyAreaBloc& m_bloc;
    bool m_isEdit;
    stainsrules::NewStains m_new;
    QString m_siteLabel;
    QStringList m_numbers;
    std::optional<StainsModel> m_stainAtOpening;
    bool m_viewStateSet = false;
    bool m_busy = false;
    QPushButton* m_save = nullptr;
    QWidget* m_body = nullptr;
    SearchableStainsList* m_catalogue = nullptr;
    QScrollArea* m_right = nullptr;
};
